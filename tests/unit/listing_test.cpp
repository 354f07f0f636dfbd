// Unit tests of the pieces of text that the one-line listings and the
// verbose report share: dates, Unix permissions, VMS protection letters,
// the narrowing of host and method numbers, and the OS/2 extended-attribute
// size that an extra field announces.
#include "report/listing.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "archive/attributes.h"
#include "archive/format_codes.h"
#include "archive/result.h"
#include "cli/entry.h"
#include "platform/platform.h"
#include "report/datetime.h"
#include "report/verbose.h"
#include "test_support.h"

struct DatetimeCase {
    DateStyle style;
    uint16_t dos_date;
    uint16_t dos_time;
    const char *expected;
};
static const DatetimeCase datetime_cases[] = {
    // day 5, month 8, year offset 12; 14:03:16
    {DATE_ONE_LINE, 0x1905, 0x7068, " 5-Aug-92 14:03"},
    {DATE_VERBOSE, 0x1905, 0x7068, "5 Aug 1992 14:03:16"},
    // the first day the format can hold, midnight
    {DATE_ONE_LINE, 0x0021, 0x0000, " 1-Jan-80 00:00"},
    {DATE_VERBOSE, 0x0021, 0x0000, "1 Jan 1980 00:00:00"},
    // 2000-01-01: the one-line year counts from 1900 and so has three digits
    {DATE_ONE_LINE, 0x2821, 0x0000, " 1-Jan-100 00:00"},
    {DATE_VERBOSE, 0x2821, 0x0000, "1 Jan 2000 00:00:00"},
    // 2007-07-14 06:30:02
    {DATE_ONE_LINE, 0x36EE, 0x33C1, "14-Jul-107 06:30"},
    {DATE_VERBOSE, 0x36EE, 0x33C1, "14 Jul 2007 06:30:02"},
    // 2107-12-31 23:59:58, the last year offset (127)
    {DATE_ONE_LINE, 0xFF9F, 0xBF7D, "31-Dec-207 23:59"},
    {DATE_VERBOSE, 0xFF9F, 0xBF7D, "31 Dec 2107 23:59:58"},
    // month 0 and months 13 to 15 lie outside the month table
    {DATE_ONE_LINE, 0x0000, 0x0000, " 0-\?\?\?-80 00:00"},
    {DATE_VERBOSE, 0x0000, 0x0000, "0 ??? 1980 00:00:00"},
    {DATE_ONE_LINE, 0x19A5, 0x0000, " 5-\?\?\?-92 00:00"},
    {DATE_VERBOSE, 0x19A5, 0x0000, "5 ??? 1992 00:00:00"},
    {DATE_ONE_LINE, 0x01CA, 0x0000, "10-\?\?\?-80 00:00"},
    {DATE_VERBOSE, 0x01EA, 0x0000, "10 ??? 1980 00:00:00"},
    // month 12 is still in the table
    {DATE_ONE_LINE, 0x1981, 0x0000, " 1-Dec-92 00:00"},
    // no field is held to its range: day 0 and 31, hour 31, minute 63,
    // second 62 are printed as they are stored
    {DATE_ONE_LINE, 0xFFFF, 0xFFFF, "31-\?\?\?-207 31:63"},
    {DATE_VERBOSE, 0xFFFF, 0xFFFF, "31 ??? 2107 31:63:62"},
    {DATE_ONE_LINE, 0x1900, 0xC7A0, " 0-Aug-92 24:61"},
    {DATE_VERBOSE, 0x1900, 0xC7BF, "0 Aug 1992 24:61:62"},
};

TEST(FormatEntryDatetime, RendersBothStylesWithoutRangeChecks)
{
    for (const DatetimeCase &c : datetime_cases) {
        char text[DATETIME_SIZE];
        memset(text, 'Z', sizeof text);
        format_entry_datetime(c.dos_date, c.dos_time, c.style, text);
        EXPECT_STREQ(text, c.expected) << "style " << c.style << " date 0x" << std::hex
                                       << c.dos_date << " time 0x" << c.dos_time;
    }
}

TEST(FormatEntryDatetime, NamesEveryMonth)
{
    static const char *const one_line[] = {" 9-Jan-92 00:00", " 9-Feb-92 00:00", " 9-Mar-92 00:00",
                                           " 9-Apr-92 00:00", " 9-May-92 00:00", " 9-Jun-92 00:00",
                                           " 9-Jul-92 00:00", " 9-Aug-92 00:00", " 9-Sep-92 00:00",
                                           " 9-Oct-92 00:00", " 9-Nov-92 00:00", " 9-Dec-92 00:00"};
    static const char *const verbose[] = {
        "9 Jan 1992 00:00:00", "9 Feb 1992 00:00:00", "9 Mar 1992 00:00:00", "9 Apr 1992 00:00:00",
        "9 May 1992 00:00:00", "9 Jun 1992 00:00:00", "9 Jul 1992 00:00:00", "9 Aug 1992 00:00:00",
        "9 Sep 1992 00:00:00", "9 Oct 1992 00:00:00", "9 Nov 1992 00:00:00", "9 Dec 1992 00:00:00"};
    for (unsigned month = 1; month <= 12; ++month) {
        uint16_t date = (uint16_t)(12u << 9 | month << 5 | 9u);
        char text[DATETIME_SIZE];
        format_entry_datetime(date, 0, DATE_ONE_LINE, text);
        EXPECT_STREQ(text, one_line[month - 1]) << "month " << month;
        format_entry_datetime(date, 0, DATE_VERBOSE, text);
        EXPECT_STREQ(text, verbose[month - 1]) << "month " << month;
    }
}

struct ModeCase {
    uint16_t mode;
    const char *expected;
};
static const ModeCase mode_cases[] = {
    // every value of the file-type nibble, permissions clear
    {0x0000, "?---------"},
    {0x1000, "p---------"},
    {0x2000, "c---------"},
    {0x3000, "?---------"},
    {0x4000, "d---------"},
    {0x5000, "?---------"},
    {0x6000, "b---------"},
    {0x7000, "?---------"},
    {0x8000, "----------"},
    {0x9000, "?---------"},
    {0xA000, "l---------"},
    {0xB000, "?---------"},
    {0xC000, "s---------"},
    {0xD000, "?---------"},
    {0xE000, "?---------"},
    {0xF000, "?---------"},
    // each read and write bit alone
    {0x8100, "-r--------"},
    {0x8080, "--w-------"},
    {0x8020, "----r-----"},
    {0x8010, "-----w----"},
    {0x8004, "-------r--"},
    {0x8002, "--------w-"},
    // set-user-ID, set-group-ID and sticky in every combination, first
    // without any execute bit, then with all three
    {0x8800, "---S------"},
    {0x8400, "------l---"},
    {0x8200, "---------T"},
    {0x8C00, "---S--l---"},
    {0x8A00, "---S-----T"},
    {0x8600, "------l--T"},
    {0x8E00, "---S--l--T"},
    {0x8049, "---x--x--x"},
    {0x8849, "---s--x--x"},
    {0x8449, "---x--s--x"},
    {0x8249, "---x--x--t"},
    {0x8C49, "---s--s--x"},
    {0x8A49, "---s--x--t"},
    {0x8649, "---x--s--t"},
    {0x8E49, "---s--s--t"},
    // mixed: only the group execute bit beside all three special bits
    {0x8E08, "---S--s--T"},
    // usual modes
    {0x81A4, "-rw-r--r--"},
    {0x81ED, "-rwxr-xr-x"},
    {0x41ED, "drwxr-xr-x"},
    {0x43FF, "drwxrwxrwt"},
    {0xA1FF, "lrwxrwxrwx"},
    {0xFFFF, "?rwsrwsrwt"},
};

TEST(UnixModeString, ShowsTypeAndPermissionsInTenCharacters)
{
    for (const ModeCase &c : mode_cases) {
        char text[MODE_STRING_SIZE];
        memset(text, 'Z', sizeof text);
        unix_mode_string(c.mode, text);
        EXPECT_STREQ(text, c.expected) << "mode 0x" << std::hex << c.mode;
    }
}

struct VmsCase {
    uint16_t mode;
    const char *first, *second, *third;
};
static const VmsCase vms_cases[] = {
    {0x01FF, "RWED", "RWED", "RWED"},
    {0x0124, "R", "R", "R"},
    {0x0000, "", "", ""},
    // W and D share one bit
    {0x0092, "WD", "WD", "WD"},
    {0x0049, "E", "E", "E"},
    {0x01C0, "RWED", "", ""},
    {0x0038, "", "RWED", ""},
    {0x0007, "", "", "RWED"},
    {0x0105, "R", "", "RE"},
    // the bits above the nine protection bits play no part
    {0xFE00, "", "", ""},
    {0xFFFF, "RWED", "RWED", "RWED"},
};

TEST(VmsProtectionGroups, LettersComeFromThreeBitsPerGroup)
{
    for (const VmsCase &c : vms_cases) {
        char groups[3][VMS_GROUP_SIZE];
        memset(groups, 'Z', sizeof groups);
        vms_protection_groups(c.mode, groups);
        EXPECT_STREQ(groups[0], c.first) << "mode 0x" << std::hex << c.mode;
        EXPECT_STREQ(groups[1], c.second) << "mode 0x" << std::hex << c.mode;
        EXPECT_STREQ(groups[2], c.third) << "mode 0x" << std::hex << c.mode;
    }
}

TEST(HostIndex, KeepsTheKnownHostsAndFoldsTheRestIntoUnknown)
{
    for (int host = 0; host <= 9; ++host)
        EXPECT_EQ(host_index((uint8_t)host), host);
    static const uint8_t unknown[] = {10, 11, 127, 128, 200, 255};
    for (uint8_t host : unknown)
        EXPECT_EQ(host_index(host), HOST_UNKNOWN) << "host " << (int)host;
}

TEST(MethodIndex, KeepsTheKnownMethodsAndFoldsTheRestIntoUnknown)
{
    for (int method = 0; method <= 8; ++method)
        EXPECT_EQ(method_index((uint16_t)method), method);
    static const uint16_t unknown[] = {9, 10, 99, 1000, 32768, 65535};
    for (uint16_t method : unknown)
        EXPECT_EQ(method_index(method), METHOD_UNKNOWN) << "method " << method;
}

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
    std::string path = testing::TempDir() + "arcsift_listing_test_extra.zip";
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
