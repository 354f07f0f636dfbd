// An archive on standard input from a pipe: copied to an unlinked file in
// $TMPDIR and listed from there, nothing left behind; a temporary file that
// cannot be made, or a write of the copy that fails (a full disk), ends the
// run with exit 9 and the reason.
#include "cli/entry.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "archive/result.h"
#include "platform/platform.h"
#include "test_support.h"

namespace
{

// Each test runs the whole program in-process with three things swapped: TMPDIR names a fresh
// directory, descriptor 0 is a pipe, and platform_faults plans the failure of a case. SetUp saves
// the real standard input and TMPDIR and TearDown puts them back, so later tests in the same
// process are unaffected. The private directory also lets a test prove that nothing was left
// behind, by checking that it is empty.
class PipeInputTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        reset_run_state();
        ASSERT_NO_FATAL_FAILURE(make_temp_directory("arcsift-pipe", &dir));
        // The text is copied into a string because the setenv below may invalidate the pointer
        // getenv returned.
        const char *old = getenv("TMPDIR");
        had_tmpdir = old != nullptr;
        if (had_tmpdir)
            saved_tmpdir = old;
        setenv("TMPDIR", dir.c_str(), 1);
        saved_stdin = dup(STDIN_FILENO);
        ASSERT_GE(saved_stdin, 0);
    }
    void TearDown() override
    {
        // Putting the saved descriptor back on 0 also closes the last test pipe, whose only
        // remaining reading end was descriptor 0.
        dup2(saved_stdin, STDIN_FILENO);
        close(saved_stdin);
        if (had_tmpdir)
            setenv("TMPDIR", saved_tmpdir.c_str(), 1);
        else
            unsetenv("TMPDIR");
        std::filesystem::remove_all(dir);
        reset_run_state();
    }

    // Standard input becomes a pipe holding bytes, its writing end closed.
    void feed_standard_input(const std::vector<uint8_t> &bytes)
    {
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        // The write below runs before anything reads, in the same thread, so more bytes than the
        // pipe can hold would block the test forever.
        ASSERT_LT(bytes.size(), 65536u); // what a pipe holds without a reader
        ASSERT_EQ(write(ends[1], bytes.data(), bytes.size()), (ssize_t)bytes.size());
        // The program sees the end of its input only when no writing end is open; left open, this
        // one would keep its read waiting.
        close(ends[1]);
        // This also drops the pipe of the previous case, so bytes that case left unread cannot
        // reach the next one.
        ASSERT_GE(dup2(ends[0], STDIN_FILENO), 0);
        close(ends[0]);
    }

    std::string dir;
    std::string saved_tmpdir;
    // Tells an unset TMPDIR from an empty one, so that TearDown removes the variable or restores
    // its value accordingly.
    bool had_tmpdir = false;
    int saved_stdin = -1;
};

std::vector<uint8_t> two_member_archive()
{
    std::vector<ArchiveMember> members(2);
    members[0].name = "first.txt";
    members[1].name = "second.txt";
    return central_directory_archive(members);
}

struct CopyCase {
    const char *what;
    PlatformFaults faults;
    int exit_code;
    const char *out;
    const char *reason; // nullptr: nothing on standard error
};

// Both arguments count calls from 1, and 0 plans no failure: faults_with(0, 2) lets the first
// write of the copy through and fails the second. The other planned faults stay zero.
PlatformFaults faults_with(int temporary_fails_at, int copy_write_fails_at)
{
    PlatformFaults faults{};
    faults.temporary_fails_at = temporary_fails_at;
    faults.copy_write_fails_at = copy_write_fails_at;
    return faults;
}

const CopyCase copy_cases[] = {
    {"copied", faults_with(0, 0), RESULT_OK, "first.txt\nsecond.txt\n", nullptr},
    {"no temporary file", faults_with(1, 0), RESULT_NOT_FOUND, "", "Permission denied"},
    {"the copy's first write fails", faults_with(0, 1), RESULT_NOT_FOUND, "",
     "No space left on device"},
    {"a later write fails", faults_with(0, 2), RESULT_NOT_FOUND, "", "No space left on device"},
};

TEST_F(PipeInputTest, CopiesOrSaysWhyItCouldNot)
{
    for (const CopyCase &c : copy_cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(feed_standard_input(two_member_archive()));
        CapturedStreams streams;
        platform_faults = c.faults;
        Arguments arguments({"-1", "-"});
        int rc = arcsift_main(arguments.count(), arguments.vector());
        // Cleared before the checks, so a planned failure the run did not reach cannot strike
        // later file access.
        platform_faults = PlatformFaults{};
        EXPECT_EQ(rc, c.exit_code);
        EXPECT_EQ(streams.out_text(), c.out);
        // Stays empty when no reason is given, which makes the check below demand a silent
        // standard error.
        std::string expected_err;
        if (c.reason != nullptr)
            expected_err =
                "error:  zipfile [ - ] is not a regular file and could not be copied to " + dir +
                ": " + c.reason + "\n";
        EXPECT_EQ(streams.err_text(), expected_err);
        // The copy has no name from the start, or lost it at once.
        EXPECT_TRUE(std::filesystem::is_empty(dir));
    }
}

// Two stored members, "one.txt" holding "abc" and "two.txt" holding
// "defgh", each behind its local header, then their central headers and
// the end record: local headers at 0 and 40, the directory at 82.
std::vector<uint8_t> local_member_archive()
{
    std::vector<uint8_t> out;
    // Appends the low bytes of value, least significant first, as the ZIP format stores numbers:
    // put(82, 4) gives 82, 0, 0, 0.
    auto put = [&out](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back((uint8_t)(value >> (8 * i)));
    };
    const char *names[] = {"one.txt", "two.txt"};
    const char *data[] = {"abc", "defgh"};
    uint32_t offsets[2];
    for (int i = 0; i < 2; ++i) {
        offsets[i] = (uint32_t)out.size();
        uint32_t size = (uint32_t)strlen(data[i]);
        // Signature to date, 14 bytes; the puts below complete the 30-byte header. With a 7-byte
        // name and 3 data bytes, the first member ends at 40, the second at 40 + 30 + 7 + 5 = 82.
        out.insert(out.end(), {'P', 'K', 3, 4, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        // Zero is not the checksum of the data, so these cases hold only while listing does not
        // verify it.
        put(0, 4); // crc
        put(size, 4);
        put(size, 4);
        put(7, 2); // name length
        put(0, 2);
        out.insert(out.end(), names[i], names[i] + 7);
        out.insert(out.end(), data[i], data[i] + size);
    }
    uint32_t directory = (uint32_t)out.size();
    for (int i = 0; i < 2; ++i) {
        uint32_t size = (uint32_t)strlen(data[i]);
        out.insert(out.end(), {'P', 'K', 1, 2, 20, 3, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        put(0, 4);
        put(size, 4);
        put(size, 4);
        put(7, 2);
        put(0, 4); // extra and comment lengths
        put(0, 4); // disk, internal attributes
        put(0x81A40000u, 4);
        // Must match where the local header was really written, hence the offsets recorded in the
        // first loop.
        put(offsets[i], 4);
        out.insert(out.end(), names[i], names[i] + 7);
    }
    // Taken before the end record is appended, so it covers the central headers alone: 2 * (46 +
    // 7) = 106 bytes.
    uint32_t directory_size = (uint32_t)out.size() - directory;
    out.insert(out.end(), {'P', 'K', 5, 6, 0, 0, 0, 0, 2, 0, 2, 0});
    put(directory_size, 4);
    put(directory, 4);
    put(0, 2);
    return out;
}

// Takes its own copy, so the archive passed in is not changed. In the archive above, a cut at 80
// leaves 3 of the 5 bytes of "defgh", which start at 77; a cut at 34 leaves the 30-byte header and
// "one." of the first name.
std::vector<uint8_t> cut_to(std::vector<uint8_t> bytes, size_t size)
{
    bytes.resize(size);
    return bytes;
}

struct RecoverCase {
    const char *what;
    PlatformFaults faults;
    std::vector<uint8_t> bytes;
    int exit_code;
    const char *out;
    const char *err; // the text behind the temporary directory in the copy's message, or all
    // Chooses how err is read: true wraps it in the message that names the temporary directory,
    // known only at run time; false compares it as it stands.
    bool copy_failed;
};

const char local_listing[] =
    "\nwarning:  members listed from their local headers, not from a central directory\n";

// With r added to the options, a temporary file that cannot be made no longer ends the run:
// members are listed from the stream, with a warning and RESULT_ERROR even if the stream is whole.
// A failed write still ends it, since a pipe cannot be rewound to bytes the copy has already
// taken.
TEST_F(PipeInputTest, UnderRecoverScansTheStreamOnlyWhenNoCopyCanBeMade)
{
    const RecoverCase cases[] = {
        {"copied: listed as a file", faults_with(0, 0), local_member_archive(), RESULT_OK,
         "one.txt\ntwo.txt\n", "", false},
        {"no temporary file: the whole stream scanned", faults_with(1, 0), local_member_archive(),
         RESULT_ERROR, "one.txt\ntwo.txt\n", local_listing, false},
        {"no temporary file: a stream cut in the second member's data", faults_with(1, 0),
         cut_to(local_member_archive(), 80), RESULT_ERROR, "one.txt\ntwo.txt\n",
         "\nwarning:  members listed from their local headers, not from a central directory\n"
         "error:  two.txt (local header at offset 40) is cut short: 3 of 5 data bytes present\n",
         false},
        {"no temporary file: a stream cut in the first name", faults_with(1, 0),
         cut_to(local_member_archive(), 34), RESULT_ERROR, "one.\n",
         "\nwarning:  members listed from their local headers, not from a central directory\n"
         "error:  the local header at offset 0 is cut short\n",
         false},
        {"the copy's write fails", faults_with(0, 1), local_member_archive(), RESULT_NOT_FOUND, "",
         "No space left on device", true},
    };
    for (const RecoverCase &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(feed_standard_input(c.bytes));
        CapturedStreams streams;
        platform_faults = c.faults;
        Arguments arguments({"-1r", "-"});
        int rc = arcsift_main(arguments.count(), arguments.vector());
        platform_faults = PlatformFaults{};
        EXPECT_EQ(rc, c.exit_code);
        EXPECT_EQ(streams.out_text(), c.out);
        std::string expected_err = c.err;
        if (c.copy_failed)
            expected_err =
                "error:  zipfile [ - ] is not a regular file and could not be copied to " + dir +
                ": " + c.err + "\n";
        EXPECT_EQ(streams.err_text(), expected_err);
        // Holds for the failed write too, where a temporary file had already been made.
        EXPECT_TRUE(std::filesystem::is_empty(dir));
    }
}

} // namespace
