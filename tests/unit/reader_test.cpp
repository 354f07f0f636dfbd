// Unit tests of the block reader: sequential reads across blocks and up to
// the end of the file, and seeks inside and outside the block held, on real
// files written for each test.
#include "archive/reader.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "archive/result.h"
#include "archive/layout.h"
#include "cli/entry.h"
#include "platform/platform.h"
#include "test_support.h"

namespace
{

// A byte that depends on its position and on its block, so a byte taken
// from the wrong place or the wrong block shows.
uint8_t pattern_byte(size_t position)
{
    return (uint8_t)(position * 7u + (position >> 11) * 101u + 3u);
}

std::vector<uint8_t> pattern_file(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = pattern_byte(i);
    return bytes;
}

const char seek_before_start_message[] =
    "error:  attempt to seek before beginning of zipfile\n"
    "  (please check that you have transferred or created the zipfile in the\n"
    "  appropriate BINARY mode and that you have compiled arcsift properly)\n";

// The streams are captured once for each test, whatever it opens.
class ReaderTest : public ArchiveFileTest
{
  protected:
    ReaderTest() : ArchiveFileTest("arcsift-reader") {}

    std::vector<uint8_t> file_bytes(int64_t from, size_t count) const
    {
        return std::vector<uint8_t>(contents.begin() + from,
                                    contents.begin() + from + (int64_t)count);
    }

    // Places the reader on a position and checks that the byte under the
    // cursor is the file's.
    void hold(int64_t offset)
    {
        ASSERT_EQ(seek_archive(&in, offset), RESULT_OK) << "seek to " << offset;
        int64_t position = in.buffer_offset + in.cursor;
        ASSERT_EQ(position, offset + in.compensation);
        if (in.remaining > 0) {
            ASSERT_EQ(in.buffer[in.cursor], contents[(size_t)position]);
        }
    }
};

TEST_F(ReaderTest, CountOfZeroReturnsZeroWithoutTouchingTheFile)
{
    ASSERT_NO_FATAL_FAILURE(open_archive(pattern_file(3000)));
    uint8_t destination[4] = {0xEE, 0xEE, 0xEE, 0xEE};

    // Fresh from start-up, nothing loaded yet.
    forbid_file_access();
    EXPECT_EQ(read_bytes(&in, destination, 0), 0);
    expect_no_file_access();
    EXPECT_EQ(in.buffer_offset, 0);
    EXPECT_EQ(in.cursor, 0);
    EXPECT_EQ(in.remaining, 0);

    // With a block held (positions 2048 to 2999 of the file).
    ASSERT_NO_FATAL_FAILURE(hold(2100));
    forbid_file_access();
    EXPECT_EQ(read_bytes(&in, destination, 0), 0);
    expect_no_file_access();
    EXPECT_EQ(in.buffer_offset, 2048);
    EXPECT_EQ(in.cursor, 52);
    EXPECT_EQ(in.remaining, 900);
    for (uint8_t byte : destination)
        EXPECT_EQ(byte, 0xEE);
}

TEST_F(ReaderTest, ReadAcrossTheBlockEndDeliversBothBlocksInFileOrder)
{
    ASSERT_NO_FATAL_FAILURE(open_archive(pattern_file(3 * 2048 + 500)));
    ASSERT_NO_FATAL_FAILURE(hold(4088)); // 8 bytes before the end of block 1
    ASSERT_EQ(in.buffer_offset, 2048);
    ASSERT_EQ(in.remaining, 8);

    platform_faults.read_fails_at = 2; // one load allowed
    std::vector<uint8_t> destination(20);
    EXPECT_EQ(read_bytes(&in, destination.data(), 20), 20);
    EXPECT_EQ(platform_faults.read_fails_at, 1) << "exactly one load expected";
    EXPECT_EQ(destination, file_bytes(4088, 20));
    EXPECT_EQ(in.buffer_offset, 4096);
    EXPECT_EQ(in.cursor, 12);
    EXPECT_EQ(in.remaining, 2036);
}

TEST_F(ReaderTest, LongReadBegunWithTheBufferUsedUpLoadsThreeTimes)
{
    ASSERT_NO_FATAL_FAILURE(open_archive(pattern_file(6 * 2048)));
    ASSERT_NO_FATAL_FAILURE(hold(4095));
    uint8_t last = 0;
    ASSERT_EQ(read_bytes(&in, &last, 1), 1);
    ASSERT_EQ(in.remaining, 0);
    ASSERT_EQ(in.buffer_offset, 2048);

    platform_faults.read_fails_at = 4; // three loads allowed
    const uint32_t count = 2 * 2048 + 904;
    std::vector<uint8_t> destination(count);
    EXPECT_EQ(read_bytes(&in, destination.data(), count), (int)count);
    EXPECT_EQ(platform_faults.read_fails_at, 1) << "exactly three loads expected";
    EXPECT_EQ(destination, file_bytes(4096, count));
    EXPECT_EQ(in.buffer_offset, 8192);
    EXPECT_EQ(in.cursor, 904);
    EXPECT_EQ(in.remaining, 2048 - 904);
}

struct ShortReadCase {
    size_t file_size;
    int64_t start;
    uint32_t asked;
    int delivered;
};
static const ShortReadCase short_read_cases[] = {
    {2048 + 10, 2048, 42, 10},      // the ten bytes of the last block
    {2 * 2048 + 4, 4090, 42, 10},   // six in the block held, four in the last
    {2 * 2048 + 4, 4096 + 3, 1, 1}, // the very last byte
};

TEST_F(ReaderTest, ReadAtTheEndOfTheFileDeliversWhatIsLeft)
{
    for (const ShortReadCase &c : short_read_cases) {
        SCOPED_TRACE("file " + std::to_string(c.file_size) + " from " + std::to_string(c.start));
        ASSERT_NO_FATAL_FAILURE(open_archive(pattern_file(c.file_size)));
        ASSERT_NO_FATAL_FAILURE(hold(c.start));
        std::vector<uint8_t> destination(c.asked, 0xEE);
        EXPECT_EQ(read_bytes(&in, destination.data(), c.asked), c.delivered);
        EXPECT_EQ(std::vector<uint8_t>(destination.begin(), destination.begin() + c.delivered),
                  file_bytes(c.start, (size_t)c.delivered));
        EXPECT_EQ(in.buffer_offset + in.cursor, (int64_t)c.file_size);
        EXPECT_EQ(in.remaining, 0);
        uint8_t more = 0xEE;
        EXPECT_EQ(read_bytes(&in, &more, 1), 0) << "nothing is left behind the end";
        EXPECT_EQ(more, 0xEE);
    }
}

struct InBlockSeekCase {
    size_t file_size;
    int64_t held_at; // places the reader in the block first
    int64_t compensation;
    int64_t offset;
    int32_t cursor;
    int32_t remaining;
};
static const InBlockSeekCase in_block_seek_cases[] = {
    {6144, 3048, 0, 2058, 10, 2038},    // backward
    {6144, 3048, 0, 4095, 2047, 1},     // forward, to the block's last byte
    {6144, 3048, 0, 2048, 0, 2048},     // to the block's first byte
    {6144, 3048, 100, 2448, 500, 1548}, // the compensation is added
    {6144, 3048, -48, 2096, 0, 2048},
    {5000, 4500, 0, 4100, 4, 900}, // the last block holds only 904 bytes
    {5000, 4500, 0, 4999, 903, 1},
};

TEST_F(ReaderTest, SeekInsideTheBlockHeldDoesNoFileAccess)
{
    for (const InBlockSeekCase &c : in_block_seek_cases) {
        SCOPED_TRACE("file " + std::to_string(c.file_size) + " seek " + std::to_string(c.offset) +
                     " compensation " + std::to_string(c.compensation));
        ASSERT_NO_FATAL_FAILURE(open_archive(pattern_file(c.file_size)));
        ASSERT_NO_FATAL_FAILURE(hold(c.held_at));
        uint8_t skipped[16];
        ASSERT_EQ(read_bytes(&in, skipped, sizeof skipped), (int)sizeof skipped);
        int64_t block = in.buffer_offset;
        in.compensation = c.compensation;

        forbid_file_access();
        EXPECT_EQ(seek_archive(&in, c.offset), RESULT_OK);
        EXPECT_EQ(in.buffer_offset, block);
        EXPECT_EQ(in.cursor, c.cursor);
        EXPECT_EQ(in.remaining, c.remaining);
        // What is handed out next comes from the block held, at the new place.
        uint32_t count = c.remaining < 8 ? (uint32_t)c.remaining : 8u;
        std::vector<uint8_t> destination(count);
        EXPECT_EQ(read_bytes(&in, destination.data(), count), (int)count);
        expect_no_file_access();
        EXPECT_EQ(destination, file_bytes(c.offset + c.compensation, count));
    }
}

struct OtherBlockSeekCase {
    int64_t compensation;
    int64_t offset; // offset + compensation is always 4100
};
static const OtherBlockSeekCase other_block_seek_cases[] = {
    {0, 4100},
    {-100, 4200},
    {96, 4004},
};

TEST_F(ReaderTest, SeekOutsideTheBlockHeldLoadsTheTargetBlock)
{
    for (const OtherBlockSeekCase &c : other_block_seek_cases) {
        SCOPED_TRACE("compensation " + std::to_string(c.compensation));
        ASSERT_NO_FATAL_FAILURE(open_archive(pattern_file(3 * 2048)));
        ASSERT_NO_FATAL_FAILURE(hold(2100)); // block 1 is held
        in.compensation = c.compensation;

        platform_faults.read_fails_at = 2; // one load allowed
        EXPECT_EQ(seek_archive(&in, c.offset), RESULT_OK);
        EXPECT_EQ(platform_faults.read_fails_at, 1);
        platform_faults = PlatformFaults{};
        EXPECT_EQ(in.buffer_offset, 4096);
        EXPECT_EQ(in.cursor, 4);
        EXPECT_EQ(in.remaining, 2044);
        std::vector<uint8_t> destination(8);
        EXPECT_EQ(read_bytes(&in, destination.data(), 8), 8);
        EXPECT_EQ(destination, file_bytes(4100, 8));
    }
}

struct BeforeStartCase {
    int64_t offset;
    int64_t compensation;
};
static const BeforeStartCase before_start_cases[] = {
    {-1, 0}, {0, -1}, {99, -100}, {2047, -4096}, {INT32_MAX, 1}, // the 32-bit sum wraps below zero
};

TEST_F(ReaderTest, SeekBeforeTheStartOfTheFileIsRefusedWithTheMessage)
{
    for (const BeforeStartCase &c : before_start_cases) {
        SCOPED_TRACE("offset " + std::to_string(c.offset) + " compensation " +
                     std::to_string(c.compensation));
        ASSERT_NO_FATAL_FAILURE(open_archive(pattern_file(3 * 2048)));
        ASSERT_NO_FATAL_FAILURE(hold(2100));
        uint8_t skipped[10];
        ASSERT_EQ(read_bytes(&in, skipped, sizeof skipped), 10);
        in.compensation = c.compensation;
        ArchiveInput before = in;
        rewind(captured->err());
        ASSERT_EQ(ftruncate(fileno(captured->err()), 0), 0);

        forbid_file_access();
        EXPECT_EQ(seek_archive(&in, c.offset), 3);
        expect_no_file_access();
        EXPECT_EQ(captured->err_text(), seek_before_start_message);
        EXPECT_EQ(in.buffer_offset, before.buffer_offset);
        EXPECT_EQ(in.cursor, before.cursor);
        EXPECT_EQ(in.remaining, before.remaining);
        EXPECT_EQ(in.compensation, before.compensation);
    }
    EXPECT_EQ(captured->out_text(), "");
}

struct PastEndSeekCase {
    size_t file_size;
    int64_t held_at;
    int64_t offset;
};
static const PastEndSeekCase past_end_seek_cases[] = {
    {2048, 100, 2048}, // the block that starts exactly at the end
    {2048, 100, 3000}, {2048 + 100, 100, 4096}, {2048 + 100, 2100, 100000}, {4096, 2100, 4096},
};

TEST_F(ReaderTest, SeekToABlockAtOrBeyondTheEndReturnsReadFailed)
{
    for (const PastEndSeekCase &c : past_end_seek_cases) {
        SCOPED_TRACE("file " + std::to_string(c.file_size) + " seek " + std::to_string(c.offset));
        ASSERT_NO_FATAL_FAILURE(open_archive(pattern_file(c.file_size)));
        ASSERT_NO_FATAL_FAILURE(hold(c.held_at));
        EXPECT_EQ(seek_archive(&in, c.offset), 51);
    }
    // Nothing readable there is not worth a message of its own.
    EXPECT_EQ(captured->err_text(), "");
}

// The last block of a 2148-byte file holds 100 bytes; a seek beyond them but
// inside the block must leave nothing to read, never the bytes of whatever
// block was held before.
TEST_F(ReaderTest, SeekBeyondTheBytesOfThePartialLastBlockLeavesNothingToRead)
{
    const int64_t targets[] = {2148, 2149, 2548, 4095};
    for (int64_t target : targets) {
        SCOPED_TRACE("seek " + std::to_string(target));
        ASSERT_NO_FATAL_FAILURE(open_archive(pattern_file(2048 + 100)));
        ASSERT_NO_FATAL_FAILURE(hold(0)); // block 0 is full of other bytes
        EXPECT_EQ(seek_archive(&in, target), RESULT_OK);
        EXPECT_EQ(in.buffer_offset, 2048);
        EXPECT_EQ(in.cursor, (int32_t)(target - 2048));
        EXPECT_EQ(in.remaining, 0);
        uint8_t destination[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        EXPECT_EQ(read_bytes(&in, destination, 4), 0);
        for (uint8_t byte : destination)
            EXPECT_EQ(byte, 0xEE) << "stale bytes were handed out";

        // Back inside the loaded part of that block: only loaded bytes come out.
        forbid_file_access();
        EXPECT_EQ(seek_archive(&in, 2048 + 90), RESULT_OK);
        expect_no_file_access();
        EXPECT_EQ(in.buffer_offset, 2048);
        EXPECT_EQ(in.cursor, 90);
        EXPECT_EQ(in.remaining, 10);
        std::vector<uint8_t> tail(42, 0xEE);
        EXPECT_EQ(read_bytes(&in, tail.data(), 42), 10);
        EXPECT_EQ(std::vector<uint8_t>(tail.begin(), tail.begin() + 10), file_bytes(2138, 10));
        EXPECT_EQ(tail[10], 0xEE);
    }

    // The same inside the partial block already held, without a load.
    ASSERT_NO_FATAL_FAILURE(open_archive(pattern_file(2048 + 100)));
    ASSERT_NO_FATAL_FAILURE(hold(2058));
    forbid_file_access();
    EXPECT_EQ(seek_archive(&in, 2548), RESULT_OK);
    expect_no_file_access();
    EXPECT_EQ(in.remaining, 0);
    uint8_t destination = 0xEE;
    EXPECT_EQ(read_bytes(&in, &destination, 1), 0);
    EXPECT_EQ(destination, 0xEE);
}

} // namespace
