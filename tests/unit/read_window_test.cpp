// Unit tests of the read window under platform_read_at: every order of
// block reads delivers the file's own bytes, a scan in either direction
// costs one system call per window of 32 KiB, and the window never hands out bytes of
// another file, bytes a planned shrink has cut, or an old end of a file
// that has grown. A device is read block by block, as before.
#include "platform/platform.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "archive/end_locator.h"
#include "archive/reader.h"
#include "archive/result.h"
#include "test_support.h"

namespace
{

const int64_t WINDOW = PLATFORM_READ_WINDOW;

// Differs from one position to the next, from one 2048-byte block to the
// next and from one window to the next, so a byte from the wrong place shows.
std::vector<uint8_t> pattern_file(size_t size, unsigned seed = 0)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = (uint8_t)(i * 7u + (i >> 11) * 101u + (i >> 16) * 31u + seed);
    return bytes;
}

struct Request {
    int64_t position;
    size_t count;
};

class ReadWindowTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(make_temp_directory("arcsift-window", &dir));
        path = dir + "/file.bin";
        platform_faults = PlatformFaults{};
    }
    void TearDown() override
    {
        if (file != nullptr)
            platform_close(file);
        platform_faults = PlatformFaults{};
        std::filesystem::remove_all(dir);
    }

    void open_file(const std::vector<uint8_t> &bytes)
    {
        if (file != nullptr)
            platform_close(file);
        file = nullptr;
        contents = bytes;
        ASSERT_NO_FATAL_FAILURE(write_file(path, bytes));
        file = platform_open(path.c_str());
        ASSERT_NE(file, nullptr);
    }

    // Reads as the reader does and checks what comes back against the file
    // as it is on disk (what a read of it by itself would deliver).
    void expect_file_bytes(const Request &r)
    {
        SCOPED_TRACE("read of " + std::to_string(r.count) + " at " + std::to_string(r.position));
        std::vector<uint8_t> got(r.count, 0xEE);
        size_t delivered = platform_read_at(file, r.position, got.data(), r.count);
        int64_t size = (int64_t)contents.size();
        size_t expected = r.position >= size ? 0 : std::min<size_t>(r.count, size - r.position);
        ASSERT_EQ(delivered, expected);
        got.resize(delivered);
        EXPECT_EQ(got, std::vector<uint8_t>(contents.begin() + r.position,
                                            contents.begin() + r.position + (int64_t)delivered));
    }

    std::string dir;
    std::string path;
    std::vector<uint8_t> contents;
    FILE *file = nullptr;
};

// Five whole windows and 3000 bytes: the last window is cut by the end of
// the file, which its load confirms with a second call that reads nothing.
const size_t FILE_SIZE = 5 * WINDOW + 3000;

std::vector<Request> backward_search(size_t size)
{
    int64_t tail = (int64_t)(size % 2048);
    std::vector<Request> order = {{(int64_t)size - tail, (size_t)tail}};
    for (int64_t block = (int64_t)size - tail - 2048; block >= 0; block -= 2048)
        order.push_back({block, 2048});
    return order;
}

// Up to the block behind the last, which the reader asks for too.
std::vector<Request> forward_walk(size_t size)
{
    std::vector<Request> order;
    for (int64_t block = 0; block < (int64_t)size + 2048; block += 2048)
        order.push_back({block, 2048});
    return order;
}

struct OrderCase {
    const char *what;
    std::vector<Request> order;
    long system_reads;
};

TEST_F(ReadWindowTest, EveryOrderDeliversTheFileInOneCallPerWindow)
{
    const OrderCase cases[] = {
        {"backward, as the search reads: 2 calls for the last window, 1 for each other",
         backward_search(FILE_SIZE), 2 + 5},
        // The last block is cut short, and the one behind it holds nothing:
        // each asks the file afresh whether it has grown.
        {"forward, as the walk reads", forward_walk(FILE_SIZE), 5 + 2 + 1 + 1},
        {"back and forth inside one window: one load",
         {{4096, 2048}, {2048, 2048}, {6144, 2048}, {0, 2048}, {4096, 22}, {4100, 3}},
         1},
        {"a block that reaches past its window is read by itself, the window kept",
         {{WINDOW - 2048, 2048}, {WINDOW - 100, 2048}, {WINDOW - 4096, 2048}},
         1 + 1},
        {"more than a window at once is read by itself", {{100, 70000}, {0, 2048}}, 1 + 1},
        {"jumps between windows load each one they land in",
         {{3 * WINDOW, 2048}, {0, 2048}, {3 * WINDOW + 2048, 2048}, {2048, 2048}},
         4},
        {"past the end: nothing, once the window's load has seen the end",
         {{(int64_t)FILE_SIZE + 5000, 2048}},
         2},
        {"nothing asked: no call", {{100, 0}, {(int64_t)FILE_SIZE, 0}}, 0},
    };
    for (const OrderCase &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(open_file(pattern_file(FILE_SIZE)));
        platform_system_reads = 0;
        for (const Request &r : c.order)
            ASSERT_NO_FATAL_FAILURE(expect_file_bytes(r));
        EXPECT_EQ(platform_system_reads, c.system_reads);
    }
}

// The planned faults count calls of platform_read_at, served from the
// window or not: the failing call delivers nothing, the next one is served.
TEST_F(ReadWindowTest, PlannedFaultsCountCallsNotSystemReads)
{
    ASSERT_NO_FATAL_FAILURE(open_file(pattern_file(FILE_SIZE)));
    ASSERT_NO_FATAL_FAILURE(expect_file_bytes({4096, 2048})); // loads the window
    platform_faults.read_fails_at = 2;
    ASSERT_NO_FATAL_FAILURE(expect_file_bytes({2048, 2048}));
    uint8_t block[2048];
    EXPECT_EQ(platform_read_at(file, 0, block, sizeof block), 0u);
    EXPECT_EQ(platform_faults.read_fails_at, 0);
    ASSERT_NO_FATAL_FAILURE(expect_file_bytes({0, 2048}));

    // The shrink clamps what the window holds as it clamps a fresh read.
    platform_faults.shrink_after_reads = 2;
    platform_faults.shrink_to_size = 3000;
    ASSERT_NO_FATAL_FAILURE(expect_file_bytes({2048, 2048}));
    ASSERT_NO_FATAL_FAILURE(expect_file_bytes({0, 2048})); // the shrink follows this one
    contents.resize(3000);
    platform_system_reads = 0;
    ASSERT_NO_FATAL_FAILURE(expect_file_bytes({2048, 2048}));
    ASSERT_NO_FATAL_FAILURE(expect_file_bytes({4096, 2048}));
    ASSERT_NO_FATAL_FAILURE(expect_file_bytes({0, 2048}));
    EXPECT_EQ(platform_system_reads, 0) << "all served from the window";
}

// Bytes written behind the end the window saw are delivered, as a read of
// the block by itself would deliver them.
TEST_F(ReadWindowTest, AFileThatGrowsShowsItsNewBytes)
{
    ASSERT_NO_FATAL_FAILURE(open_file(pattern_file(3000)));
    ASSERT_NO_FATAL_FAILURE(expect_file_bytes({2048, 2048})); // the window holds 3000 bytes
    std::vector<uint8_t> grown = pattern_file(WINDOW + 5000, 1);
    std::copy(contents.begin(), contents.end(), grown.begin());
    {
        std::ofstream append(path, std::ios::binary | std::ios::app);
        append.write((const char *)grown.data() + 3000, (std::streamsize)(grown.size() - 3000));
        ASSERT_TRUE(append.good());
    }
    contents = grown;
    ASSERT_NO_FATAL_FAILURE(expect_file_bytes({2048, 2048}));
    ASSERT_NO_FATAL_FAILURE(expect_file_bytes({4096, 2048}));
    ASSERT_NO_FATAL_FAILURE(expect_file_bytes({WINDOW - 1000, 2048}));
    ASSERT_NO_FATAL_FAILURE(expect_file_bytes({WINDOW + 4096, 2048}));
}

// What one open file left in the window is never delivered for another,
// nor for the same path opened again after it was rewritten.
TEST_F(ReadWindowTest, OpeningAFileForgetsTheWindow)
{
    ASSERT_NO_FATAL_FAILURE(open_file(pattern_file(FILE_SIZE)));
    ASSERT_NO_FATAL_FAILURE(expect_file_bytes({2048, 2048}));
    ASSERT_NO_FATAL_FAILURE(open_file(pattern_file(FILE_SIZE, 77))); // closes, rewrites, opens
    ASSERT_NO_FATAL_FAILURE(expect_file_bytes({2048, 2048}));

    // Two open at once: the first is then read by itself.
    std::string other_path = dir + "/other.bin";
    std::vector<uint8_t> other = pattern_file(4096, 200);
    ASSERT_NO_FATAL_FAILURE(write_file(other_path, other));
    FILE *second = platform_open(other_path.c_str());
    ASSERT_NE(second, nullptr);
    std::vector<uint8_t> got(2048);
    platform_system_reads = 0;
    ASSERT_EQ(platform_read_at(second, 2048, got.data(), 2048), 2048u);
    EXPECT_EQ(got, std::vector<uint8_t>(other.begin() + 2048, other.end()));
    ASSERT_NO_FATAL_FAILURE(expect_file_bytes({2048, 2048}));
    ASSERT_NO_FATAL_FAILURE(expect_file_bytes({0, 2048}));
    EXPECT_EQ(platform_system_reads, 2 + 1 + 1);
    platform_close(second);
}

// A device has no windows: each block read is one system call of its own.
TEST_F(ReadWindowTest, ADeviceIsReadBlockByBlock)
{
    FILE *zero = platform_open("/dev/zero");
    ASSERT_NE(zero, nullptr);
    platform_system_reads = 0;
    std::vector<uint8_t> block(2048, 0xEE);
    for (int64_t position = 8 * 2048; position >= 0; position -= 2048) {
        ASSERT_EQ(platform_read_at(zero, position, block.data(), block.size()), block.size());
        EXPECT_EQ(block, std::vector<uint8_t>(2048, 0));
        block.assign(2048, 0xEE);
    }
    EXPECT_EQ(platform_system_reads, 9);
    platform_close(zero);
}

// The whole backward search of a file with no end record: the reader sees
// its 2048-byte blocks, the file one call per window.
class SearchWindowTest : public ArchiveFileTest
{
  protected:
    SearchWindowTest() : ArchiveFileTest("arcsift-search-window") {}
};

TEST_F(SearchWindowTest, ASearchToTheFirstByteTakesOneCallPerWindow)
{
    std::vector<uint8_t> bytes(16 * WINDOW + 100, 'z');
    ASSERT_NO_FATAL_FAILURE(open_archive(bytes));
    platform_system_reads = 0;
    const int blocks = (int)(16 * WINDOW / 2048);
    platform_faults.read_fails_at = 1 + blocks + 2; // the tail and every block are read
    EXPECT_EQ(find_end_record(&in, nullptr), RESULT_ERROR);
    EXPECT_EQ(platform_faults.read_fails_at, 2);
    platform_faults = PlatformFaults{};
    EXPECT_EQ(platform_system_reads, 2 + 16);
    EXPECT_EQ(in.buffer_offset, 0);
}

} // namespace
