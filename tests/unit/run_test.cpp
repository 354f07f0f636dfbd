// An archive that shrinks while it is read (another process rewrites it
// between the end-record search and the walk): the run ends on the path of
// a read that delivers nothing, with what was listed before it, and never
// reads bytes that are no longer there.
#include "cli/entry.h"

#include <cstdio>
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

std::string member_name(int index)
{
    char name[64];
    snprintf(name, sizeof name, "some/dir/member-%03d-of-60.text", index);
    return name; // 30 bytes: every central header takes 76
}

// Sixty central headers (no member data) and an end record: 4582 bytes, so
// the end record lies in the 486-byte tail that the search reads first.
std::vector<uint8_t> sixty_member_archive()
{
    std::vector<ArchiveMember> members(60);
    for (size_t i = 0; i < members.size(); ++i)
        members[i].name = member_name((int)i);
    return central_directory_archive(members);
}

struct ShrinkCase {
    const char *what;
    int64_t shrink_to;
    int names_listed; // members whose headers and names survive
    const char *after_names;
};
const ShrinkCase shrink_cases[] = {
    {"the file emptied", 0, 0, ""},
    // 13 * 76 = 988: the 14th header is cut before its name length, decodes
    // as zeros and lists as an empty name; then nothing more can be read.
    {"cut inside the first block", 1000, 13, "\n"},
    // 39 * 76 = 2964: the 40th header keeps its name length, its name is gone.
    {"cut inside a header of the second block", 3000, 39, ""},
};

TEST(ShrinkingArchive, EndsOnTheFailedReadWithTheNamesReadBefore)
{
    std::string path = (std::filesystem::temp_directory_path() /
                        ("arcsift-shrink-" + std::to_string(getpid()) + ".zip"))
                           .string();
    for (const ShrinkCase &c : shrink_cases) {
        std::vector<uint8_t> archive = sixty_member_archive();
        ASSERT_EQ(archive.size(), 4582u);
        ASSERT_NO_FATAL_FAILURE(write_file(path, archive));

        CapturedStreams streams;
        platform_faults = PlatformFaults{};
        platform_faults.shrink_after_reads = 1; // right after the search's one read
        platform_faults.shrink_to_size = c.shrink_to;
        Arguments arguments({"-1", path});
        int rc = arcsift_main(arguments.count(), arguments.vector());
        platform_faults = PlatformFaults{};

        std::string expected;
        for (int i = 0; i < c.names_listed; ++i)
            expected += member_name(i) + "\n";
        expected += c.after_names;
        EXPECT_EQ(rc, RESULT_READ_FAILED) << c.what;
        EXPECT_EQ(streams.out_text(), expected) << c.what;
        EXPECT_EQ(streams.err_text(), "") << c.what;
        // The shrink is simulated: the archive itself is never written.
        EXPECT_EQ(std::filesystem::file_size(path), (uintmax_t)archive.size()) << c.what;
    }
    std::filesystem::remove(path);
}

// A file that exists but cannot be opened, or opened but not read (as for
// one without read permission, or on a failing disk).
struct RefusalCase {
    const char *what;
    PlatformFaults faults;
    int exit_code;
    const char *error_before_name;
    const char *error_after_name;
};
const RefusalCase refusal_cases[] = {
    {"cannot be opened",
     {0, 1, 0, 0, 0},
     RESULT_NOT_FOUND,
     "error:  can't open zipfile [ ",
     " ]: Permission denied\n"},
    {"cannot be read",
     {0, 0, 1, 0, 0},
     RESULT_ERROR,
     "\n     ",
     ":\n\n     End-of-central-directory signature not found.  Either this file is not\n"
     "     a zipfile, or it constitutes one disk of a multi-part archive.  In the\n"
     "     latter case the central directory and zipfile comment will be found on\n"
     "     the last disk(s) of this archive.\n"},
};

TEST(RefusedArchive, IsReportedWithItsNameAndNothingListed)
{
    std::string path = (std::filesystem::temp_directory_path() /
                        ("arcsift-refused-" + std::to_string(getpid()) + ".zip"))
                           .string();
    ASSERT_NO_FATAL_FAILURE(write_file(path, sixty_member_archive()));
    for (const RefusalCase &c : refusal_cases) {
        CapturedStreams streams;
        platform_faults = c.faults;
        Arguments arguments({path});
        int rc = arcsift_main(arguments.count(), arguments.vector());
        platform_faults = PlatformFaults{};
        EXPECT_EQ(rc, c.exit_code) << c.what;
        EXPECT_EQ(streams.out_text(), "") << c.what;
        EXPECT_EQ(streams.err_text(), c.error_before_name + path + c.error_after_name) << c.what;
    }
    std::filesystem::remove(path);
}

} // namespace
