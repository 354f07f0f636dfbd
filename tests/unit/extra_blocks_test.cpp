// The "extra" array of a member's JSON record: every block of the field in
// order, decoded where its kind is known, never read past the field. The
// expected CRCs and dates were computed apart from this code, with Python's
// zlib.crc32 and datetime (far years through whole 400-year cycles of
// 146,097 days), when the tests were written. Last, the OS/2 EA size the
// verbose report announces from the field's first block.
#include "archive/extra_blocks.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "archive/calendar.h"
#include "archive/crc32.h"
#include "archive/zip64_extra.h"
#include "report/json/extra.h"
#include "report/json/writer.h"
#include "test_support.h"

namespace
{

using Bytes = std::vector<uint8_t>;

// Lays out the low width bytes of value with the least significant first, the byte order of ZIP
// fields: le(4660, 4) is 0x1234 and gives 34 12 00 00. Higher bits that do not fit in width are
// dropped silently.
Bytes le(uint64_t value, int width)
{
    Bytes bytes;
    // The width must not exceed 8, because a shift of a 64-bit value by 64 or more is undefined.
    // This is why the 16-byte ID in the table is built from two 8-byte halves.
    for (int i = 0; i < width; ++i)
        bytes.push_back((uint8_t)(value >> (8 * i)));
    return bytes;
}

// Takes the characters as raw bytes, so "\x81" becomes 0x81 even where char is signed. A literal
// passed here ends at its first NUL, so zero bytes have to come from le or a braced list.
Bytes text(const std::string &s)
{
    return Bytes(s.begin(), s.end());
}

// A block: ID, declared size (by default its data's), data.
Bytes block(uint16_t id, const std::vector<Bytes> &parts, int declared = -1)
{
    Bytes data;
    for (const auto &p : parts)
        data.insert(data.end(), p.begin(), p.end());
    // The two header numbers are 16 bits each, so a block starts with four bytes that its size
    // does not count.
    Bytes out = le(id, 2);
    // A declared size of 0 or more wins over the real one, which is how the malformed cases are
    // made. block(0xcafe, {}, 200) yields fe ca c8 00 and no data, so whatever is joined behind it
    // falls inside the 200 bytes it claims.
    Bytes size = le(declared >= 0 ? (uint64_t)declared : data.size(), 2);
    out.insert(out.end(), size.begin(), size.end());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// Puts blocks end to end without padding or a terminator, as they lie in an extra field. It serves
// equally for the parts of one block's data, as in ntfs_times_head.
Bytes join(const std::vector<Bytes> &parts)
{
    Bytes out;
    for (const auto &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The header fields at their sentinels, as Zip64Field bits.
const unsigned NO_SENTINEL = 0;
// The flags are combined with |. A zip64 block holds values only for header fields at their
// sentinel, in the order uncompressed size, compressed size, offset, disk, so the same bytes mean
// different things under different flags.
const unsigned UNC = ZIP64_UNCOMPRESSED_SIZE;
const unsigned COMP = ZIP64_COMPRESSED_SIZE;
// With this flag alone the first eight bytes of the block are the offset, since no room is kept
// for the two sizes that are absent.
const unsigned OFFSET = ZIP64_LOCAL_OFFSET;
// The disk number takes four bytes in the block, not eight. The case with all four values and
// three surplus bytes is therefore 3 * 8 + 4 + 3 = 31 bytes long.
const unsigned DISK = ZIP64_DISK_NUMBER;

// A member whose header holds 10, 20, 30 and disk 0 where it holds no
// sentinel; name_length is the name's unless given.
struct Member {
    // The cases fill this struct by position, as in {NO_SENTINEL, "abcdef", "", 3}, so reordering
    // the fields or putting a new one in between would change what the table means.
    unsigned sentinels = NO_SENTINEL;
    std::string name = "file.txt";
    std::string comment = "";
    // Any value from 0 up replaces the real length in the header. With "abcdef" and 3, the header
    // covers only "abc", and the CRC in the Unicode path block has to match those three bytes.
    int name_length = -1;
};

// Builds the central entry that the walk consults: the sentinels decide what a zip64 block
// replaces, and the name is what the CRC of a Unicode path block is checked against. Fields not
// set here stay zero.
CentralEntry make_entry(const Member &m)
{
    CentralEntry entry = {};
    // Assigning -1 sets all the bits of the field, which is the sentinel. The ordinary values 10,
    // 20 and 30 differ from one another and from the numbers in the zip64 cases, so a header value
    // printed by mistake would show.
    entry.header.unpacked_size = (m.sentinels & UNC) != 0 ? -1 : 10;
    entry.header.packed_size = (m.sentinels & COMP) != 0 ? -1 : 20;
    entry.header.local_offset = (m.sentinels & OFFSET) != 0 ? -1 : 30;
    entry.header.first_disk = (m.sentinels & DISK) != 0 ? 0xFFFF : 0;
    entry.header.name_length = (uint16_t)(m.name_length >= 0 ? m.name_length : m.name.size());
    entry.header.comment_length = (uint16_t)m.comment.size();
    // Only a pointer into m.name is stored, so the Member must outlive the entry and its name must
    // not change meanwhile. The cases meet this because they live in a constant array.
    entry.name = m.name.c_str();
    // The walk reads as many bytes of name as the header gives.
    entry.name_size =
        m.name.size() < entry.header.name_length ? m.name.size() : entry.header.name_length;
    return entry;
}

// A copy of bytes in a block of exactly their size, so that the sanitizer
// catches a read one byte past the field; nullptr for none. Copied from
// where the bytes lie, the comment's from its string: g++ -O3 takes the
// freeing of a temporary empty vector for a free of a non-heap pointer.
std::unique_ptr<uint8_t[]> exact_copy(const void *bytes, size_t size)
{
    // An absent field reaches the writer as a null pointer with length 0. Returning here also
    // keeps memcpy from being called with the possibly null data() of an empty vector.
    if (size == 0)
        return nullptr;
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size]);
    memcpy(copy.get(), bytes, size);
    return copy;
}

// The line of one member record holding only the extra array.
std::string written_record(const Member &m, const Bytes &extra)
{
    // The capture has to exist before the first write and is read before it is destroyed on
    // return. Each call makes its own, so no case sees the output of another.
    CapturedStreams streams;
    if (streams.out() == nullptr) {
        // gtest's ASSERT macros return without a value and cannot be used in a function that
        // returns a string, so the failure is recorded and the return written out by hand.
        ADD_FAILURE() << "no temporary file for standard output";
        return "";
    }
    CentralEntry entry = make_entry(m);
    // Both copies are owned by this function until it returns, while the writer gets plain
    // pointers to them. The field's bytes are thus still there when the record is closed.
    auto field = exact_copy(extra.data(), extra.size());
    auto comment = exact_copy(m.comment.data(), m.comment.size());
    JsonWriter w;
    // The three calls must come in this order: the first opens the object with its type, the
    // second adds the "extra" array, and the last closes the object and ends the line.
    json_begin_record(&w, "member");
    json_extra_blocks(&w, &entry, field.get(), extra.size(), comment.get(), m.comment.size());
    json_end_record(&w);
    return streams.out_text();
}

// One field and the exact text expected for it. A case that gives no member gets the default one:
// no sentinel, the name "file.txt" and no comment.
struct JsonCase {
    const char *what;
    Bytes extra;
    const char *blocks; // the array's elements, as written
    Member member = {};
};

// FILETIMEs count ticks of 100 ns from 1601-01-01, so the last seven digits are the fraction of a
// second. Here 13354882012 whole seconds less the 11644473600 between 1601 and 1970 leave
// 1710408412, the value of UNIX_2024_03_14_09_26_52, and the fraction is .1234567.
const uint64_t FT_2024_03_14_09_26_52_1234567 = 133548820121234567u;
// 1900 is divisible by 100 but not by 400, so this day directly follows February 28. The final 1
// is a single tick, which must come out as .0000001 with its leading zeros.
const uint64_t FT_1900_03_01_00_00_00_0000001 = 94405824000000001u;
// The last tick of a leap day in a year divisible by 400: one more tick would be March 1, so
// rounding the fraction up would change the date.
const uint64_t FT_2000_02_29_23_59_59_9999999 = 125963423999999999u;
const uint64_t FT_2100_01_01 = 157469184000000000u;
const uint64_t UNIX_2024_03_14_09_26_52 = 1710408412u;
// 365 days of 86400 seconds before 1970, with 2^32 added. The reader must take the four bytes as a
// signed number to arrive at 1969; read as unsigned they would give a date in the next century.
const uint64_t UNIX_1969_01_01 = 4263431296u;   // -31536000 as stored
// The CRC is taken over the name as the header stores it, where 0x81 is the code page 437 byte for
// ü, and not over the UTF-8 text the block carries.
const uint64_t CRC_UBER_TXT_CP437 = 0x9e2a74fd; // "\x81ber.txt"
const uint64_t CRC_CAFE_CP437 = 0x71d308cb;     // "caf\x82"
// The same value is expected of crc32_of for "abc" in the Crc32 test, so a failure there as well
// points at the CRC and not at the length of name used.
const uint64_t CRC_ABC = 0x352441c2;

// Four reserved bytes, then the header of attribute 1 with its size of 24, three times of 8 bytes.
// The size stays 24 even where a case supplies less: the cut case has 8 + 8 + 8 + 4 = 28 bytes and
// still yields two times. It must be defined above json_cases, whose initializers copy it, because
// objects in one source file are initialized in order of definition.
const Bytes ntfs_times_head = join({le(0, 4), le(1, 2), le(24, 2)});

// The sizes expected here count a block's data without its four-byte header: the first ntfs case
// has 8 bytes of head, 24 of times and 4 + 3 for the other attribute, 39 in all. Values that are
// cut off leave their keys out instead of being written as null or zero, while a block that
// overruns the field is given as malformed with the remaining bytes in hex.
const JsonCase json_cases[] = {
    {"no extra field", {}, ""},
    {"zip64: the two sizes",
     block(1, {le(5000000000u, 8), le(4000000000u, 8)}),
     R"({"id":1,"name":"zip64","size":16,"values":{"uncompressed_size":5000000000,)"
     R"("compressed_size":4000000000},"replaces":["uncompressed_size","compressed_size"],)"
     R"("too_short":false,"surplus_bytes":0})",
     {UNC | COMP}},
    {"zip64: all four values and three surplus bytes",
     block(1, {le(1, 8), le(2, 8), le(3, 8), le(4, 4), {9, 9, 9}}),
     R"({"id":1,"name":"zip64","size":31,"values":{"uncompressed_size":1,"compressed_size":2,)"
     R"("local_offset":3,"disk":4},"replaces":["uncompressed_size","compressed_size",)"
     R"("local_offset","disk"],"too_short":false,"surplus_bytes":3})",
     {UNC | COMP | OFFSET | DISK}},
    {"zip64: the offset alone comes first",
     block(1, {le(6000000000u, 8)}),
     R"({"id":1,"name":"zip64","size":8,"values":{"local_offset":6000000000},)"
     R"("replaces":["local_offset"],"too_short":false,"surplus_bytes":0})",
     {OFFSET}},
    {"zip64: cut in the second value (its bytes are not surplus)",
     block(1, {le(11, 8), le(12, 4)}),
     R"({"id":1,"name":"zip64","size":12,"values":{"uncompressed_size":11},)"
     R"("replaces":["uncompressed_size"],"too_short":true,"surplus_bytes":0})",
     {UNC | COMP}},
    {"zip64 without a sentinel replaces nothing", block(1, {le(35, 8)}),
     R"({"id":1,"name":"zip64","size":8,"values":{},"replaces":[],"too_short":false,)"
     R"("surplus_bytes":8})"},
    {"two zip64 blocks: the second is ignored",
     join({block(1, {le(21, 8)}), block(1, {le(22, 8)})}),
     R"({"id":1,"name":"zip64","size":8,"values":{"uncompressed_size":21},)"
     R"("replaces":["uncompressed_size"],"too_short":false,"surplus_bytes":0},)"
     R"({"id":1,"name":"zip64","size":8,"values":{"uncompressed_size":22},)"
     R"("replaces":["uncompressed_size"],"too_short":false,"surplus_bytes":0,"ignored":true})",
     {UNC}},
    {"os2 extended attributes", block(9, {le(4660, 4), le(0, 2), le(0xdeadbeef, 4), {0xaa}}),
     R"({"id":9,"name":"os2_extended_attributes","size":11,"ea_size":4660,)"
     R"("compression_type":0,"crc":3735928559})"},
    {"os2: the EA size alone", block(9, {le(77, 4), {1}}),
     R"({"id":9,"name":"os2_extended_attributes","size":5,"ea_size":77})"},
    {"ntfs: three times, a FILETIME of 0, another attribute",
     block(10, {ntfs_times_head,
                le(FT_2024_03_14_09_26_52_1234567, 8),
                le(0, 8),
                le(FT_1900_03_01_00_00_00_0000001, 8),
                le(2, 2),
                le(3, 2),
                {1, 2, 3}}),
     R"({"id":10,"name":"ntfs","size":39,"modified":"2024-03-14T09:26:52.1234567Z",)"
     R"("accessed":"1601-01-01T00:00:00.0000000Z","created":"1900-03-01T00:00:00.0000001Z",)"
     R"("attributes":[{"tag":2,"size":3}]})"},
    {"ntfs: cut in the creation time",
     block(10, {ntfs_times_head,
                le(FT_2000_02_29_23_59_59_9999999, 8),
                le(FT_2100_01_01, 8),
                {0, 0, 0, 0}}),
     R"({"id":10,"name":"ntfs","size":28,"modified":"2000-02-29T23:59:59.9999999Z",)"
     R"("accessed":"2100-01-01T00:00:00.0000000Z","attributes":[]})"},
    {"ntfs: the farthest FILETIMEs",
     block(10, {ntfs_times_head, le(INT64_MAX, 8), le(UINT64_MAX, 8), le(0, 8)}),
     R"({"id":10,"name":"ntfs","size":32,"modified":"30828-09-14T02:48:05.4775807Z",)"
     R"("accessed":"60056-05-28T05:36:10.9551615Z","created":"1601-01-01T00:00:00.0000000Z",)"
     R"("attributes":[]})"},
    {"ntfs: times of another size are an attribute, the reserved bytes cut",
     join({block(10, {le(0, 4), le(1, 2), le(8, 2), le(0, 8)}), block(10, {{0, 0}})}),
     R"({"id":10,"name":"ntfs","size":16,"attributes":[{"tag":1,"size":8}]},)"
     R"({"id":10,"name":"ntfs","size":2,"attributes":[]})"},
    {"ntfs: a second times attribute is listed",
     block(10, {ntfs_times_head, le(0, 8), le(0, 8), le(0, 8), le(1, 2), le(24, 2), le(0, 8),
                le(0, 8), le(0, 8)}),
     R"({"id":10,"name":"ntfs","size":60,"modified":"1601-01-01T00:00:00.0000000Z",)"
     R"("accessed":"1601-01-01T00:00:00.0000000Z","created":"1601-01-01T00:00:00.0000000Z",)"
     R"("attributes":[{"tag":1,"size":24}]})"},
    {"extended timestamp: three times around 1970",
     block(0x5455, {{7}, le(0, 4), le(0xFFFFFFFF, 4), le(0x80000000, 4)}),
     R"({"id":21589,"name":"extended_timestamp","size":13,"flags":7,)"
     R"("modified":"1970-01-01T00:00:00Z","accessed":"1969-12-31T23:59:59Z",)"
     R"("created":"1901-12-13T20:45:52Z"})"},
    {"extended timestamp: central form, the last second of 2038's range",
     block(0x5455, {{7}, le(0x7FFFFFFF, 4)}),
     R"({"id":21589,"name":"extended_timestamp","size":5,"flags":7,)"
     R"("modified":"2038-01-19T03:14:07Z"})"},
    {"extended timestamp: no modification bit",
     block(0x5455, {{6}, le(UNIX_2024_03_14_09_26_52, 4)}),
     R"({"id":21589,"name":"extended_timestamp","size":5,"flags":6,)"
     R"("accessed":"2024-03-14T09:26:52Z"})"},
    {"extended timestamp: empty", block(0x5455, {}),
     R"({"id":21589,"name":"extended_timestamp","size":0})"},
    {"unix original, local form",
     block(0x5855,
           {le(UNIX_1969_01_01, 4), le(UNIX_2024_03_14_09_26_52, 4), le(1000, 2), le(100, 2)}),
     R"({"id":22613,"name":"unix_original","size":12,"accessed":"1969-01-01T00:00:00Z",)"
     R"("modified":"2024-03-14T09:26:52Z","uid":1000,"gid":100})"},
    {"unix original, central form", block(0x5855, {le(0, 4), le(0x7FFFFFFF, 4)}),
     R"({"id":22613,"name":"unix_original","size":8,"accessed":"1970-01-01T00:00:00Z",)"
     R"("modified":"2038-01-19T03:14:07Z"})"},
    {"unix new: empty in the central header, then with IDs",
     join({block(0x7855, {}), block(0x7855, {le(501, 2), le(20, 2)})}),
     R"({"id":30805,"name":"unix_new","size":0},)"
     R"({"id":30805,"name":"unix_new","size":4,"uid":501,"gid":20})"},
    {"unix ids: 4-byte IDs", block(0x7875, {{1}, {4}, le(1000, 4), {4}, le(1000, 4)}),
     R"({"id":30837,"name":"unix_ids","size":11,"version":1,"uid":1000,"gid":1000})"},
    {"unix ids: a 16-byte ID that fits, a 9-byte one that does not",
     block(0x7875, {{1}, {16}, le(UINT64_MAX, 8), le(0, 8), {9}, le(5, 8), {1}}),
     R"({"id":30837,"name":"unix_ids","size":28,"version":1,"uid":18446744073709551615})"},
    {"unix ids: an empty UID, a 1-byte GID", block(0x7875, {{1}, {0}, {1}, {7}}),
     R"({"id":30837,"name":"unix_ids","size":4,"version":1,"gid":7})"},
    {"unix ids: cut in the UID", block(0x7875, {{1}, {4}, le(1000, 2)}),
     R"({"id":30837,"name":"unix_ids","size":4,"version":1})"},
    {"unicode path: the CRC matches the code page 437 name",
     block(0x7075, {{1},
                    le(CRC_UBER_TXT_CP437, 4),
                    text("\xc3\xbc"
                         "ber.txt")}),
     R"({"id":28789,"name":"unicode_path","size":14,"version":1,"crc_matches":true,)"
     R"("text":"über.txt"})",
     {NO_SENTINEL, "\x81"
                   "ber.txt"}},
    {"unicode path: the name was changed since",
     block(0x7075, {{1},
                    le(CRC_UBER_TXT_CP437, 4),
                    text("\xc3\xbc"
                         "ber.txt")}),
     R"({"id":28789,"name":"unicode_path","size":14,"version":1,"crc_matches":false,)"
     R"("text":"über.txt"})",
     {NO_SENTINEL, "uber.txt"}},
    {"unicode path: text that is not UTF-8",
     block(0x7075, {{1},
                    le(CRC_UBER_TXT_CP437, 4),
                    text("\x81"
                         "ber")}),
     R"({"id":28789,"name":"unicode_path","size":9,"version":1,"crc_matches":true,)"
     R"("text":"über","text_hex":"81626572"})",
     {NO_SENTINEL, "\x81"
                   "ber.txt"}},
    {"unicode path: the CRC covers the name's recorded length",
     block(0x7075, {{1}, le(CRC_ABC, 4), text("abc")}),
     R"({"id":28789,"name":"unicode_path","size":8,"version":1,"crc_matches":true,)"
     R"("text":"abc"})",
     {NO_SENTINEL, "abcdef", "", 3}},
    {"unicode path: cut before the CRC's end", block(0x7075, {{1}, {0xfd, 0x74}}),
     R"({"id":28789,"name":"unicode_path","size":3,"version":1})"},
    {"unicode comment",
     block(0x6375, {{1}, le(CRC_CAFE_CP437, 4), text("caf\xc3\xa9")}),
     R"({"id":25461,"name":"unicode_comment","size":10,"version":1,"crc_matches":true,)"
     R"("text":"café"})",
     {NO_SENTINEL, "file.txt", "caf\x82"}},
    {"aes: AE-2, 256 bits, deflated", block(0x9901, {le(2, 2), text("AE"), {3}, le(8, 2)}),
     R"({"id":39169,"name":"aes","size":7,"vendor_version":2,"vendor":"AE",)"
     R"("strength_bits":256,"method":8})"},
    {"aes: an unknown strength", block(0x9901, {le(1, 2), text("AE"), {4}, le(0, 2)}),
     R"({"id":39169,"name":"aes","size":7,"vendor_version":1,"vendor":"AE",)"
     R"("strength_bits":null,"method":0})"},
    {"an unknown block", block(0xcafe, {{1, 2, 0xab}}),
     R"({"id":51966,"name":null,"size":3,"data_hex":"0102ab"})"},
    {"a block running past the field ends the walk",
     join({block(0x7855, {}), block(0x5455, {{1}, le(1, 4)}, 9)}),
     R"({"id":30805,"name":"unix_new","size":0},)"
     R"({"id":21589,"name":"extended_timestamp","size":9,"malformed":true,)"
     R"("data_hex":"0101000000"})"},
    {"a block inside an overrunning one is not decoded",
     join({block(0xcafe, {}, 200), block(1, {le(34, 8)})}),
     R"({"id":51966,"name":null,"size":200,"malformed":true,)"
     R"("data_hex":"010008002200000000000000"})",
     {UNC}},
    {"a block header with no data behind it",
     {10, 0, 4, 0},
     R"({"id":10,"name":"ntfs","size":4,"malformed":true,"data_hex":""})"},
    {"a 3-byte tail", join({block(0x7855, {}), {1, 0, 8}}),
     R"({"id":30805,"name":"unix_new","size":0},)"
     R"({"id":null,"name":null,"size":null,"malformed":true,"data_hex":"010008"})"},
};

TEST(JsonExtraBlocks, WritesEachBlockInOrder)
{
    for (const JsonCase &c : json_cases) {
        // The cases give only the elements, so the record around them is added here once. The
        // newline belongs to the expectation, because the record must end its line.
        std::string expected = std::string(R"({"type":"member","extra":[)") + c.blocks + "]}\n";
        // The whole line is compared, so a changed key order, an additional key or a missing one
        // fails as much as a wrong value. The loop goes on after a failure, and the case's
        // description tells which one it was.
        EXPECT_EQ(written_record(c.member, c.extra), expected) << c.what;
    }
}

TEST(ExtraBlocks, Crc32)
{
    // All byte values from 0 to 255 once, which brings in bytes with the top bit set; the other
    // inputs are plain ASCII.
    Bytes every_byte;
    for (int i = 0; i < 256; ++i)
        every_byte.push_back((uint8_t)i);
    struct Case {
        Bytes bytes;
        uint32_t crc;
    };
    // 0xcbf43926 is the well-known check value of this CRC for the digits 1 to 9. An empty input
    // must give 0, and its data() may be null, so nothing may be read at length 0.
    const Case cases[] = {
        {{}, 0},
        {text("123456789"), 0xcbf43926},
        {text("abc"), 0x352441c2},
        {every_byte, 0x29058c73},
    };
    for (const Case &c : cases)
        EXPECT_EQ(crc32_of(c.bytes.data(), c.bytes.size()), c.crc) << c.bytes.size() << " bytes";
}

// Unix times beyond 32 bits, where the calendar's rules show: year 0 is a
// leap year of the proleptic calendar, 2100 is not.
TEST(ExtraBlocks, UnixTimeToCalendar)
{
    struct Case {
        int64_t seconds;
        CivilTime expected;
    };
    // The first two moments lie 31622400 seconds apart, 366 days, which makes year 0 a leap year.
    // One second earlier must be the last second of year -1, so days and seconds have to be
    // rounded down, not towards zero. The 2100 case is 59 days after January 1 and must already be
    // March 1.
    const Case cases[] = {
        {-62135596800, {1, 1, 1, 0, 0, 0, 0}},         {-62167219200, {0, 1, 1, 0, 0, 0, 0}},
        {-62167219201, {-1, 12, 31, 23, 59, 59, 0}},   {-11644473600, {1601, 1, 1, 0, 0, 0, 0}},
        {951825600, {2000, 2, 29, 12, 0, 0, 0}},       {4107542400, {2100, 3, 1, 0, 0, 0, 0}},
        {253402300799, {9999, 12, 31, 23, 59, 59, 0}},
    };
    for (const Case &c : cases) {
        CivilTime t = civil_from_unix_time(c.seconds);
        const CivilTime &e = c.expected;
        // The fields are compared one by one, so that a failure names the part of the date that is
        // off, with the input seconds beside it.
        EXPECT_EQ(t.year, e.year) << c.seconds;
        EXPECT_EQ(t.month, e.month) << c.seconds;
        EXPECT_EQ(t.day, e.day) << c.seconds;
        EXPECT_EQ(t.hour, e.hour) << c.seconds;
        EXPECT_EQ(t.minute, e.minute) << c.seconds;
        EXPECT_EQ(t.second, e.second) << c.seconds;
        // The input is in whole seconds, so no fraction may appear.
        EXPECT_EQ(t.ticks, 0u) << c.seconds;
    }
}

// A raw field written out byte by byte, headers included, so these cases do not depend on the
// helpers above.
struct ExtraCase {
    const char *what;
    std::vector<uint8_t> field;
    uint32_t expected;
};

TEST(Os2EaSize, ReadsOnlyAWholeFirstBlockWithTheOs2Id)
{
    // The size is the little-endian number in the first four data bytes: 10 27 00 00 is 0x2710, or
    // 10000, and further data is not looked at. The result 0 stands both for a size of 0 and for
    // no usable block. IDs 0x0109 and 0x0900 show that both bytes of the ID count, in their order.
    const ExtraCase cases[] = {
        {"ID 9 with size 10000", {0x09, 0x00, 0x04, 0x00, 0x10, 0x27, 0x00, 0x00}, 10000},
        {"ID 9 with the largest size",
         {0x09, 0x00, 0x04, 0x00, 0xFF, 0xFF, 0xFF, 0xFF},
         4294967295u},
        {"ID 9, size bytes in order",
         {0x09, 0x00, 0x08, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08},
         0x04030201},
        {"ID 9 with size 0", {0x09, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00}, 0},
        {"ID 9, field of 7 bytes", {0x09, 0x00, 0x04, 0x00, 0x10, 0x27, 0x00}, 0},
        {"ID 9, field of 6 bytes", {0x09, 0x00, 0x02, 0x00, 0xFF, 0xFF}, 0},
        {"ID 9, field of 2 bytes", {0x09, 0x00}, 0},
        {"ID 9, field of 1 byte", {0x09}, 0},
        {"another ID first, then ID 9",
         {0x55, 0x54, 0x01, 0x00, 0x00, 0x09, 0x00, 0x04, 0x00, 0x10, 0x27, 0x00, 0x00},
         0},
        {"ID 0x0109", {0x09, 0x01, 0x04, 0x00, 0x10, 0x27, 0x00, 0x00}, 0},
        {"ID 0x0900", {0x00, 0x09, 0x04, 0x00, 0x10, 0x27, 0x00, 0x00}, 0},
    };
    for (const ExtraCase &c : cases) {
        // A heap copy of exactly the field's length, so that a read beyond
        // it is caught by the address sanitizer.
        uint8_t *field = new uint8_t[c.field.size()];
        memcpy(field, c.field.data(), c.field.size());
        // EXPECT_EQ does not leave the function on a mismatch, so the delete below is still
        // reached; an ASSERT here would leak the copy.
        EXPECT_EQ(os2_ea_size(field, c.field.size()), c.expected) << c.what;
        delete[] field;
    }
    EXPECT_EQ(os2_ea_size(nullptr, 0), 0u) << "no block";
    // The pointer has to be checked by itself: a length of 8 would be enough for a whole block,
    // and reading it would dereference null.
    EXPECT_EQ(os2_ea_size(nullptr, 8), 0u) << "no block, length left over";
}

} // namespace

// The key length that decides an AES-encrypted member's compressed data
// size: the first AES block's, when all its values are there.
TEST(ExtraBlocks, AesKeyBitsOfTheField)
{
    // Declares the data's real size. The case that claims one byte too many calls block directly,
    // since this shorthand has no way to pass a size.
    auto aes = [](std::vector<Bytes> parts) { return block(0x9901, parts); };
    // Seven data bytes: version (2), vendor (2), strength (1) and method (2). It is valid by
    // itself, so where it stands second and the result is 0, something in front of it must have
    // decided.
    const Bytes whole_256 = aes({le(2, 2), text("AE"), {3}, le(8, 2)});
    struct Case {
        const char *what;
        Bytes extra;
        // Strengths 1, 2 and 3 give 64 * (strength + 1) bits, that is 128, 192 and 256. 0 means
        // that no key length is known, whatever the cause.
        unsigned bits;
    };
    // A present strength is not enough: with one byte of the method missing the block has 6 of its
    // 7 bytes and gives 0. In the malformed case the first block claims 40 bytes while only 1 + 11
    // follow its header, so the walk ends there and never reaches the AES block. A first AES block
    // of five bytes likewise hides the whole one behind it.
    const Case cases[] = {
        {"strength 1", aes({le(2, 2), text("AE"), {1}, le(8, 2)}), 128},
        {"strength 2", aes({le(1, 2), text("AE"), {2}, le(0, 2)}), 192},
        {"strength 3 behind another block", join({block(0x5455, {{1}, le(7, 4)}), whole_256}), 256},
        {"a longer block", aes({le(2, 2), text("AE"), {3}, le(8, 2), {0, 0}}), 256},
        {"strength 0", aes({le(2, 2), text("AE"), {0}, le(8, 2)}), 0},
        {"strength 4", aes({le(2, 2), text("AE"), {4}, le(8, 2)}), 0},
        {"cut before the method", aes({le(2, 2), text("AE"), {3}, {8}}), 0},
        {"cut before the strength", aes({le(2, 2), text("AE")}), 0},
        {"the first AES block decides", join({aes({le(2, 2), text("AE"), {9}}), whole_256}), 0},
        {"behind a malformed block", join({block(0x5455, {{1}}, 40), whole_256}), 0},
        {"declared past the field", block(0x9901, {le(2, 2), text("AE"), {3}, le(8, 2)}, 8), 0},
        {"no AES block", block(0x000a, {le(0, 4)}), 0},
        {"no field", {}, 0},
    };
    for (const Case &c : cases) {
        // data() of an empty vector may or may not be null, so the null pointer is passed
        // explicitly to make the case without a field the same everywhere.
        const uint8_t *extra = c.extra.empty() ? nullptr : c.extra.data();
        EXPECT_EQ(aes_key_bits_of_field(extra, c.extra.size()), c.bits) << c.what;
    }
}
