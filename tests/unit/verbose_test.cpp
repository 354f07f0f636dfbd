// Unit tests of the verbose report: the OS/2 extended-attribute size that
// an extra field announces, and a member whose extra field cannot be
// loaded.
#include "report/verbose.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "archive/result.h"
#include "cli/entry.h"
#include "platform/platform.h"
#include "test_support.h"

struct ExtraCase {
    const char *what;
    std::vector<uint8_t> field;
    uint32_t expected;
};

TEST(Os2EaSize, ReadsOnlyAWholeFirstBlockWithTheOs2Id)
{
    const ExtraCase cases[] = {
        {"ID 9 with size 10000", {0x09, 0x00, 0x04, 0x00, 0x10, 0x27, 0x00, 0x00}, 10000},
        {"ID 9 with the largest size",
         {0x09, 0x00, 0x04, 0x00, 0xFF, 0xFF, 0xFF, 0xFF},
         4294967295u},
        {"ID 9, size bytes in order",
         {0x09, 0x00, 0x08, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08},
         0x04030201},
        {"ID 9 with size 0", {0x09, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00}, 0},
        {"ID 9, field of 7 bytes", {0x09, 0x00, 0x04, 0x00, 0x10, 0x27, 0x00}, 0},
        {"ID 9, field of 6 bytes", {0x09, 0x00, 0x02, 0x00, 0xFF, 0xFF}, 0},
        {"ID 9, field of 2 bytes", {0x09, 0x00}, 0},
        {"ID 9, field of 1 byte", {0x09}, 0},
        {"another ID first, then ID 9",
         {0x55, 0x54, 0x01, 0x00, 0x00, 0x09, 0x00, 0x04, 0x00, 0x10, 0x27, 0x00, 0x00},
         0},
        {"ID 0x0109", {0x09, 0x01, 0x04, 0x00, 0x10, 0x27, 0x00, 0x00}, 0},
        {"ID 0x0900", {0x00, 0x09, 0x04, 0x00, 0x10, 0x27, 0x00, 0x00}, 0},
    };
    for (const ExtraCase &c : cases) {
        // A heap copy of exactly the field's length, so that a read beyond
        // it is caught by the address sanitizer.
        uint8_t *field = new uint8_t[c.field.size()];
        memcpy(field, c.field.data(), c.field.size());
        EXPECT_EQ(os2_ea_size(field, c.field.size()), c.expected) << c.what;
        delete[] field;
    }
    EXPECT_EQ(os2_ea_size(nullptr, 0), 0u) << "no block";
    EXPECT_EQ(os2_ea_size(nullptr, 8), 0u) << "no block, length left over";
}

// A central directory of two OS/2 HPFS members, each with an extra field,
// and the end record behind it; there are no local headers.
static std::vector<uint8_t> two_member_directory(void)
{
    std::vector<ArchiveMember> members(2);
    members[0].name = "ea.cmd";
    members[0].extra = {0x09, 0x00, 0x04, 0x00, 0x10, 0x27, 0x00, 0x00}; // 10000 bytes of EAs
    members[1].name = "big.dat";
    // announces 20000 bytes of EAs when it can be loaded
    members[1].extra = {0x09, 0x00, 0x09, 0x00, 0x20, 0x4E, 0x00,
                        0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    for (ArchiveMember &m : members) {
        m.host = 6;
        m.dos_time = 0x7068; // 14:03:16
        m.dos_date = 0x1905; // 1992-08-05
        m.external_attributes = 0;
    }
    return central_directory_archive(members);
}

static const char report_opening[] =
    "\nEnd-of-central-directory record:\n"
    "-------------------------------\n\n"
    "  Actual offset of end-of-central-dir record:         126 (0000007Eh)\n"
    "  Expected offset of end-of-central-dir record:       126 (0000007Eh)\n"
    "  (based on the length of the central directory and its expected offset)\n\n"
    "  This zipfile constitutes the sole disk of a single-part archive; its\n"
    "  central directory contains 2 entries.  The central directory is 126\n"
    "  (0000007Eh) bytes long, and its (expected) offset in bytes from the\n"
    "  beginning of the zipfile is 0 (00000000h).\n\n"
    "  There is no zipfile comment.\n";

static std::string member_report(int index, const char *name, int extra_length,
                                 const char *extra_note)
{
    char text[4096];
    snprintf(text, sizeof text,
             "\f\nCentral directory entry #%d:\n"
             "---------------------------\n\n"
             "  %s\n\n"
             "  host operating system (created on):               OS/2 HPFS\n"
             "  version of encoding software:                     2.0\n"
             "  minimum operating system compatibility required:  MS-DOS or OS/2 FAT\n"
             "  minimum software version required to extract:     2.0\n"
             "  compression method:                               none (stored)\n"
             "  file security status:                             not encrypted\n"
             "  extended local header:                            no\n"
             "  file last modified on:                            5 Aug 1992 14:03:16\n"
             "  32-bit CRC value (hex):                           00000000\n"
             "  compressed size:                                  0 bytes\n"
             "  uncompressed size:                                0 bytes\n"
             "  length of filename:                               %d characters\n"
             "  length of extra field:                            %d bytes\n"
             "  length of file comment:                           0 characters\n"
             "  disk number on which file begins:                 disk 0\n"
             "  apparent file type:                               binary\n"
             "  MS-DOS file attributes (00 hex):                  none\n"
             "  offset of local header from start of archive:     0 (00000000h) bytes\n"
             "%s"
             "  There is no file comment.\n",
             index, name, (int)strlen(name), extra_length, extra_note);
    return text;
}

static const char ea_10000[] =
    "\n  This file has 10000 bytes of OS/2 EA's in the local extra field.\n"
    "  (May not match OS/2 \"dir\" amount due to storage method.)\n\n";
static const char ea_20000[] =
    "\n  This file has 20000 bytes of OS/2 EA's in the local extra field.\n"
    "  (May not match OS/2 \"dir\" amount due to storage method.)\n\n";
static const char unknown_extra[] = "\n  There is an unknown extra field (skipping).\n";

struct ReportRun {
    int code;
    std::string out, err;
};

static ReportRun run_verbose(const std::string &path, int alloc_fails_at)
{
    std::string words[] = {"arcsift", "-v", "--h", path};
    char *argv[] = {&words[0][0], &words[1][0], &words[2][0], &words[3][0], nullptr};
    ReportRun run = {-1, "", ""};
    CapturedStreams streams;
    if (streams.out() == nullptr || streams.err() == nullptr) {
        ADD_FAILURE() << "no temporary files for the streams";
        return run;
    }
    platform_faults = PlatformFaults{};
    platform_faults.alloc_fails_at = alloc_fails_at;
    run.code = arcsift_main(4, argv);
    platform_faults = PlatformFaults{};
    run.out = streams.out_text();
    run.err = streams.err_text();
    return run;
}

// The extra field belongs to its member: when the copy of one member's
// field cannot be allocated, the report finds no copy at all (not the
// previous member's) and calls the field unknown, and the walk goes on.
TEST(PrintEntryReport, AnExtraFieldThatCannotBeLoadedIsReportedAsUnknown)
{
    const char *saved_option_words = getenv("ARCSIFT");
    std::string option_words = saved_option_words != nullptr ? saved_option_words : "";
    unsetenv("ARCSIFT");
    std::string path = testing::TempDir() + "arcsift_verbose_test_extra.zip";
    std::vector<uint8_t> archive = two_member_directory();
    ASSERT_EQ(archive.size(), 148u);
    ASSERT_NO_FATAL_FAILURE(write_file(path, archive));

    ReportRun loaded = run_verbose(path, 0);
    EXPECT_EQ(loaded.code, RESULT_OK);
    EXPECT_EQ(loaded.err, "");
    EXPECT_EQ(loaded.out, report_opening + member_report(0, "ea.cmd", 8, ea_10000) +
                              member_report(1, "big.dat", 13, ea_20000) + "\n");

    // Which allocation copies the second member's field depends on what
    // the start-up allocates; the run whose warning names its length is it.
    bool found = false;
    for (int at = 1; at <= 20 && !found; ++at) {
        ReportRun refused = run_verbose(path, at);
        if (refused.err.find("(13)") == std::string::npos)
            continue;
        found = true;
        EXPECT_EQ(refused.code, RESULT_OK);
        EXPECT_EQ(refused.err, "warning:  extra field too long (13).  Ignoring...\n");
        EXPECT_EQ(refused.out, report_opening + member_report(0, "ea.cmd", 8, ea_10000) +
                                   member_report(1, "big.dat", 13, unknown_extra) + "\n");
    }
    EXPECT_TRUE(found) << "no run refused the second member's extra field";
    remove(path.c_str());
    if (saved_option_words != nullptr)
        setenv("ARCSIFT", option_words.c_str(), 1);
}
