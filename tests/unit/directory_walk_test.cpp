// Unit tests of the walk's reads of a central directory: a header decoded
// where it lies in the block is the header read_entry_header reads, and a
// walk over records that cross block boundaries at every kind of place
// delivers each member's name, extra field, values in effect and comment,
// whether the record lies whole in the block or not.
#include "report/walk.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "archive/entry.h"
#include "archive/layout.h"
#include "archive/offsets.h"
#include "archive/reader.h"
#include "archive/result.h"
#include "cli/entry.h"
#include "report/format_printers.h"
#include "test_support.h"

namespace
{

// The process ID keeps test processes that run at the same time from writing each other's file;
// within one process the word passed in tells the files apart.
std::string temp_path(const char *what)
{
    return (std::filesystem::temp_directory_path() /
            ("arcsift-" + std::string(what) + "-" + std::to_string(getpid()) + ".zip"))
        .string();
}

// Compares field by field, so a failure names the field that differs and padding bytes in the
// struct play no part. The label tells which byte pattern was being decoded.
void expect_same_header(const CentralEntryHeader &a, const CentralEntryHeader &b, const char *what)
{
    EXPECT_EQ(a.made_by[0], b.made_by[0]) << what;
    EXPECT_EQ(a.made_by[1], b.made_by[1]) << what;
    EXPECT_EQ(a.needed[0], b.needed[0]) << what;
    EXPECT_EQ(a.needed[1], b.needed[1]) << what;
    EXPECT_EQ(a.flags, b.flags) << what;
    EXPECT_EQ(a.method, b.method) << what;
    EXPECT_EQ(a.dos_time, b.dos_time) << what;
    EXPECT_EQ(a.dos_date, b.dos_date) << what;
    EXPECT_EQ(a.crc, b.crc) << what;
    EXPECT_EQ(a.packed_size, b.packed_size) << what;
    EXPECT_EQ(a.unpacked_size, b.unpacked_size) << what;
    EXPECT_EQ(a.name_length, b.name_length) << what;
    EXPECT_EQ(a.extra_length, b.extra_length) << what;
    EXPECT_EQ(a.comment_length, b.comment_length) << what;
    EXPECT_EQ(a.first_disk, b.first_disk) << what;
    EXPECT_EQ(a.internal_attributes, b.internal_attributes) << what;
    EXPECT_EQ(a.external_attributes, b.external_attributes) << what;
    EXPECT_EQ(a.local_offset, b.local_offset) << what;
}

TEST(CentralHeader, DecodedInPlaceAsReadEntryHeaderDecodesIt)
{
    struct Pattern {
        const char *what;
        // A plain function pointer suffices, as the lambdas below capture nothing.
        uint8_t (*byte)(int position);
    };
    // Distinct bytes reveal a field taken from the wrong place or in the wrong byte order. The
    // patterns with high bits set reveal a byte that is sign-extended while a wider value is put
    // together.
    const Pattern patterns[] = {
        {"every byte its position", [](int i) { return (uint8_t)i; }},
        {"all ones", [](int) { return (uint8_t)0xFF; }},
        {"high bits set", [](int i) { return (uint8_t)(0x80 | (i * 37)); }},
    };
    std::string path = temp_path("header");
    for (const Pattern &p : patterns) {
        std::vector<uint8_t> record(ENTRY_HEADER_SIZE);
        for (int i = 0; i < ENTRY_HEADER_SIZE; ++i)
            record[(size_t)i] = p.byte(i);
        ASSERT_NO_FATAL_FAILURE(write_file(path, record));

        ArchiveInput in = {};
        ASSERT_NO_FATAL_FAILURE(open_reader(&in, path.c_str(), ENTRY_HEADER_SIZE));
        CentralEntryHeader read = {};
        // read_entry_header begins behind the signature, whereas decode_central_header is given
        // the record from its first byte. Without this seek the two results would be shifted
        // against each other by the signature.
        ASSERT_EQ(seek_archive(&in, SIGNATURE_SIZE), RESULT_OK) << p.what;
        ASSERT_EQ(read_entry_header(&in, &read), RESULT_OK) << p.what;
        close_reader(&in);

        CentralEntryHeader decoded = {};
        decode_central_header(record.data(), &decoded);
        expect_same_header(decoded, read, p.what);
    }
    // The fields at their places, spelled out once.
    std::vector<uint8_t> record(ENTRY_HEADER_SIZE);
    // The comparison above would pass if both decoders made the same mistake, so here the expected
    // values are fixed by hand. Each byte equals its position and fields are little-endian: the
    // flags lie at bytes 8 and 9 and read 0x0908, the CRC at 16 to 19 reads 0x13121110.
    for (int i = 0; i < ENTRY_HEADER_SIZE; ++i)
        record[(size_t)i] = (uint8_t)i;
    CentralEntryHeader decoded = {};
    decode_central_header(record.data(), &decoded);
    EXPECT_EQ(decoded.made_by[0], 4);
    EXPECT_EQ(decoded.needed[1], 7);
    EXPECT_EQ(decoded.flags, 0x0908);
    EXPECT_EQ(decoded.crc, 0x13121110);
    EXPECT_EQ(decoded.unpacked_size, 0x1B1A1918);
    EXPECT_EQ(decoded.comment_length, 0x2120);
    EXPECT_EQ(decoded.internal_attributes, 0x2524);
    EXPECT_EQ(decoded.external_attributes, 0x29282726);
    EXPECT_EQ(decoded.local_offset, 0x2D2C2B2A);
    std::filesystem::remove(path);
}

// What the member printer saw of one member.
struct Seen {
    std::string name;
    std::vector<uint8_t> extra;
    // The extra field copied a second time, after the comment was read; it must still equal the
    // first copy.
    std::vector<uint8_t> extra_after_comment;
    uint64_t local_offset;
    unsigned zip64_fields;
    std::string comment;
};
// The member printer is a plain function without a context argument of its own, so it leaves its
// records here. The test has to clear the list before a walk.
std::vector<Seen> seen;

// Reads the comment itself, as the verbose and JSON printers do, and looks
// at the extra field again behind it: a record left in the block must not
// be overwritten by that read.
int record_member(ArchiveInput *in, const CentralEntry *entry, uint64_t)
{
    Seen s;
    // The name is copied by its size and not up to a terminator, and all that is kept is a copy,
    // since the records are compared after the walk has ended and the reader is closed.
    s.name.assign(entry->name, entry->name_size);
    if (entry->extra != nullptr)
        s.extra.assign(entry->extra, entry->extra + entry->extra_size);
    s.local_offset = entry->local_offset;
    s.zip64_fields = entry->zip64_fields;
    // This has to come before the comment is read: the read below starts where this call leaves
    // the reader.
    int rc = pass_extra_field(in, entry);
    if (rc != RESULT_OK)
        return rc;
    // Large enough for this test's comments, which have at most 60 bytes; the length is not
    // checked against the buffer, so longer test comments need a larger one.
    char comment[256];
    uint16_t length = entry->header.comment_length;
    if (length != 0 && read_bytes(in, (uint8_t *)comment, length) != length)
        return RESULT_READ_FAILED;
    s.comment.assign(comment, length);
    if (entry->extra != nullptr)
        s.extra_after_comment.assign(entry->extra, entry->extra + entry->extra_size);
    seen.push_back(s);
    return RESULT_OK;
}

// Builds a ZIP64 extra field holding just a local header offset: ID 0x0001, data size 8, then the
// offset in little-endian order. For 0x100000003 the data bytes are 03 00 00 00 01 00 00 00.
std::vector<uint8_t> zip64_offset_block(uint64_t offset)
{
    std::vector<uint8_t> block = {0x01, 0x00, 0x08, 0x00};
    for (int i = 0; i < 8; ++i)
        block.push_back((uint8_t)(offset >> (8 * i)));
    return block;
}

TEST(DirectoryWalk, DeliversEveryFieldWhereverTheBlocksEnd)
{
    // Records of 47 to 190 bytes in a changing mix, over some sixty block
    // boundaries (the fixture's own check below says each kind of place is
    // among them).
    std::vector<ArchiveMember> members(1000);
    // The lengths of name, extra field and comment repeat with different periods, so the record
    // size keeps changing and the block ends drift through the records.
    for (size_t i = 0; i < members.size(); ++i) {
        ArchiveMember &m = members[i];
        m.name = "n" + std::to_string(i) + std::string((i * 7) % 70, 'x');
        m.local_offset = (uint32_t)(i * 1000);
        // A third of the members have the sentinel in the 32-bit field and their true offset,
        // above 4 GiB, in the ZIP64 block. The next third carry an extra field of another ID,
        // which must leave the offset alone; the rest have none.
        if (i % 3 == 0) {
            m.local_offset = SENTINEL_32;
            m.extra = zip64_offset_block(0x100000000ull + i);
        } else if (i % 3 == 1) {
            m.extra = {0x55, 0x54, 0x05, 0x00, 0x01, (uint8_t)i, 0x02, 0x03, 0x04};
        }
        m.comment = std::string(i % 5 == 0 ? 0 : (i * 13) % 61, (char)('a' + i % 26));
    }
    // Where the blocks end: in a header, a name, an extra field, a comment
    // (of a member with an extra field), or between records.
    enum { IN_HEADER, IN_NAME, IN_EXTRA, IN_COMMENT, BETWEEN, PLACES };
    bool place_seen[PLACES] = {};
    size_t start = 0;
    for (const ArchiveMember &m : members) {
        size_t name_end = start + ENTRY_HEADER_SIZE + m.name.size();
        size_t extra_end = name_end + m.extra.size();
        size_t end_of_record = extra_end + m.comment.size();
        // The first block end beyond the start of the record. If it also lies beyond the end of
        // the record, no branch below applies and the record counts for no place.
        size_t boundary = (start / BLOCK_SIZE + 1) * BLOCK_SIZE;
        if (boundary == start || boundary == end_of_record)
            place_seen[BETWEEN] = true;
        else if (boundary < start + ENTRY_HEADER_SIZE)
            place_seen[IN_HEADER] = true;
        else if (boundary < name_end)
            place_seen[IN_NAME] = true;
        else if (boundary < extra_end)
            place_seen[IN_EXTRA] = true;
        else if (boundary < end_of_record && !m.extra.empty())
            place_seen[IN_COMMENT] = true;
        start = end_of_record;
    }
    // Guards the fixture: if a change of the mix or of the block size left one kind of place out,
    // the walk could pass without having tried it.
    for (int place = 0; place < PLACES; ++place)
        ASSERT_TRUE(place_seen[place]) << place;
    std::vector<uint8_t> archive = central_directory_archive(members);
    std::string path = temp_path("walk");
    ASSERT_NO_FATAL_FAILURE(write_file(path, archive));

    reset_run_state();
    CapturedStreams streams;
    ArchiveInput in = {};
    ASSERT_NO_FATAL_FAILURE(open_reader(&in, path.c_str(), (int64_t)archive.size()));
    choose_offset_width(in.archive_size);
    ASSERT_EQ(seek_archive(&in, 0), RESULT_OK);
    EndCentralRecord end = {};
    // The end record is filled in by hand rather than searched for; its offset follows from its
    // lying at the very end of the file.
    end.entries_total = members.size();
    end.end_record_offset = (int64_t)archive.size() - END_RECORD_SIZE;
    ListingOptions options = {};
    options.all_files = true;
    // A copy of the names-only printers with the member printer swapped, so the shared table stays
    // as it is for other tests.
    FormatPrinters printers = names_only_format;
    printers.member = record_member;
    WalkState state = {{0, 0, 0}, true, 0, 0};
    seen.clear();
    int rc = walk_entries(&in, &end, &options, &printers, &state);
    // Closing and removing come before the checks, because a failing ASSERT returns from the test
    // at once and would leave the file behind.
    close_reader(&in);
    std::filesystem::remove(path);

    EXPECT_EQ(rc, RESULT_OK);
    EXPECT_EQ(streams.out_text(), "");
    EXPECT_EQ(streams.err_text(), "");
    EXPECT_EQ(state.walked, members.size());
    // An ASSERT, since the loop below indexes seen by member number and would run past its end if
    // members were missing.
    ASSERT_EQ(seen.size(), members.size());
    for (size_t i = 0; i < members.size(); ++i) {
        const ArchiveMember &m = members[i];
        const Seen &s = seen[i];
        EXPECT_EQ(s.name, m.name) << i;
        EXPECT_EQ(s.extra, m.extra) << i;
        EXPECT_EQ(s.extra_after_comment, m.extra) << i;
        EXPECT_EQ(s.comment, m.comment) << i;
        // The offset in effect must be the one from the ZIP64 block and not the sentinel, with the
        // flag telling that this field alone was replaced. For member 3 that is 0x100000003.
        if (i % 3 == 0) {
            EXPECT_EQ(s.local_offset, 0x100000000ull + i) << i;
            EXPECT_EQ(s.zip64_fields, (unsigned)ZIP64_LOCAL_OFFSET) << i;
        } else {
            EXPECT_EQ(s.local_offset, m.local_offset) << i;
            EXPECT_EQ(s.zip64_fields, 0u) << i;
        }
    }
}

} // namespace
