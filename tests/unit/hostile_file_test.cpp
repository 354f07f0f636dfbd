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

#include "platform/platform.h"

namespace
{

void put16(std::vector<uint8_t> &out, unsigned value)
{
    out.push_back((uint8_t)value);
    out.push_back((uint8_t)(value >> 8));
}

void put32(std::vector<uint8_t> &out, uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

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
    std::vector<uint8_t> out;
    const uint8_t central[] = {'P', 'K', 1, 2};
    for (int i = 0; i < 60; ++i) {
        std::string name = member_name(i);
        out.insert(out.end(), central, central + 4);
        out.push_back(20);
        out.push_back(3);
        out.push_back(20);
        out.push_back(0);
        for (int field = 0; field < 6; ++field)
            put16(out, 0); // flags, method, time, date, crc
        put32(out, 0);     // packed size
        put32(out, 0);     // unpacked size
        put16(out, (unsigned)name.size());
        for (int field = 0; field < 4; ++field)
            put16(out, 0); // extra, comment, disk, internal attributes
        put32(out, 0x81A40000u);
        put32(out, 0);
        out.insert(out.end(), name.begin(), name.end());
    }
    uint32_t directory_size = (uint32_t)out.size();
    const uint8_t end[] = {'P', 'K', 5, 6};
    out.insert(out.end(), end, end + 4);
    put16(out, 0);
    put16(out, 0);
    put16(out, 60);
    put16(out, 60);
    put32(out, directory_size);
    put32(out, 0);
    put16(out, 0);
    return out;
}

std::string read_all(FILE *file)
{
    fflush(file);
    rewind(file);
    std::string text;
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0)
        text.append(chunk, got);
    return text;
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
        FILE *file = fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(fwrite(archive.data(), 1, archive.size(), file), archive.size());
        fclose(file);

        FILE *out = tmpfile();
        FILE *err = tmpfile();
        platform_out = out;
        platform_err = err;
        platform_faults = PlatformFaults{};
        platform_faults.shrink_after_reads = 1; // right after the search's one read
        platform_faults.shrink_to_size = c.shrink_to;
        std::vector<char> program(std::begin("arcsift"), std::end("arcsift"));
        std::vector<char> option(std::begin("-1"), std::end("-1"));
        std::vector<char> name(path.begin(), path.end());
        name.push_back(0);
        char *argv[] = {program.data(), option.data(), name.data(), nullptr};
        int rc = arcsift_main(3, argv);
        platform_out = stdout;
        platform_err = stderr;
        platform_faults = PlatformFaults{};

        std::string expected;
        for (int i = 0; i < c.names_listed; ++i)
            expected += member_name(i) + "\n";
        expected += c.after_names;
        EXPECT_EQ(rc, 51) << c.what;
        EXPECT_EQ(read_all(out), expected) << c.what;
        EXPECT_EQ(read_all(err), "") << c.what;
        EXPECT_EQ(std::filesystem::file_size(path), (uintmax_t)c.shrink_to) << c.what;
        fclose(out);
        fclose(err);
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
    {"cannot be opened", {0, 1, 0, 0, 0}, 9, "error:  can't open zipfile [ ", " ]\n"},
    {"cannot be read",
     {0, 0, 1, 0, 0},
     2,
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
    std::vector<uint8_t> archive = sixty_member_archive();
    FILE *file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(fwrite(archive.data(), 1, archive.size(), file), archive.size());
    fclose(file);
    for (const RefusalCase &c : refusal_cases) {
        FILE *out = tmpfile();
        FILE *err = tmpfile();
        platform_out = out;
        platform_err = err;
        platform_faults = c.faults;
        std::vector<char> program(std::begin("arcsift"), std::end("arcsift"));
        std::vector<char> name(path.begin(), path.end());
        name.push_back(0);
        char *argv[] = {program.data(), name.data(), nullptr};
        int rc = arcsift_main(2, argv);
        platform_out = stdout;
        platform_err = stderr;
        platform_faults = PlatformFaults{};
        EXPECT_EQ(rc, c.exit_code) << c.what;
        EXPECT_EQ(read_all(out), "") << c.what;
        EXPECT_EQ(read_all(err), c.error_before_name + path + c.error_after_name) << c.what;
        fclose(out);
        fclose(err);
    }
    std::filesystem::remove(path);
}

} // namespace
