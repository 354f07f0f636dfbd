// Unit tests of the backward search for the end-of-central-directory
// record, on real files shaped to be awkward: empty, shorter than a record,
// exactly one block, a short tail, signatures split across blocks, a
// directory in place of a file.
#include "archive/end_locator.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "archive/layout.h"
#include "archive/result.h"
#include "archive/reader.h"
#include "cli/entry.h"
#include "platform/platform.h"
#include "test_support.h"

namespace
{

// Writes generated files with an end signature at chosen offsets, runs find_end_record over them
// and checks where it stops. A hit is judged by the position left in the input, a miss by the
// return code and the exact message on standard error. The fault countdown in platform_faults
// serves both to make a chosen read fail and to count the reads made. A test therefore opens the
// file, arms the countdown, searches, and clears the faults before it goes on. Tests of progress
// also share a global list that the callbacks append to.
const uint8_t end_signature_bytes[4] = {0x50, 0x4B, 0x05, 0x06};

// Lower-case letters only, so the lead byte 0x50 of a signature appears
// nowhere but where a test puts it.
std::vector<uint8_t> filler(size_t size)
{
    // The i / 2048 term shifts the pattern by one more letter per block, so neighbouring blocks
    // never look alike: bytes 0, 2048, 4096 and 6144 are 'a', 'l', 'w' and 'h'. A comparison with
    // the loaded buffer can then tell which block was read.
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = (uint8_t)('a' + (i * 7 + i / 2048) % 26);
    return bytes;
}

// Overwrites four bytes in place and does not grow the vector, so at + 4 must not exceed its size.
void put_signature(std::vector<uint8_t> &bytes, size_t at)
{
    memcpy(bytes.data() + at, end_signature_bytes, 4);
}

// The complete text expected on standard error. Tests compare it for equality, so a second
// message, or a different one for a failed read, would fail them too.
std::string not_found_message(const std::string &name)
{
    return "\n     " + name +
           ":\n\n     End-of-central-directory signature not found.  Either this file is not\n"
           "     a zipfile, or it constitutes one disk of a multi-part archive.  In the\n"
           "     latter case the central directory and zipfile comment will be found on\n"
           "     the last disk(s) of this archive.\n";
}

// Each file opened comes with fresh captures of both streams.
class EndLocatorTest : public ArchiveFileTest
{
  protected:
    EndLocatorTest() : ArchiveFileTest("arcsift-locator") {}

    // Hides the base class's method of the same name to renew the captures first; without that,
    // the messages of one table row would still be there when the next is compared. The size is
    // what the caller claims, not measured here, which lets the directory test claim any size.
    void open_path(const std::string &name, int64_t size)
    {
        ASSERT_NO_FATAL_FAILURE(recapture());
        ASSERT_NO_FATAL_FAILURE(ArchiveFileTest::open_path(name, size));
    }

    // Each call reuses the fixture's one path, so a test can go through many archives in a loop.
    // The ASSERT_NO_FATAL_FAILURE wrappers matter because a failed ASSERT leaves just the function
    // it stands in.
    void open_archive(const std::vector<uint8_t> &bytes)
    {
        contents = bytes;
        ASSERT_NO_FATAL_FAILURE(write_file(path, bytes));
        ASSERT_NO_FATAL_FAILURE(open_path(path, (int64_t)bytes.size()));
    }

    // Runs the search allowing exactly `reads` positioned reads of the file:
    // one more fails, and leaves its countdown at zero.
    int find_with_reads(int reads)
    {
        // The countdown pins the number of reads from both sides. For reads = 2 it starts at 3 and
        // two reads bring it to 1; a third would fail and leave 0, while a single read would leave
        // 2.
        platform_faults.read_fails_at = reads + 1;
        int rc = find_end_record(&in, nullptr);
        EXPECT_EQ(platform_faults.read_fails_at, 1) << "reads other than " << reads;
        // Cleared before returning, so that the fault still pending cannot hit a later read by the
        // test.
        platform_faults = PlatformFaults{};
        return rc;
    }
};

// One file and the position the search must leave. buffer_offset + cursor is the signature's
// offset in the file: for 4074 in a file of 4096 bytes that is 2048 + 2026. Rows with found false
// hold zeros there, which are not compared.
struct LocateCase {
    const char *what;
    size_t size;
    std::vector<size_t> signatures;
    bool found;
    int64_t buffer_offset;
    int32_t cursor;
    // Bytes from the cursor to the end of the loaded area, not counting those carried over from
    // the area behind it: a signature at 2046 of a full block leaves 2, though its last two bytes
    // were matched as well.
    int32_t remaining;
    int reads; // positionings and reads of the file, one each per area
};

// The sizes sit on either side of the search's limits. The tail is the size modulo 2048: up to 18
// bytes it stays unread, from 19 it is read and lends its first three bytes to the block before
// it, and from 22 it is scanned itself. A tail or a short file is scanned from 22 bytes before its
// end, but a whole block from its last byte, which is why a signature 6 bytes before the end of a
// 4096-byte file is accepted.
const LocateCase locate_cases[] = {
    {"empty file: a read of 0 bytes, nothing to scan", 0, {}, false, 0, 0, 0, 1},
    {"21 bytes, too short for a record", 21, {0}, false, 0, 0, 0, 1},
    {"exactly one 22-byte record", 22, {0}, true, 0, 0, 22, 1},
    {"2048 bytes: short path, record at the end", 2048, {2026}, true, 0, 2026, 22, 1},
    {"2048 bytes: short path tries no position with fewer than 22 bytes behind it",
     2048,
     {1000, 2030},
     true,
     0,
     1000,
     1048,
     1},
    {"2049 bytes: the 1-byte tail stays unread, the block is scanned from 2047",
     2049,
     {2044},
     true,
     0,
     2044,
     4,
     1},
    {"2049 bytes: nothing of the unread tail is carried", 2049, {2045}, false, 0, 0, 0, 1},
    {"2048+19 bytes: the tail is read but nothing in it is scanned",
     2048 + 19,
     {2048},
     false,
     0,
     0,
     0,
     2},
    {"2048+19 bytes: the tail's first three bytes are carried behind the block",
     2048 + 19,
     {2047},
     true,
     0,
     2047,
     1,
     2},
    {"2048+21 bytes: still nothing scanned in the tail", 2048 + 21, {2048}, false, 0, 0, 0, 2},
    {"2048+22 bytes: a record that fills the tail", 2048 + 22, {2048}, true, 2048, 0, 22, 1},
    {"50 4B ends a whole block, 05 06 begins the tail", 2048 + 30, {2046}, true, 0, 2046, 2, 2},
    {"50 4B 05 ends a whole block, 06 begins the tail", 2048 + 30, {2045}, true, 0, 2045, 3, 2},
    {"50 4B ends a whole block, 05 06 begins the next whole block",
     4096,
     {2046},
     true,
     0,
     2046,
     2,
     2},
    {"4096 bytes, record at the end: last block scanned from 2047",
     4096,
     {4074},
     true,
     2048,
     2026,
     22,
     1},
    {"no tail: a whole block accepts a signature 6 bytes before the end",
     4096,
     {4090},
     true,
     2048,
     2042,
     6,
     1},
    {"18-byte tail unread: the last block is scanned with nothing carried",
     4096 + 18,
     {4090},
     true,
     2048,
     2042,
     6,
     1},
    {"18-byte tail unread: a signature reaching into it is not found",
     4096 + 18,
     {4094},
     false,
     0,
     0,
     0,
     2},
    {"20-byte tail read, unscanned: the last block still finds 8 bytes before it",
     4096 + 20,
     {4088},
     true,
     2048,
     2040,
     8,
     2},
    {"tail: no position with fewer than 22 bytes behind it is tried",
     2048 + 100,
     {2058, 2127},
     true,
     2048,
     10,
     90,
     1},
    {"tail: the last position tried has 22 bytes behind it",
     2048 + 100,
     {2058, 2126},
     true,
     2048,
     78,
     22,
     1},
    {"a signature in the comment exactly 22 bytes before the end wins",
     200,
     {100, 178},
     true,
     0,
     178,
     22,
     1},
    {"one 21 bytes before the end is not tried", 200, {100, 179}, true, 0, 100, 100, 1},
    {"the later of two signatures in one block wins", 1000, {100, 500}, true, 0, 500, 500, 1},
    {"the signature nearest the end of the file wins",
     3 * 2048,
     {100, 2100, 5000},
     true,
     4096,
     904,
     1144,
     1},
    {"no signature in four whole blocks: each is read once", 4 * 2048, {}, false, 0, 0, 0, 4},
    {"no signature in a tail and three blocks", 3 * 2048 + 500, {}, false, 0, 0, 0, 4},
};

TEST_F(EndLocatorTest, FindsTheSignatureNearestTheEnd)
{
    for (const LocateCase &c : locate_cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = filler(c.size);
        for (size_t at : c.signatures) {
            // A record cut short by the end of the file keeps what fits.
            size_t fits = c.size - at < 4 ? c.size - at : 4;
            memcpy(bytes.data() + at, end_signature_bytes, fits);
        }
        ASSERT_NO_FATAL_FAILURE(open_archive(bytes));
        // The search has to come before the captures are read, and the read count is checked for
        // misses as well as hits.
        int rc = find_with_reads(c.reads);
        EXPECT_EQ(read_all(platform_out), "");
        // After a miss the position in the input carries no meaning for the caller, so the row
        // ends with the return code and the message.
        if (!c.found) {
            EXPECT_EQ(rc, RESULT_ERROR);
            EXPECT_EQ(read_all(platform_err), not_found_message(path));
            continue;
        }
        EXPECT_EQ(rc, RESULT_OK);
        EXPECT_EQ(read_all(platform_err), "");
        EXPECT_EQ(in.buffer_offset, c.buffer_offset);
        EXPECT_EQ(in.cursor, c.cursor);
        EXPECT_EQ(in.remaining, c.remaining);
        // The cursor must index the loaded buffer itself, also when the signature began in this
        // block and ended in bytes carried from the next.
        EXPECT_EQ(in.buffer[in.cursor], 0x50);
    }
}

// A signature hidden among near misses: a lead byte alone, and the first
// three bytes followed by the wrong fourth.
TEST_F(EndLocatorTest, NearMissesAreStepped)
{
    // 3000 bytes make one block and a tail of 952. The tail is read first and holds both near
    // misses, at 352 and 452 within it, so the search has to step over them and go on to the
    // block.
    std::vector<uint8_t> bytes = filler(3000);
    put_signature(bytes, 1500);
    const uint8_t near_miss[4] = {0x50, 0x4B, 0x05, 0x07};
    memcpy(bytes.data() + 2500, near_miss, 4);
    bytes[2400] = 0x50;
    bytes[2047] = 0x50; // at the block's end, followed by the bytes carried from the tail
    ASSERT_NO_FATAL_FAILURE(open_archive(bytes));
    EXPECT_EQ(find_with_reads(2), RESULT_OK);
    EXPECT_EQ(in.buffer_offset, 0);
    EXPECT_EQ(in.cursor, 1500);
    // 2048 - 1500: the count ends with the block and leaves out the tail, although that was read
    // before.
    EXPECT_EQ(in.remaining, 548);
}

// The block holding a signature is reached after exactly as many reads as
// lie between it and the end: one allowed read fewer and it is not found.
// So the blocks are read one by one, from the last towards the first.
TEST_F(EndLocatorTest, ReadsTheBlocksBackwardOnceEach)
{
    const size_t tails[] = {0, 100};
    for (size_t tail : tails) {
        for (int block = 0; block < 4; ++block) {
            SCOPED_TRACE("tail " + std::to_string(tail) + ", signature in block " +
                         std::to_string(block));
            std::vector<uint8_t> bytes = filler(4 * 2048 + tail);
            put_signature(bytes, (size_t)block * 2048 + 100);
            // One read for each block from the last down to the wanted one, plus one for a tail.
            // With a tail and the signature in block 1 that is 4 - 1 + 1 = 4: the tail, then
            // blocks 3, 2 and 1.
            int reads = 4 - block + (tail > 0 ? 1 : 0);

            ASSERT_NO_FATAL_FAILURE(open_archive(bytes));
            EXPECT_EQ(find_with_reads(reads), RESULT_OK);
            EXPECT_EQ(in.buffer_offset, block * 2048);
            EXPECT_EQ(in.cursor, 100);
            EXPECT_EQ(in.remaining, 1948);
            // The whole block is compared, not just the signature, since the filler differs from
            // block to block and would show a wrong one.
            EXPECT_EQ(memcmp(in.buffer, bytes.data() + block * 2048, 2048), 0);

            ASSERT_NO_FATAL_FAILURE(open_archive(bytes));
            // Now the very read that would load the signature's block fails. A countdown of 0
            // afterwards shows that the search got as far as that read, so the miss is not due to
            // stopping earlier.
            platform_faults.read_fails_at = reads;
            EXPECT_EQ(find_end_record(&in, nullptr), RESULT_ERROR);
            EXPECT_EQ(platform_faults.read_fails_at, 0);
            platform_faults = PlatformFaults{};
            EXPECT_EQ(read_all(platform_err), not_found_message(path));
        }
    }
}

// The record found across the block boundary is read whole by read_bytes,
// which loads the next block from where the search left the file.
TEST_F(EndLocatorTest, RecordSplitAcrossTheBoundaryReadsWhole)
{
    struct SplitCase {
        size_t size;
        size_t at;
    };
    // The first two rows leave 2 bytes of the record in the first block, and the last leaves 18.
    // In the last row the signature itself is whole and just the fields behind it cross the
    // boundary.
    const SplitCase cases[] = {{2048 + 30, 2046}, {4096, 2046}, {4096, 2030}};
    for (const SplitCase &c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size) + " record at " + std::to_string(c.at));
        std::vector<uint8_t> bytes = filler(c.size);
        // Each field has a value of its own, so bytes lost or shifted where the two blocks meet
        // show up in the comparison.
        const uint8_t record[22] = {0x50, 0x4B, 0x05, 0x06, 0x01, 0x00, 0x02, 0x00,
                                    0x03, 0x00, 0x04, 0x00, 0x10, 0x20, 0x30, 0x40,
                                    0x11, 0x21, 0x31, 0x41, 0x08, 0x00};
        memcpy(bytes.data() + c.at, record, sizeof record);
        ASSERT_NO_FATAL_FAILURE(open_archive(bytes));
        ASSERT_EQ(find_end_record(&in, nullptr), 0);
        EXPECT_EQ(in.buffer_offset + in.cursor, (int64_t)c.at);
        uint8_t raw[22] = {};
        EXPECT_EQ(read_bytes(&in, raw, 22), 22);
        EXPECT_EQ(memcmp(raw, record, 22), 0);
        EXPECT_EQ(in.buffer_offset, 2048);
        // The cursor counts from the start of the second block: a record at 2046 ends at 2068,
        // which is 20 there, and one at 2030 ends at 2052, which is 4.
        EXPECT_EQ(in.cursor, (int32_t)(c.at + 22 - 2048));
        // This sum is the file offset where the loaded area ends: 2078 for the short file, whose
        // second area is a 30-byte tail, and 4096 for the others.
        EXPECT_EQ(in.buffer_offset + in.cursor + in.remaining,
                  (int64_t)std::min<size_t>(c.size, 4096));
    }
}

// failing_read counts from 1 in the order of the search, from the end backward. With 3 * 2048 +
// 500 bytes, read 1 is the tail and read 2 the block at 4096; without a tail, read 3 is the block
// at 0.
struct FailingReadCase {
    const char *what;
    size_t size;
    int failing_read;
};
const FailingReadCase failing_read_cases[] = {
    {"the single read of a short archive", 1000, 1},
    {"the tail", 3 * 2048 + 500, 1},
    {"the first whole block after the tail", 3 * 2048 + 500, 2},
    {"a block in the middle", 3 * 2048, 2},
    {"the first block of the file", 3 * 2048, 3},
};

TEST_F(EndLocatorTest, AReadFailureMidSearchIsReportedAsNotFound)
{
    for (const FailingReadCase &c : failing_read_cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = filler(c.size);
        put_signature(bytes, 100); // there, but only behind the failing read
        ASSERT_NO_FATAL_FAILURE(open_archive(bytes));
        platform_faults.read_fails_at = c.failing_read;
        EXPECT_EQ(find_end_record(&in, nullptr), RESULT_ERROR);
        // Zero proves that the planned failure took place; otherwise a search that gave up early
        // would pass as well.
        EXPECT_EQ(platform_faults.read_fails_at, 0);
        platform_faults = PlatformFaults{};
        EXPECT_EQ(read_all(platform_err), not_found_message(path));
        EXPECT_EQ(read_all(platform_out), "");
    }
}

// What the search told its progress, in order; "ended" notes how many bytes
// standard error held by then.
std::vector<std::string> progress_told;

void note_advance(const ArchiveInput *, int64_t searched_from)
{
    progress_told.push_back("from " + std::to_string(searched_from));
}

// Measures standard error at the moment of the call. "0 bytes" in the expected text thus proves
// that the progress is ended before the not-found message is written, not after.
void note_end()
{
    progress_told.push_back("ended, " + std::to_string(read_all(platform_err).size()) +
                            " bytes of messages");
}

const SearchProgress recorded_progress = {note_advance, note_end};

struct ProgressCase {
    const char *what;
    size_t size;
    long signature; // -1 for none
    // 0 lets every read succeed; otherwise the number of the read that fails, counted from 1.
    int failing_read;
    std::vector<std::string> told;
};
// The offsets told are multiples of 65536, so with 100 blocks the first, 196608 = 96 * 2048, comes
// just a few blocks into the search. A record in block 50 is found before 65536, block 32, is
// reached. The eleventh read is of block 89, between 96 and 64, so one advance is told. Offset 0
// is not told, and a file of a single block gets not even the end.
const ProgressCase progress_cases[] = {
    {"a short archive: nothing told", 2048, -1, 0, {}},
    {"100 blocks, no record: every 32 blocks, then the end before the message",
     100 * 2048,
     -1,
     0,
     {"from 196608", "from 131072", "from 65536", "ended, 0 bytes of messages"}},
    {"a tail first: the blocks are counted from the last whole one",
     100 * 2048 + 500,
     -1,
     0,
     {"from 196608", "from 131072", "from 65536", "ended, 0 bytes of messages"}},
    {"the record in block 50: the end without a message",
     100 * 2048,
     50 * 2048 + 100,
     0,
     {"from 196608", "from 131072", "ended, 0 bytes of messages"}},
    {"the read of the eleventh block from the end fails: the end before the message",
     100 * 2048,
     -1,
     11,
     {"from 196608", "ended, 0 bytes of messages"}},
};

TEST_F(EndLocatorTest, TellsItsProgressEvery64KiBThenTheEnd)
{
    for (const ProgressCase &c : progress_cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = filler(c.size);
        if (c.signature >= 0)
            put_signature(bytes, (size_t)c.signature);
        ASSERT_NO_FATAL_FAILURE(open_archive(bytes));
        // The list outlives the loop's rows, so without this a row would be compared with the
        // calls of the earlier ones too.
        progress_told.clear();
        platform_faults.read_fails_at = c.failing_read;
        int rc = find_end_record(&in, &recorded_progress);
        platform_faults = PlatformFaults{};
        EXPECT_EQ(rc, c.signature >= 0 ? RESULT_OK : RESULT_ERROR);
        EXPECT_EQ(progress_told, c.told);
        EXPECT_EQ(read_all(platform_err), c.signature >= 0 ? "" : not_found_message(path));
        EXPECT_EQ(read_all(platform_out), "");
    }
}

// On Linux a directory opens for reading, and every read of it fails.
TEST_F(EndLocatorTest, ADirectoryGivenAsTheArchiveIsNotFound)
{
    std::string directory = dir + "/folder.zip";
    ASSERT_TRUE(std::filesystem::create_directory(directory));
    PathStatus status{};
    ASSERT_TRUE(platform_stat(directory.c_str(), &status));
    // The claimed size decides how the search starts, so each way of starting meets the failing
    // read: up to 2048 a single read, 2049 an unread tail, 2148 a tail that is read, and 5 * 2048
    // whole blocks alone. The first is the size the system itself reports for the directory.
    const int64_t sizes[] = {status.size, 0, 100, 2048, 2049, 2048 + 100, 5 * 2048};
    for (int64_t size : sizes) {
        SCOPED_TRACE("size " + std::to_string(size));
        ASSERT_NO_FATAL_FAILURE(open_path(directory, size));
        EXPECT_EQ(find_end_record(&in, nullptr), RESULT_ERROR);
        EXPECT_EQ(read_all(platform_err), not_found_message(directory));
        EXPECT_EQ(read_all(platform_out), "");
    }
}

} // namespace
