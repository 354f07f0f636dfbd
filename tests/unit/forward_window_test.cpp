// Unit tests of the forward window and the name table behind -c: every
// view delivers the file's own bytes (across window ends, backwards, cut by
// the end of the file), a run over the file in order reads it once, a gap
// wider than the window is jumped, and the table finds a repeated name
// with the index of its first member, up to its fill limit.
#include "archive/forward_window.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "archive/name_table.h"
#include "platform/platform.h"
#include "test_support.h"

namespace
{

std::vector<uint8_t> pattern_file(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = (uint8_t)(i * 13u + (i >> 10) * 7u + (i >> 17) * 3u);
    return bytes;
}

class ForwardWindowTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(make_temp_directory("arcsift-forward", &dir));
        platform_faults = PlatformFaults{};
        buffer.resize(FORWARD_WINDOW_SIZE);
    }
    void TearDown() override
    {
        if (file != nullptr)
            platform_close(file);
        std::filesystem::remove_all(dir);
    }
    void open_file(size_t size)
    {
        contents = pattern_file(size);
        std::string path = dir + "/file.bin";
        ASSERT_NO_FATAL_FAILURE(write_file(path, contents));
        file = platform_open(path.c_str());
        ASSERT_NE(file, nullptr);
        attach_window(&window, file, (int64_t)size, buffer.data());
    }
    // Views count bytes at position and checks them against the file.
    void expect_view(int64_t position, size_t count, size_t expected_available)
    {
        SCOPED_TRACE("view of " + std::to_string(count) + " at " + std::to_string(position));
        size_t available = 99;
        const uint8_t *bytes = view_bytes(&window, position, count, &available);
        ASSERT_EQ(available, expected_available);
        if (expected_available == 0) {
            // Outside the file, or a failed read, there are no bytes at all.
            if (position < 0 || position >= (int64_t)contents.size() || count > 0) {
                EXPECT_EQ(bytes, nullptr);
            }
            return;
        }
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + available),
                  std::vector<uint8_t>(contents.begin() + position,
                                       contents.begin() + position + (int64_t)available));
    }

    std::string dir;
    std::vector<uint8_t> contents;
    std::vector<uint8_t> buffer;
    ForwardWindow window = {};
    FILE *file = nullptr;
};

TEST_F(ForwardWindowTest, DeliversTheFilesBytesWhereverTheViewLies)
{
    const int64_t W = FORWARD_WINDOW_SIZE;
    ASSERT_NO_FATAL_FAILURE(open_file(5 * (size_t)W + 1000));
    struct Case {
        int64_t position;
        size_t count;
        size_t available;
    } cases[] = {
        {0, 30, 30},
        {W - 10, 30, 30},      // across the window's end
        {W + 5, 65565, 65565}, // a header's fixed part and longest name
        {100, 30, 30},         // back to the start
        {3 * W, 0, 0},         // nothing asked: nothing delivered
        {5 * W + 990, 30, 10}, // cut by the end of the file
        {5 * W + 1000, 30, 0}, // at the end
        {-1, 30, 0},           // before the start
        {2 * W, FORWARD_VIEW_LIMIT, FORWARD_VIEW_LIMIT},
    };
    for (const Case &c : cases)
        expect_view(c.position, c.count, c.available);
}

TEST_F(ForwardWindowTest, ARunInFileOrderReadsTheFileOnce)
{
    const size_t size = 10 * (size_t)FORWARD_WINDOW_SIZE;
    ASSERT_NO_FATAL_FAILURE(open_file(size));
    long before = platform_system_reads;
    // A header every 10,000 bytes, some straddling a window's end.
    for (int64_t at = 0; at + 100 <= (int64_t)size; at += 10000)
        ASSERT_NO_FATAL_FAILURE(expect_view(at, 100, 100));
    // Ten windows, and a few loaded again at a header that straddles the
    // end of the one before.
    long reads = platform_system_reads - before;
    EXPECT_GE(reads, 10);
    EXPECT_LE(reads, 20);
}

TEST_F(ForwardWindowTest, AGapWiderThanTheWindowIsJumped)
{
    const int64_t W = FORWARD_WINDOW_SIZE;
    ASSERT_NO_FATAL_FAILURE(open_file(16 * (size_t)W));
    long before = platform_system_reads;
    ASSERT_NO_FATAL_FAILURE(expect_view(0, 30, 30));
    ASSERT_NO_FATAL_FAILURE(expect_view(10 * W + 7, 30, 30));
    ASSERT_NO_FATAL_FAILURE(expect_view(10 * W + 5000, 30, 30));
    EXPECT_EQ(platform_system_reads - before, 2); // the bytes between are never read
}

TEST_F(ForwardWindowTest, AReadThatFailsDeliversNothing)
{
    ASSERT_NO_FATAL_FAILURE(open_file(1000));
    platform_faults.read_fails_at = 1;
    ASSERT_NO_FATAL_FAILURE(expect_view(0, 30, 0));
    ASSERT_NO_FATAL_FAILURE(expect_view(0, 30, 30)); // the next read is served again
}

TEST(NameTable, FindsARepeatedNameWithItsFirstMember)
{
    void *memory = malloc(NAME_TABLE_BYTES);
    ASSERT_NE(memory, nullptr);
    NameTable table;
    attach_name_table(&table, memory);
    struct Case {
        const char *name;
        size_t length;
        bool seen;
        uint64_t earlier;
    } cases[] = {
        {"a.txt", 5, false, 0},   {"b.txt", 5, false, 0},
        {"a.txt", 5, true, 0},    {"a.txt\0x", 7, false, 0}, // a zero byte and more: another name
        {"a.txt\0x", 7, true, 3}, {"", 0, false, 0},
        {"", 0, true, 5},         {"A.TXT", 5, false, 0}, // compared exactly, case and all
    };
    uint64_t index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name, c.length) + " as member " + std::to_string(index));
        uint64_t earlier = 99;
        EXPECT_EQ(note_name(&table, (const uint8_t *)c.name, c.length, index, &earlier), c.seen);
        if (c.seen) {
            EXPECT_EQ(earlier, c.earlier);
        }
        ++index;
    }
    free(memory);
}

TEST(NameTable, StopsEnteringNamesAtItsLimit)
{
    void *memory = malloc(NAME_TABLE_BYTES);
    ASSERT_NE(memory, nullptr);
    NameTable table;
    attach_name_table(&table, memory);
    uint64_t earlier = 0;
    std::string name;
    for (uint64_t i = 0; i < NAME_TABLE_LIMIT + 10; ++i) {
        name = "member-" + std::to_string(i);
        ASSERT_FALSE(note_name(&table, (const uint8_t *)name.data(), name.size(), i, &earlier))
            << name;
    }
    EXPECT_EQ(table.used, (size_t)NAME_TABLE_LIMIT);
    name = "member-0"; // entered: still found
    EXPECT_TRUE(note_name(&table, (const uint8_t *)name.data(), name.size(), 1, &earlier));
    EXPECT_EQ(earlier, 0u);
    name = "member-" + std::to_string(NAME_TABLE_LIMIT + 5); // came too late to be entered
    EXPECT_FALSE(note_name(&table, (const uint8_t *)name.data(), name.size(), 2, &earlier));
    free(memory);
}

} // namespace
