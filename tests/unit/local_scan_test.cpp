// Unit tests of the local-header scan on bytes held in memory and read
// through a source that refuses to go back: what it reports for each rule
// (the split marker, sizes in the header, in a ZIP64 block, in signed and
// unsigned descriptors, a false descriptor in stored data, resynchronising,
// a directory passed, an appended archive, cuts), that it reads every byte
// at most once, and that its work stays linear on crafted worst cases.
#include "archive/local_scan.h"

#include <cinttypes>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "archive/crc32.h"
#include "cli/entry.h"

namespace
{

using Bytes = std::vector<uint8_t>;

// Sends the low byte first, since ZIP fields are little-endian: 0x4a80 goes out as 80 4a. put32
// and put64 keep that order by sending their low half first.
void put16(Bytes &b, uint16_t v)
{
    b.push_back((uint8_t)v);
    b.push_back((uint8_t)(v >> 8));
}

void put32(Bytes &b, uint32_t v)
{
    put16(b, (uint16_t)v);
    put16(b, (uint16_t)(v >> 16));
}

void put64(Bytes &b, uint64_t v)
{
    put32(b, (uint32_t)v);
    put32(b, (uint32_t)(v >> 32));
}

void put_text(Bytes &b, const std::string &text)
{
    b.insert(b.end(), text.begin(), text.end());
}

// Writes 50 4B, the letters PK, and then the two bytes that tell the records apart: 3, 4 for a
// local header, 1, 2 for a central one, 5, 6 for an end record and 7, 8 for a descriptor.
void put_signature(Bytes &b, uint8_t third, uint8_t fourth)
{
    b.push_back(0x50);
    b.push_back(0x4B);
    b.push_back(third);
    b.push_back(fourth);
}

// What put_local writes as one member. The fields are independent of one another, so a case can
// make a header contradict its data, such as packed = 2 over five bytes of data.
struct Local {
    std::string name;
    std::string data;
    uint16_t flags = 0;
    uint16_t method = 0;
    uint32_t packed = UINT32_MAX; // UINT32_MAX: the data's length
    Bytes extra;
    uint32_t header_sizes = 0; // with bit 3: what the header's size fields hold
};

// Leaves packed, extra and header_sizes at their defaults; a case that needs them sets them on the
// result before the bytes are made.
Local make_local(const std::string &name, const std::string &data, uint16_t flags = 0,
                 uint16_t method = 0)
{
    Local m;
    m.name = name;
    m.data = data;
    m.flags = flags;
    m.method = method;
    return m;
}

// A local header and its data; sizes and CRC in the header unless bit 3.
void put_local(Bytes &b, const Local &m)
{
    // The fixed part comes to 30 bytes, so a five-byte name puts the data at 35, and five bytes of
    // data end the member at 40.
    put_signature(b, 3, 4);
    put16(b, 20);
    put16(b, m.flags);
    put16(b, m.method);
    put16(b, 0x4a80);
    put16(b, 0x586e);
    // Bit 3 says that the CRC and sizes come after the data. The caller appends that descriptor
    // itself, or leaves it out to get a cut member.
    bool descriptor = m.flags & 8;
    // Taken over the bytes as given, whatever the method: nothing here compresses, so method 8 is
    // a label on plain text. It covers all of the data even when packed claims less.
    uint32_t crc = crc32_of((const uint8_t *)m.data.data(), m.data.size());
    uint32_t size = m.packed != UINT32_MAX ? m.packed : (uint32_t)m.data.size();
    put32(b, descriptor ? 0 : crc);
    put32(b, descriptor ? m.header_sizes : size);
    put32(b, descriptor ? m.header_sizes : size);
    put16(b, (uint16_t)m.name.size());
    put16(b, (uint16_t)m.extra.size());
    put_text(b, m.name);
    b.insert(b.end(), m.extra.begin(), m.extra.end());
    put_text(b, m.data);
}

// Takes 12 bytes unsigned or 16 signed, and 20 or 24 when wide. The values go out as given, so a
// case may pass ones that do not fit the data. Without wide, the sizes are cut to 32 bits.
void put_descriptor(Bytes &b, bool is_signed, uint32_t crc, uint64_t packed, uint64_t unpacked,
                    bool wide = false)
{
    if (is_signed)
        put_signature(b, 7, 8);
    put32(b, crc);
    if (wide) {
        put64(b, packed);
        put64(b, unpacked);
    } else {
        put32(b, (uint32_t)packed);
        put32(b, (uint32_t)unpacked);
    }
}

uint32_t crc_of(const std::string &text)
{
    return crc32_of((const uint8_t *)text.data(), text.size());
}

// A central header of the name, then (when end) an end record counting
// entries, with the comment length given.
void put_central(Bytes &b, const std::string &name)
{
    // The record is 46 bytes and the name, so 51 for a.txt. Apart from the signature and the name
    // length its fields are zero.
    put_signature(b, 1, 2);
    for (int i = 0; i < 24; ++i)
        b.push_back(0);
    put16(b, (uint16_t)name.size());
    put16(b, 0);
    put16(b, 0);
    for (int i = 0; i < 12; ++i)
        b.push_back(0);
    put_text(b, name);
}

// The record is 22 bytes and the comment. The count goes in twice, for this disk and in total,
// while the directory's size and offset stay zero.
void put_end(Bytes &b, uint16_t entries, const std::string &comment = "")
{
    put_signature(b, 5, 6);
    put32(b, 0);
    put16(b, entries);
    put16(b, entries);
    put32(b, 0);
    put32(b, 0);
    put16(b, (uint16_t)comment.size());
    put_text(b, comment);
}

// Serves the bytes in order, failing the test if asked to go back.
struct MemorySource {
    // Borrowed, not owned: the bytes must outlive the reads.
    const Bytes *bytes;
    int64_t served_to = 0; // every read so far ended at or before this
    int64_t bytes_read = 0;
    bool went_back = false;
};

// The callback behind ScanSource. Jumping forward over a gap is allowed. A read that goes back is
// still served, so the scan runs to its end and the test looks at the flag afterwards.
size_t read_memory(void *context, int64_t position, uint8_t *destination, size_t count)
{
    MemorySource *m = (MemorySource *)context;
    // After a read of 10 bytes at 0, served_to is 10: a read at 10 or 12 is in order, one at 9 is
    // not.
    if (position < m->served_to)
        m->went_back = true;
    // Has to come before the subtraction: past the end, size less position would wrap round to a
    // huge unsigned count and the copy would run off the buffer.
    if (position >= (int64_t)m->bytes->size())
        return 0;
    size_t there = m->bytes->size() - (size_t)position;
    // Near the end the read is short: 8 bytes asked for with 5 left gives 5.
    size_t taken = count < there ? count : there;
    memcpy(destination, m->bytes->data() + position, taken);
    m->served_to = position + (int64_t)taken;
    m->bytes_read += (int64_t)taken;
    return taken;
}

// Each event as one line: what the listing would say.
void record_event(void *context, const ScanEvent *event)
{
    // Events are kept as text so that a whole scan, order included, can be compared as one string.
    std::string *log = (std::string *)context;
    // snprintf cuts what does not fit. The 1,024-byte names of the worst cases are too long for
    // it, but the log of those runs is not compared.
    char line[512];
    switch (event->kind) {
    case SCAN_MEMBER: {
        const LocalMember *m = event->member;
        // The data is shown as its start and the bytes present, which for a cut member are fewer
        // than its sizes say: 31+3 beside sizes 9/9.
        snprintf(line, sizeof line, "member %s at %" PRId64 " data %" PRId64 "+%" PRId64, m->name,
                 m->offset, m->data_offset, m->data_present);
        *log += line;
        if (m->sizes_known) {
            // Indexed by sizes_from, so the order of these words must follow the values that field
            // takes.
            static const char *const origin[] = {"header", "zip64", "descriptor", "?"};
            snprintf(line, sizeof line, " sizes %" PRIu64 "/%" PRIu64 " from %s", m->packed_size,
                     m->unpacked_size, origin[m->sizes_from]);
            *log += line;
        }
        if (m->crc_known) {
            snprintf(line, sizeof line, " crc %08x", m->crc);
            *log += line;
        }
        if (m->has_descriptor) {
            snprintf(line, sizeof line, " descriptor %s%u at %" PRId64,
                     m->descriptor.is_signed ? "signed " : "unsigned ", m->descriptor.width,
                     m->descriptor.offset);
            *log += line;
        }
        if (m->cut)
            *log += " cut";
        if (m->header_cut)
            *log += " header cut";
        *log += "\n";
        // A member's text has been appended piece by piece. Going on to the append after the
        // switch would add the last piece a second time.
        return;
    }
    case SCAN_SKIPPED:
        snprintf(line, sizeof line, "skipped %" PRId64 " at %" PRId64 "\n", event->bytes,
                 event->offset);
        break;
    case SCAN_DIRECTORY:
        snprintf(line, sizeof line,
                 "directory at %" PRId64 ": %" PRIu64 " entries, %" PRIu64 " members\n",
                 event->offset, event->entries, event->members);
        break;
    case SCAN_ANOTHER_ARCHIVE:
        snprintf(line, sizeof line, "another archive at %" PRId64 "\n", event->offset);
        break;
    case SCAN_NO_DIRECTORY:
        snprintf(line, sizeof line, "no directory, end at %" PRId64 "\n", event->offset);
        break;
    }
    *log += line;
}

struct ScanRun {
    std::string log;
    MemorySource memory;
    int64_t work;
};

ScanRun scan(const Bytes &bytes, ScanPlan plan = {0, -1, false, 0})
{
    ScanRun run;
    // The run keeps a pointer to the caller's bytes, so they must live for as long as that pointer
    // is followed.
    run.memory.bytes = &bytes;
    ScanSource source = {read_memory, &run.memory, (int64_t)bytes.size()};
    ScanSink sink = {record_event, &run.log};
    scan_local_headers(&source, &plan, &sink);
    // Copied right after the call, because the counter lives outside the run and a later scan may
    // change it.
    run.work = local_scan_work;
    return run;
}

class LocalScanTest : public ::testing::Test
{
  protected:
    // Reset on both sides, so that a test neither starts from what an earlier one left nor leaves
    // its own state behind. The scans within one test follow each other without a reset.
    void SetUp() override { reset_run_state(); }
    void TearDown() override { reset_run_state(); }
};

// One row of the rule table. The log is compared in full, so an event too many, too few or out of
// order fails the row. The plan has a default so that a row may leave it out.
struct RuleCase {
    const char *what;
    Bytes bytes;
    std::string expected;
    ScanPlan plan = {0, -1, false, 0};
};

// Joins the parts in the order given. With local, descriptor, central and end_record, which return
// what the put_ functions append, a row can lay out its file in one expression.
Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes &p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

Bytes local(const Local &m)
{
    Bytes b;
    put_local(b, m);
    return b;
}

Bytes descriptor(bool is_signed, uint32_t crc, uint64_t packed, uint64_t unpacked,
                 bool wide = false)
{
    Bytes b;
    put_descriptor(b, is_signed, crc, packed, unpacked, wide);
    return b;
}

// A literal passed here ends at its first zero byte, so text holding zeros needs a std::string
// built with an explicit length.
Bytes text(const std::string &t)
{
    return Bytes(t.begin(), t.end());
}

Bytes central(const std::string &name)
{
    Bytes b;
    put_central(b, name);
    return b;
}

Bytes end_record(uint16_t entries, const std::string &comment = "")
{
    Bytes b;
    put_end(b, entries, comment);
    return b;
}

// ID 1 and a length of 16, then the unpacked size before the packed one, the reverse of the
// header's fixed part. The block is 20 bytes long, so the data of big starts at 30 + 3 + 20 = 53.
Bytes zip64_block(uint64_t unpacked, uint64_t packed)
{
    Bytes b;
    put16(b, 1);
    put16(b, 16);
    put64(b, unpacked);
    put64(b, packed);
    return b;
}

// The expected offsets can be checked by adding up the parts: local(a) is 40 bytes,
// central("a.txt") 51 and an end record without a comment 22.
std::vector<RuleCase> rule_cases()
{
    std::vector<RuleCase> cases;
    // a.txt: header at 0, data from 35.
    Local a = make_local("a.txt", "hello");
    cases.push_back({"sizes in the header, a directory and its end record after",
                     concat({local(a), central("a.txt"), end_record(1)}),
                     "member a.txt at 0 data 35+5 sizes 5/5 from header crc 3610a686\n"
                     "directory at 40: 1 entries, 1 members\n"});
    // The four bytes give no skipped line, yet they move the member to 4 and its data to 39.
    cases.push_back({"the split marker at the start is passed over",
                     concat({text("PK\x07\x08"), local(a)}),
                     "member a.txt at 4 data 39+5 sizes 5/5 from header crc 3610a686\n"
                     "no directory, end at 44\n"});
    cases.push_back({"the marker anywhere else belongs to no member",
                     concat({local(a), text("PK\x07\x08")}),
                     "member a.txt at 0 data 35+5 sizes 5/5 from header crc 3610a686\n"
                     "skipped 4 at 40\nno directory, end at 44\n"});
    // Both size fields at the sentinel, the sizes in the ZIP64 block.
    Local big = make_local("big", "0123456789");
    big.extra = zip64_block(10, 10);
    Bytes zip64_member = local(big);
    // Bytes 18 to 25 are the two size fields. They are overwritten afterwards because UINT32_MAX
    // in packed would make put_local write the data's length instead.
    for (size_t i = 18; i < 26; ++i)
        zip64_member[i] = 0xFF;
    cases.push_back({"sizes in a ZIP64 block when the header holds the sentinels", zip64_member,
                     "member big at 0 data 53+10 sizes 10/10 from zip64 crc a684c7c6\n"
                     "no directory, end at 63\n"});
    Local wrong = make_local("a.txt", "hello");
    // The member ends at 37, after two of its five bytes, and the other three are skipped up to
    // the header at 40. The CRC shown is the one in the header, taken over all five.
    wrong.packed = 2;
    cases.push_back({"a header that gives too few data bytes: the rest is skipped",
                     concat({local(wrong), local(a)}),
                     "member a.txt at 0 data 35+2 sizes 2/2 from header crc 3610a686\n"
                     "skipped 3 at 37\n"
                     "member a.txt at 40 data 75+5 sizes 5/5 from header crc 3610a686\n"
                     "no directory, end at 80\n"});
    Local beyond = make_local("c", "abc");
    // Nine bytes from 31 would end at 40, but the file ends at 34. The cut member is the last line
    // of the log: no end line follows it.
    beyond.packed = 9;
    cases.push_back({"a header that gives more data than the file holds: cut", local(beyond),
                     "member c at 0 data 31+3 sizes 9/9 from header crc 352441c2 cut\n"});
    // The data is no real deflate stream and the descriptor's CRC is made up, yet the row expects
    // the descriptor to be taken: its packed size of 10 matches 41 - 31, and a local header stands
    // right behind it at 57.
    Local deflated = make_local("d", "compressed", 8, 8);
    cases.push_back({"bit 3, deflated: a signed descriptor that a record follows",
                     concat({local(deflated), descriptor(true, 0xaabbccdd, 10, 30), local(a)}),
                     "member d at 0 data 31+10 sizes 10/30 from descriptor crc aabbccdd "
                     "descriptor signed 4 at 41\n"
                     "member a.txt at 57 data 92+5 sizes 5/5 from header crc 3610a686\n"
                     "no directory, end at 97\n"});
    // With method 0 the bytes present are the content itself, so both sizes are equal and the CRC
    // must be the true one. The 12 bytes at 37 end at 49, where the central header stands.
    Local stored = make_local("s", "stored", 8, 0);
    cases.push_back({"bit 3, stored: an unsigned descriptor, the CRC checked",
                     concat({local(stored), descriptor(false, crc_of("stored"), 6, 6), central("s"),
                             end_record(1)}),
                     "member s at 0 data 31+6 sizes 6/6 from descriptor crc 5643f90b "
                     "descriptor unsigned 4 at 37\n"
                     "directory at 49: 1 entries, 1 members\n"});
    cases.push_back({"an unsigned descriptor at the very end of the file",
                     concat({local(stored), descriptor(false, crc_of("stored"), 6, 6)}),
                     "member s at 0 data 31+6 sizes 6/6 from descriptor crc 5643f90b "
                     "descriptor unsigned 4 at 37\n"
                     "no directory, end at 49\n"});
    // Stored data holding a descriptor that fits by its sizes and is
    // followed by a local header, but not by its CRC.
    std::string fake = std::string("xxxx") + "PK\x07\x08" + std::string("\x78\x56\x34\x12", 4) +
                       std::string("\x04\0\0\0\x04\0\0\0", 8) + "PK\x03\x04" + "yyyy";
    // The false descriptor begins 4 bytes into the data and gives 4/4, so it fits, and a local
    // signature comes right behind it. Taking it would end the data at 35; the expected member
    // runs on to the real descriptor at 31 + 28 = 59.
    Local holder = make_local("f", fake, 8, 0);
    cases.push_back({"a false descriptor in stored data: its CRC does not match",
                     concat({local(holder), descriptor(true, crc_of(fake), 28, 28), local(a)}),
                     "member f at 0 data 31+28 sizes 28/28 from descriptor crc e908967c "
                     "descriptor signed 4 at 59\n"
                     "member a.txt at 75 data 110+5 sizes 5/5 from header crc 3610a686\n"
                     "no directory, end at 115\n"});
    Local wide = make_local("w", "data", 8, 8);
    // The sizes in the block are zero: its presence is what matters here, as it calls for 8-byte
    // sizes in the descriptor. Signed, that is 4 + 4 + 8 + 8 = 24 bytes, from 55 to 79.
    wide.extra = zip64_block(0, 0);
    cases.push_back({"a ZIP64 block in the header: 8-byte descriptor sizes first",
                     concat({local(wide), descriptor(true, 1, 4, 9, true), local(a)}),
                     "member w at 0 data 51+4 sizes 4/9 from descriptor crc 00000001 "
                     "descriptor signed 8 at 55\n"
                     "member a.txt at 79 data 114+5 sizes 5/5 from header crc 3610a686\n"
                     "no directory, end at 119\n"});
    // The descriptor ends at 57, where no record stands. The member is still expected to end at
    // 41, with the five bytes up to the header at 62 counted as skipped rather than as its data.
    cases.push_back(
        {"a descriptor that fits but is not followed, then a plausible header",
         concat({local(deflated), descriptor(true, 7, 10, 20), text("junk!"), local(a)}),
         "member d at 0 data 31+10 sizes 10/20 from descriptor crc 00000007 "
         "descriptor signed 4 at 41\n"
         "skipped 5 at 57\n"
         "member a.txt at 62 data 97+5 sizes 5/5 from header crc 3610a686\n"
         "no directory, end at 102\n"});
    cases.push_back({"a descriptor that fits but is not followed, then the end of the file",
                     concat({local(deflated), descriptor(true, 7, 10, 20), text("junk!")}),
                     "member d at 0 data 31+10 sizes 10/20 from descriptor crc 00000007 "
                     "descriptor signed 4 at 41\n"
                     "skipped 5 at 57\n"
                     "no directory, end at 62\n"});
    // The data runs to the end of the file at 81. Nothing gives the sizes or the CRC, so the line
    // shows neither.
    cases.push_back({"bit 3 and no descriptor before the end: cut, sizes unknown",
                     concat({local(a), local(deflated)}),
                     "member a.txt at 0 data 35+5 sizes 5/5 from header crc 3610a686\n"
                     "member d at 40 data 71+10 cut\n"});
    // The header without a name is 30 bytes long and joins the four bytes of junk in a single
    // skipped run of 34.
    cases.push_back({"junk, a header without a name (not plausible), then a plausible one",
                     concat({text("junk"), local(make_local("", "")), local(a)}),
                     "skipped 34 at 0\n"
                     "member a.txt at 34 data 69+5 sizes 5/5 from header crc 3610a686\n"
                     "no directory, end at 74\n"});
    cases.push_back({"the file ends inside a header's name",
                     [&] {
                         Bytes b = concat({local(a), local(make_local("second", "x"))});
                         // Keeps the fixed part and three bytes of the name. Sizes and CRC are
                         // therefore known, and the data offset comes from the full name length,
                         // 40 + 30 + 6 = 76, though the file ends at 73.
                         b.resize(40 + 33);
                         return b;
                     }(),
                     "member a.txt at 0 data 35+5 sizes 5/5 from header crc 3610a686\n"
                     "member sec at 40 data 76+0 sizes 1/1 from header crc 8cdc1683 header cut\n"});
    cases.push_back({"the file ends inside a header's fixed part",
                     [&] {
                         Bytes b = concat({local(a), local(a)});
                         // Twelve bytes stop short of the CRC at 14 and the sizes at 18, so the
                         // member is expected with an empty name and without either.
                         b.resize(40 + 12);
                         return b;
                     }(),
                     "member a.txt at 0 data 35+5 sizes 5/5 from header crc 3610a686\n"
                     "member  at 40 data 0+0 header cut\n"});
    // The first archive ends at 40 + 51 + 22 = 113. The second directory reports 1 members
    // although two have been listed by then, so the count starts afresh with the new archive.
    cases.push_back({"an appended archive: both listed, the second announced",
                     concat({local(a), central("a.txt"), end_record(1), local(a), central("a.txt"),
                             central("b"), end_record(2)}),
                     "member a.txt at 0 data 35+5 sizes 5/5 from header crc 3610a686\n"
                     "directory at 40: 1 entries, 1 members\n"
                     "another archive at 113\n"
                     "member a.txt at 113 data 148+5 sizes 5/5 from header crc 3610a686\n"
                     "directory at 153: 2 entries, 1 members\n"});
    cases.push_back({"a directory whose last header runs past the end of the file",
                     [&] {
                         Bytes b = concat({local(a), central("a.txt")});
                         // Takes two bytes off the name, and no end record follows. The entry
                         // still counts, and no line tells of the cut.
                         b.resize(b.size() - 2);
                         return b;
                     }(),
                     "member a.txt at 0 data 35+5 sizes 5/5 from header crc 3610a686\n"
                     "directory at 40: 1 entries, 1 members\n"});
    // This plan carries on from an earlier listing: the member at 0 is not reported again, and the
    // scan ends at 80, where the directory starts, without a directory line.
    cases.push_back({"the first member listed already, the scan stopped at a directory",
                     concat({local(a), local(a), central("a.txt"), end_record(1)}),
                     "member a.txt at 40 data 75+5 sizes 5/5 from header crc 3610a686\n",
                     ScanPlan{0, 80, true, 1}});
    return cases;
}

TEST_F(LocalScanTest, EachRuleReportsWhatTheBytesHold)
{
    for (const RuleCase &c : rule_cases()) {
        ScanRun run = scan(c.bytes, c.plan);
        // EXPECT rather than ASSERT, so that a failing row is named and the rows after it still
        // run.
        EXPECT_EQ(run.log, c.expected) << c.what;
        EXPECT_FALSE(run.memory.went_back) << c.what;
        EXPECT_LE(run.memory.bytes_read, (int64_t)c.bytes.size()) << c.what;
    }
}

// The worst cases a crafted file can hold, each 1 MiB or more.
struct WorstCase {
    const char *what;
    Bytes bytes;
};

std::vector<WorstCase> worst_cases()
{
    const size_t mib = 1 << 20;
    std::vector<WorstCase> cases;
    {
        Bytes b = local(make_local("d", "", 8, 8));
        // No descriptor ever comes, so the search goes on to the end of the file, and at every
        // second byte two bytes of a signature match before the third rules it out.
        while (b.size() < mib)
            put_text(b, "PK");
        cases.push_back({"a member's data of nothing but PK pairs", b});
    }
    {
        Bytes b;
        while (b.size() < mib)
            put_text(b, "P");
        cases.push_back({"junk of nothing but P", b});
    }
    {
        // Signed descriptors that each fit where they stand, none followed
        // by a record: the first is kept, the others are searched past.
        Bytes b = local(make_local("d", "", 8, 8));
        size_t data = b.size();
        while (b.size() < mib) {
            // The distance from the start of the data, which makes the sizes fit: 0, 18, 36 and so
            // on, as a descriptor takes 16 bytes and the dashes 2. It has to be measured before
            // the descriptor is appended.
            size_t here = b.size() - data;
            put_descriptor(b, true, 0, here, here);
            put_text(b, "--");
        }
        cases.push_back({"descriptors that fit but are not followed", b});
    }
    {
        // Unsigned candidates: record signatures everywhere, each with
        // descriptor-shaped bytes before it.
        Local m = make_local("w", "", 8, 8);
        // With this block in the header, descriptors with 8-byte sizes come into question too,
        // which adds to the work at a signature.
        m.extra = zip64_block(0, 0);
        Bytes b = local(m);
        while (b.size() < mib)
            put_signature(b, 1, 2);
        cases.push_back({"central signatures everywhere in a member's data", b});
    }
    {
        // Headers that pass every quick test, a name of 1,024 bytes each,
        // but a zero byte late in the name; they follow each other closely.
        Bytes b = text("junk");
        while (b.size() < mib) {
            put_signature(b, 3, 4);
            put16(b, 20);
            put16(b, 0);
            put16(b, 8);
            put32(b, 0x11111111);
            put32(b, 0x11111111);
            put32(b, 0x11111111);
            put32(b, 0x11111111);
            // The header claims 1,024 bytes of name but 60 are written, so the name runs on into
            // the next headers, where the high byte of the version field is zero. The headers
            // stand 90 bytes apart: reading the full name for each would pass over the same bytes
            // about eleven times.
            put16(b, 1024);
            put16(b, 0);
            put_text(b, std::string(60, 'n'));
        }
        cases.push_back({"thousands of plausible headers whose names hold a zero byte", b});
    }
    {
        // Whole members, one after the other, each with the longest name a
        // plausible header may have and an extra field.
        Bytes b;
        Local m = make_local(std::string(1024, 'n'), "x");
        // Read as a block header, these letters give a length of 0x6565, or 25,957, more than the
        // 2,000 bytes there. One member takes 30 + 1,024 + 2,000 + 1 = 3,055 bytes.
        m.extra = Bytes(2000, 'e');
        while (b.size() < mib)
            put_local(b, m);
        cases.push_back({"members with long names and extra fields", b});
    }
    {
        // Stored members whose data is all candidates: every CRC check
        // runs on bytes of the running CRC.
        Local m = make_local("s", "", 8, 0);
        Bytes b = local(m);
        while (b.size() < mib) {
            put_signature(b, 7, 8);
            // Takes off the 31 bytes of the header with its one-byte name and the 4 of the
            // signature just written, which leaves the data in front of the descriptor: 0, 16, 32
            // and so on.
            size_t here = b.size() - 31 - 4;
            put32(b, 0xFFFFFFFF); // the CRC of no data here
            put32(b, (uint32_t)here);
            put32(b, (uint32_t)here);
        }
        cases.push_back({"stored data of descriptors that fit by size, not by CRC", b});
    }
    return cases;
}

TEST_F(LocalScanTest, WorkStaysWithinFourTimesTheFileAndABoundOnCraftedInputs)
{
    for (const WorstCase &c : worst_cases()) {
        ScanRun run = scan(c.bytes);
        // For a file of exactly 1 MiB this is 4,399,104. Work that grew with the square of the
        // size would go far beyond it; the 200 KiB allow for costs that do not grow with the file.
        int64_t bound = 4 * (int64_t)c.bytes.size() + 200 * 1024;
        EXPECT_LE(run.work, bound)
            << c.what << ": " << run.work << " for " << c.bytes.size() << " bytes";
        // The counter counts: every byte is at least passed over.
        EXPECT_GE(run.work, (int64_t)c.bytes.size() / 2) << c.what;
        EXPECT_FALSE(run.memory.went_back) << c.what;
        EXPECT_LE(run.memory.bytes_read, (int64_t)c.bytes.size()) << c.what;
    }
}

} // namespace
