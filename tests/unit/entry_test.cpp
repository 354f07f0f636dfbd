// Unit tests of the program's start-up, run in-process: each way it can
// end before the archive is opened, and which one wins when several things
// are wrong at once (argument memory, usage, the archive's existence, the
// buffers).
#include "cli/entry.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/platform.h"
#include "test_support.h"

namespace
{

// Calls arcsift_main within the test process and compares its exit code and the full text of both
// output streams. Each test walks a table of cases through run, which sets ARCSIFT, builds the
// arguments, captures the streams and arms an allocation failure. Many rows hold two faults at
// once, so the exit code shows which check comes first: merging ARCSIFT (2), bad options (10), a
// missing archive (9), then the buffers (4). The working directory, the environment and the fault
// settings belong to the whole process and are put back afterwards.
const char buffers_message[] = "error:  can't allocate arcsift buffers\n";

// Takes the reason from strerror, so the expected text follows the wording of the C library in
// use.
std::string memory_message()
{
    return std::string("Can't get memory for arguments: ") + strerror(ENOMEM) + "\n";
}

// The name is the last one tried, with .zip already appended: typing missing.zip is reported as
// missing.zip.zip.
std::string not_found(const std::string &name)
{
    return "error:  can't find zipfile [ " + name + " ]\n";
}

struct StartCase {
    const char *what;
    const char *environment; // ARCSIFT, or nullptr for unset
    std::vector<std::string> words;
    // Number of the allocation that fails, counted from 1, or 0 for none. Without ARCSIFT, 1 is
    // the input buffer and 2 the print buffer. A set ARCSIFT takes two allocations first, for its
    // text and the new vector, which moves the buffers to 3 and 4.
    int alloc_fails_at;
    int exit_code;
    std::string out;
    std::string err;
};

// Runs in a directory of its own holding the archives a.zip (as typed) and
// b.zip (found as "b"), a directory d, and nothing called missing.
class StartUp : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(make_temp_directory("arcsift-entry", &dir));
        // Saved before the change of directory, since TearDown has to return there. The table rows
        // use relative names such as a.zip, which depend on the change.
        ASSERT_NE(getcwd(saved_cwd, sizeof saved_cwd), nullptr);
        ASSERT_EQ(chdir(dir.c_str()), 0);
        const char *archives[] = {"a.zip", "b.zip"};
        for (const char *archive : archives)
            ASSERT_NO_FATAL_FAILURE(write_file(archive, "not read before the buffers exist"));
        ASSERT_TRUE(std::filesystem::create_directory("d"));
        // A value set in the shell that started the tests would otherwise be merged into the
        // arguments.
        unsetenv("ARCSIFT");
        reset_run_state();
    }

    void TearDown() override
    {
        reset_run_state();
        unsetenv("ARCSIFT");
        // Leaves the temporary directory before it is deleted, so that later tests in this process
        // do not start in one that no longer exists.
        EXPECT_EQ(chdir(saved_cwd), 0);
        std::filesystem::remove_all(dir);
    }

    void run(const StartCase &c)
    {
        SCOPED_TRACE(c.what);
        // nullptr removes the variable, which is not the same as setting it to an empty value.
        if (c.environment == nullptr)
            unsetenv("ARCSIFT");
        else
            setenv("ARCSIFT", c.environment, 1);
        Arguments arguments(c.words);

        CapturedStreams streams;
        ASSERT_NE(streams.out(), nullptr);
        ASSERT_NE(streams.err(), nullptr);
        // Armed last and cleared right after the call, so that the count begins with the program's
        // own allocations and the failure cannot reach the checks below.
        platform_faults.alloc_fails_at = c.alloc_fails_at;
        int code = arcsift_main(arguments.count(), arguments.vector());
        platform_faults = PlatformFaults{};

        EXPECT_EQ(code, c.exit_code);
        EXPECT_EQ(streams.out_text(), c.out);
        EXPECT_EQ(streams.err_text(), c.err);
        unsetenv("ARCSIFT");
    }

    std::string dir;
    char saved_cwd[4096] = {};
};

TEST_F(StartUp, NoMemoryForTheMergedArgumentsEndsFirst)
{
    // Every row sets ARCSIFT, as these two allocations belong to merging it. The later rows add a
    // missing archive name, a bad option or an archive that does not exist, and must still end
    // with code 2.
    const StartCase cases[] = {
        {"the copy of the text", "-l", {"a.zip"}, 1, 2, "", memory_message()},
        {"the new argument vector", "-l", {"a.zip"}, 2, 2, "", memory_message()},
        {"before the usage check", "-l", {}, 1, 2, "", memory_message()},
        {"before a bad option", "-x", {"missing"}, 2, 2, "", memory_message()},
        {"before the archive is looked for", "-l -h", {"missing"}, 1, 2, "", memory_message()},
    };
    for (const StartCase &c : cases)
        run(c);
}

TEST_F(StartUp, UsageText)
{
    // A bad option sends its message and the usage text to standard error with code 10, whereas a
    // missing archive name alone sends the usage text to standard output with code 0.
    auto invalid = [](char letter) {
        return std::string("arcsift:  invalid option -") + letter + "\n" + usage_text;
    };
    // In "-lYZ" the l is accepted and Y is the first letter reported; Z and the later -W are not
    // mentioned. The row with a failing first allocation ends with 10, so options are checked
    // before the buffers are allocated.
    const StartCase cases[] = {
        {"no arguments", nullptr, {}, 0, 0, usage_text, ""},
        {"options but no archive", nullptr, {"-v"}, 0, 0, usage_text, ""},
        {"ARCSIFT holds options, no archive", "-l", {}, 0, 0, usage_text, ""},
        {"a bad option; the missing archive is not looked for",
         nullptr,
         {"-x", "missing"},
         0,
         10,
         "",
         invalid('x')},
        {"upper-case L", nullptr, {"-L", "a.zip"}, 0, 10, "", invalid('L')},
        {"a digit other than 1", nullptr, {"-l", "-2", "a.zip"}, 0, 10, "", invalid('2')},
        {"a bad option and no archive", nullptr, {"-l", "-Q"}, 0, 10, "", invalid('Q')},
        {"a bad option from ARCSIFT", "-Q", {"a.zip"}, 0, 10, "", invalid('Q')},
        {"a bad option wins over the buffers", nullptr, {"-x", "a.zip"}, 1, 10, "", invalid('x')},
        {"the first of several bad letters",
         nullptr,
         {"-lYZ", "-W", "a.zip"},
         0,
         10,
         "",
         invalid('Y')},
        {"a bad letter after a negation", nullptr, {"--E", "a.zip"}, 0, 10, "", invalid('E')},
    };
    for (const StartCase &c : cases)
        run(c);
}

TEST_F(StartUp, ArchiveNotFound)
{
    // With a leading blank in ARCSIFT, the empty word before it is taken as the archive, hence
    // ".zip" although a.zip exists. Rows with a failing allocation still end with 9: in the last
    // one the third allocation would be the input buffer, which is not reached once the lookup
    // fails.
    const StartCase cases[] = {
        {"no such name", nullptr, {"missing"}, 0, 9, "", not_found("missing.zip")},
        {"a name ending in .zip", nullptr, {"missing.zip"}, 0, 9, "", not_found("missing.zip.zip")},
        {"a directory with no archive beside it", nullptr, {"d"}, 0, 9, "", not_found("d.zip")},
        {"ARCSIFT beginning with a blank names an empty archive",
         " -l",
         {"a.zip"},
         0,
         9,
         "",
         not_found(".zip")},
        {"the archive's existence wins over the buffers",
         nullptr,
         {"missing"},
         1,
         9,
         "",
         not_found("missing.zip")},
        {"... also for a name ending in .zip",
         nullptr,
         {"missing.zip"},
         1,
         9,
         "",
         not_found("missing.zip.zip")},
        {"... and after ARCSIFT was merged", "-l", {"missing"}, 3, 9, "", not_found("missing.zip")},
    };
    for (const StartCase &c : cases)
        run(c);
}

TEST_F(StartUp, NoMemoryForTheBuffers)
{
    // Code 4 instead of 9 also shows that the archive was found, for "b" through b.zip. In the
    // last row it shows that "-x" was not read as an option, which would have ended with 10.
    const StartCase cases[] = {
        {"the input buffer", nullptr, {"a.zip"}, 1, 4, "", buffers_message},
        {"the print buffer", nullptr, {"a.zip"}, 2, 4, "", buffers_message},
        {"archive found with .zip appended, input buffer",
         nullptr,
         {"b"},
         1,
         4,
         "",
         buffers_message},
        {"archive found with .zip appended, print buffer",
         nullptr,
         {"b"},
         2,
         4,
         "",
         buffers_message},
        {"after ARCSIFT was merged, input buffer", "-l", {"a.zip"}, 3, 4, "", buffers_message},
        {"after ARCSIFT was merged, print buffer", "-l", {"a.zip"}, 4, 4, "", buffers_message},
        // The word of ARCSIFT is the archive, so "-x" is a filespec, not an option.
        {"ARCSIFT names the archive", "a.zip", {"-x"}, 3, 4, "", buffers_message},
    };
    for (const StartCase &c : cases)
        run(c);
}

} // namespace
