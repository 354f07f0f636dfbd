// Unit tests of the forward window and the name table behind -c: every
// view delivers the file's own bytes (across window ends, backwards, cut by
// the end of the file), a run over the file in order reads it once, a gap
// wider than the window is jumped, a large file is read view by view and
// never through its gaps (unless a test plans a failure of its reads or
// the size given is not the file's), a file cut short under the window
// delivers what is left, and the table finds a repeated name
// with the index of its first member, up to its fill limit.
#include "archive/forward_window.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "archive/name_table.h"
#include "platform/direct_read.h"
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
    std::string path() const { return dir + "/file.bin"; }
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

TEST_F(ForwardWindowTest, ALargeFileIsReadViewByViewAndNeverThroughItsGaps)
{
    const size_t size = DIRECT_READ_MINIMUM;
    ASSERT_NO_FATAL_FAILURE(open_file(size));
    ASSERT_TRUE(window.direct);
    struct Case {
        int64_t spacing; // between the views, each of 100 bytes
        long views;
        long reads;
    } cases[] = {
        // Members of 10,000 bytes: a short read for each header.
        {10000, 500, 500},
        // Members of 200 bytes: the first read (DIRECT_READ_LEAST bytes)
        // holds 3 headers, each later one (DIRECT_READ_RUN bytes) 41.
        {200, 4000, 1 + (4000 - 3 + 40) / 41},
    };
    int64_t at = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE("views " + std::to_string(c.spacing) + " bytes apart");
        // A jump first, so each case starts afresh.
        at += 1 << 20;
        long before = platform_system_reads;
        for (long view = 0; view < c.views; ++view, at += c.spacing)
            ASSERT_NO_FATAL_FAILURE(expect_view(at, 100, 100));
        EXPECT_EQ(platform_system_reads - before, c.reads);
    }
    // Views of every length and place, as in a small file.
    const int64_t W = FORWARD_WINDOW_SIZE;
    ASSERT_NO_FATAL_FAILURE(expect_view(W - 10, 30, 30));
    ASSERT_NO_FATAL_FAILURE(expect_view(W + 5, 65565, 65565));
    ASSERT_NO_FATAL_FAILURE(expect_view(2 * W, FORWARD_VIEW_LIMIT, FORWARD_VIEW_LIMIT));
    ASSERT_NO_FATAL_FAILURE(expect_view((int64_t)size - 10, 30, 10));
    ASSERT_NO_FATAL_FAILURE(expect_view((int64_t)size, 30, 0));
}

TEST_F(ForwardWindowTest, ALargeFileIsReadThroughWhereItsReadsAreNotOnlyItsOwn)
{
    const size_t size = DIRECT_READ_MINIMUM;
    struct Case {
        const char *what;
        int read_fails_at;
        int shrink_after_reads;
        int64_t size_given;
        size_t failed_view; // the view that delivers nothing, or 0
    } cases[] = {
        {"a failure planned", 1, 0, (int64_t)size, 1},
        {"a shrink planned", 0, 1000, (int64_t)size, 0},
        {"parts joined in front", 0, 0, (int64_t)size + 1000, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(open_file(size));
        platform_faults = PlatformFaults{};
        platform_faults.read_fails_at = c.read_fails_at;
        platform_faults.shrink_after_reads = c.shrink_after_reads;
        attach_window(&window, file, c.size_given, buffer.data());
        EXPECT_FALSE(window.direct);
        long before = platform_system_reads;
        // Three views 10,000 bytes apart, 1 MiB in.
        for (size_t view = 1; view <= 3; ++view) {
            int64_t at = (1 << 20) + (int64_t)(view - 1) * 10000;
            if (view == c.failed_view)
                ASSERT_NO_FATAL_FAILURE(expect_view(at, 100, 0));
            else
                ASSERT_NO_FATAL_FAILURE(expect_view(at, 100, 100));
        }
        // Read through: one window holds them all (a failed read makes no
        // system call).
        EXPECT_EQ(platform_system_reads - before, 1);
        platform_faults = PlatformFaults{};
        platform_close(file);
        file = nullptr;
    }
}

TEST_F(ForwardWindowTest, ALargeFileCutShortDeliversWhatIsLeft)
{
    const size_t size = DIRECT_READ_MINIMUM;
    ASSERT_NO_FATAL_FAILURE(open_file(size));
    ASSERT_TRUE(window.direct);
    ASSERT_NO_FATAL_FAILURE(expect_view(0, 30, 30));
    // Another process rewrites the file under the open window.
    const int64_t left = 5 << 20;
    std::filesystem::resize_file(path(), (uintmax_t)left);
    ASSERT_NO_FATAL_FAILURE(expect_view(left + 100, 30, 0));
    ASSERT_NO_FATAL_FAILURE(expect_view(left - 10, 30, 10));
    ASSERT_NO_FATAL_FAILURE(expect_view(1000, 30, 30));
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
        {"a.txt", 5, false, 0},
        {"b.txt", 5, false, 0},
        {"a.txt", 5, true, 0},
        {"a.txt\0x", 7, false, 0}, // a zero byte and more: another name
        {"a.txt\0x", 7, true, 3},
        {"", 0, false, 0},
        {"", 0, true, 5},
        {"A.TXT", 5, false, 0}, // compared exactly, case and all
        // Names of whole words and one byte more, zero bytes at the end.
        {"abcdefgh", 8, false, 0},
        {"abcdefgh\0", 9, false, 0},
        {"abcdefgi", 8, false, 0},
        {"abcdefgh", 8, true, 8},
        {"abcdefgh\0", 9, true, 9},
        {"a.txt\0", 6, false, 0}, // length and first byte must not cancel out b.txt's
        {"abcdefghijklmnopq", 17, false, 0},
        {"abcdefghijklmnopr", 17, false, 0},
        {"abcdefghijklmnopq", 17, true, 14},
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
