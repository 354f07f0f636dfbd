// Column positions of the short, medium and long one-line listings. With
// every value at its usual width each field starts at a fixed column, so
// listings line up under one another; a wider value pushes what follows to
// the right and nothing is cut.
#include "report/listing.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "archive/attributes.h"
#include "archive/field_reader.h"
#include "archive/layout.h"
#include "archive/result.h"
#include "cli/options.h"
#include "report/listing_options.h"
#include "report/percent.h"
#include "test_support.h"

// The fields that a row changes; everything else is a plain Unix member
// without extra field or comment, so printing its line reads nothing.
struct LineCase {
    // Label used in failure messages, so that a failing row can be found in its table.
    const char *what;
    ListingFormat format;
    // Tens and units of the printed version: 20 prints as 2.0, 100 as 10.0 and 255 as 25.5.
    uint8_t version;
    uint8_t host;
    // Bit 0 marks an encrypted member, bits 1 and 2 are the method's option bits and bit 3 marks a
    // data descriptor.
    uint16_t flags;
    uint16_t method;
    // Packed date: years since 1980 from bit 9 up, the month in bits 5 to 8, the day in bits 0 to
    // 4. 0x1905 is 12, 8 and 5, so 5 August 1992; 0x2821 is 1 January 2000, whose year prints as
    // 100.
    uint16_t dos_date;
    uint32_t packed;
    uint32_t unpacked;
    // Bit 0 is the text bit, which turns the type letter from b into t.
    uint16_t internal;
    // The upper 16 bits hold the Unix mode or the VMS protection, the low byte the MS-DOS
    // attributes. Which half is printed depends on the host.
    uint32_t external;
    // The whole line with its newline, or null in rows whose test builds the expected text itself.
    const char *expected;
    int name_column; // counted from 1
};

static const char NAME[] = "dir/name.txt";

// The member a row describes, named NAME, its needed version as given.
static CentralEntry entry_of(const LineCase &c, uint8_t needed)
{
    CentralEntryHeader header = {};
    header.made_by[0] = c.version;
    header.made_by[1] = c.host;
    header.needed[0] = needed;
    header.flags = c.flags;
    header.method = c.method;
    header.dos_time = 0x7068; // 14:03:16
    header.dos_date = c.dos_date;
    // Sizes from 2147483648 up turn negative in this cast; 4294967295 is stored as -1. The rows
    // with such sizes therefore also check that the listing prints them as unsigned numbers.
    header.packed_size = (int32_t)c.packed;
    header.unpacked_size = (int32_t)c.unpacked;
    header.name_length = (uint16_t)strlen(NAME);
    header.internal_attributes = c.internal;
    header.external_attributes = (int32_t)c.external;
    CentralEntry entry = {};
    entry.header = header;
    // NAME is static, so it still exists when the caller uses the returned entry.
    entry.name = NAME;
    entry.text = NAME;
    // Comes after the header has been copied in, because the call is given only the entry and can
    // work only from what is already there.
    take_recorded_values(&entry);
    return entry;
}

// Prints one member's line through the real output stream, captured in a
// temporary file.
static std::string print_line(const LineCase &c, int *rc)
{
    CentralEntry entry = entry_of(c, 20);
    // Has to exist before the printer runs, so that the line goes to the temporary file.
    CapturedStreams streams;
    if (streams.out() == nullptr) {
        // The ASSERT macros return without a value and cannot be used in a function that returns a
        // string. The failure is recorded here, and the empty line then also fails the caller's
        // comparison.
        ADD_FAILURE() << "no temporary file for the listing";
        return "";
    }
    ArchiveInput in = {}; // the member has no field to step over
    *rc = format_printers(c.format)->member(&in, &entry, 0);
    return streams.out_text();
}

// A Unix member of usual widths: 7-digit sizes, four-letter method, a
// 1992 date, version 2.0.
static LineCase usual(const char *what, ListingFormat format, const char *expected)
{
    // 0x81A4 in the upper half is octal 100644, a regular file with rw-r--r--. The name column
    // stays 0 because rows made here are not passed to check_rows.
    return {what, format, 20, 3, 0, 8, 0x1905, 1234567, 7654321, 0, 0x81A40000u, expected, 0};
}

// A stretch of the line and the exact text expected there. Since both ends count, columns 17 to 19
// hold three characters.
struct Column {
    int first, last; // counted from 1, both included
    const char *text;
};

// Checks the stretches one by one, so a failure names the columns that moved and not just a line
// that differs.
static void expect_columns(const std::string &line, const Column *columns, size_t count,
                           const char *what)
{
    for (size_t i = 0; i < count; ++i) {
        const Column &c = columns[i];
        // Stops before substr, which throws when its start lies beyond the end of the line. The
        // assertion leaves only this function; the calling test goes on with its next case.
        ASSERT_GE(line.size(), (size_t)c.last) << what;
        // Turns columns counted from 1 into an index and a length: 17 to 19 becomes substr(16, 3).
        EXPECT_EQ(line.substr((size_t)c.first - 1, (size_t)(c.last - c.first + 1)), c.text)
            << what << ": columns " << c.first << "-" << c.last;
    }
}

// One format with its full line and the stretches it is made of. The last stretch includes the
// newline, so the 12-character name takes 13 columns, 53 to 65 in the short format.
struct ColumnCase {
    ListingFormat format;
    const char *expected;
    std::vector<Column> columns;
};

// 1234567 of 7654321 bytes saved: 83.8%, shown as 84% in the medium format.
static const ColumnCase column_cases[] = {
    {FORMAT_SHORT,
     "-rw-r--r--  2.0 unx 7654321 b- defN  5-Aug-92 14:03 dir/name.txt\n",
     {{1, 15, "-rw-r--r--  2.0"},
      {16, 16, " "},
      {17, 19, "unx"},
      {20, 20, " "},
      {21, 27, "7654321"},
      {28, 28, " "},
      {29, 30, "b-"},
      {31, 31, " "},
      {32, 35, "defN"},
      {36, 36, " "},
      {37, 51, " 5-Aug-92 14:03"},
      {52, 52, " "},
      {53, 65, "dir/name.txt\n"}}},
    {FORMAT_MEDIUM,
     "-rw-r--r--  2.0 unx 7654321 b- 84% defN  5-Aug-92 14:03 dir/name.txt\n",
     {{1, 15, "-rw-r--r--  2.0"},
      {17, 19, "unx"},
      {21, 27, "7654321"},
      {29, 30, "b-"},
      {31, 34, " 84%"},
      {35, 35, " "},
      {36, 39, "defN"},
      {40, 40, " "},
      {41, 55, " 5-Aug-92 14:03"},
      {56, 56, " "},
      {57, 69, "dir/name.txt\n"}}},
    {FORMAT_LONG,
     "-rw-r--r--  2.0 unx 7654321 b- 1234567 defN  5-Aug-92 14:03 dir/name.txt\n",
     {{1, 15, "-rw-r--r--  2.0"},
      {17, 19, "unx"},
      {21, 27, "7654321"},
      {29, 30, "b-"},
      {31, 31, " "},
      {32, 38, "1234567"},
      {39, 39, " "},
      {40, 43, "defN"},
      {44, 44, " "},
      {45, 59, " 5-Aug-92 14:03"},
      {60, 60, " "},
      {61, 73, "dir/name.txt\n"}}},
};

TEST(EntryLineColumns, EachFormatAtUsualWidths)
{
    // Indexed by the format's numeric value, with short, medium and long at 3, 4 and 5. If the
    // enumerators are renumbered, this table has to follow, or the labels go wrong or the index
    // leaves the array.
    static const char *const names[] = {"", "", "", "short", "medium", "long"};
    for (const ColumnCase &column_case : column_cases) {
        LineCase c = usual(names[column_case.format], column_case.format, column_case.expected);
        int rc = -1;
        std::string line = print_line(c, &rc);
        EXPECT_EQ(rc, RESULT_OK) << c.what;
        EXPECT_EQ(line, c.expected) << c.what;
        expect_columns(line, column_case.columns.data(), column_case.columns.size(), c.what);
    }
}

// Every attribute text keeps the field at 15 columns, so the host stays at
// column 17 and the name at column 53 whatever system made the member.
static const LineCase attribute_cases[] = {
    {"MS-DOS 0x00", FORMAT_SHORT, 20, 0, 0, 8, 0x1905, 1234567, 7654321, 0, 0x00,
     ",,rw,       2.0 dos 7654321 b- defN  5-Aug-92 14:03 dir/name.txt\n", 53},
    {"MS-DOS 0x20", FORMAT_SHORT, 20, 0, 0, 8, 0x1905, 1234567, 7654321, 0, 0x20,
     "arc,,rw,    2.0 dos 7654321 b- defN  5-Aug-92 14:03 dir/name.txt\n", 53},
    {"OS/2 HPFS 0x22", FORMAT_SHORT, 20, 6, 0, 8, 0x1905, 1234567, 7654321, 0, 0x22,
     "arc,hid,rw, 2.0 os2 7654321 b- defN  5-Aug-92 14:03 dir/name.txt\n", 53},
    {"MS-DOS 0x23, no room for the version", FORMAT_SHORT, 20, 0, 0, 8, 0x1905, 1234567, 7654321, 0,
     0x23, "arc,hid,rdo,    dos 7654321 b- defN  5-Aug-92 14:03 dir/name.txt\n", 53},
    {"MS-DOS 0x27, all 15 columns", FORMAT_SHORT, 20, 0, 0, 8, 0x1905, 1234567, 7654321, 0, 0x27,
     "arc,hid,rdo,sys dos 7654321 b- defN  5-Aug-92 14:03 dir/name.txt\n", 53},
    {"VMS 0x01FF", FORMAT_SHORT, 20, 2, 0, 8, 0x1905, 1234567, 7654321, 0, 0x01FF0000u,
     "RWED,RWED,RWED  vms 7654321 b- defN  5-Aug-92 14:03 dir/name.txt\n", 53},
    {"VMS 0x01FA, twelve letters and commas", FORMAT_SHORT, 20, 2, 0, 8, 0x1905, 1234567, 7654321,
     0, 0x01FA0000u, "RWED,RWED,WD    vms 7654321 b- defN  5-Aug-92 14:03 dir/name.txt\n", 53},
    {"VMS 0x01F9, eleven letters and commas", FORMAT_SHORT, 20, 2, 0, 8, 0x1905, 1234567, 7654321,
     0, 0x01F90000u, "RWED,RWED,E 2.0 vms 7654321 b- defN  5-Aug-92 14:03 dir/name.txt\n", 53},
    {"VMS 0x0124", FORMAT_SHORT, 20, 2, 0, 8, 0x1905, 1234567, 7654321, 0, 0x01240000u,
     "R,R,R       2.0 vms 7654321 b- defN  5-Aug-92 14:03 dir/name.txt\n", 53},
    {"VMS 0", FORMAT_SHORT, 20, 2, 0, 8, 0x1905, 1234567, 7654321, 0, 0x00000000u,
     ",,          2.0 vms 7654321 b- defN  5-Aug-92 14:03 dir/name.txt\n", 53},
    {"unknown host 20", FORMAT_SHORT, 20, 20, 0, 8, 0x1905, 1234567, 7654321, 0, 0x41ED0000u,
     "drwxr-xr-x  2.0 ??? 7654321 b- defN  5-Aug-92 14:03 dir/name.txt\n", 53},
    {"named host 10, attributes as unknown", FORMAT_SHORT, 20, 10, 0, 8, 0x1905, 1234567, 7654321,
     0, 0x41ED0000u, "drwxr-xr-x  2.0 ntf 7654321 b- defN  5-Aug-92 14:03 dir/name.txt\n", 53},
    {"method 11, three digits", FORMAT_SHORT, 20, 3, 0, 11, 0x1905, 1234567, 7654321, 0,
     0x81A40000u, "-rw-r--r--  2.0 unx 7654321 b- u011  5-Aug-92 14:03 dir/name.txt\n", 53},
    {"method 95, named with blanks", FORMAT_SHORT, 20, 3, 0, 95, 0x1905, 1234567, 7654321, 0,
     0x81A40000u, "-rw-r--r--  2.0 unx 7654321 b- xz    5-Aug-92 14:03 dir/name.txt\n", 53},
};

// Each wide value moves the columns behind it; several add up.
static const LineCase wide_cases[] = {
    {"version 100", FORMAT_SHORT, 100, 3, 0, 8, 0x1905, 1234567, 7654321, 0, 0x81A40000u,
     "-rw-r--r--  10.0 unx 7654321 b- defN  5-Aug-92 14:03 dir/name.txt\n", 54},
    {"version 100 on MS-DOS", FORMAT_SHORT, 100, 0, 0, 8, 0x1905, 1234567, 7654321, 0, 0x20,
     "arc,,rw,    10.0 dos 7654321 b- defN  5-Aug-92 14:03 dir/name.txt\n", 54},
    {"version 255", FORMAT_SHORT, 255, 3, 0, 8, 0x1905, 1234567, 7654321, 0, 0x81A40000u,
     "-rw-r--r--  25.5 unx 7654321 b- defN  5-Aug-92 14:03 dir/name.txt\n", 54},
    {"uncompressed 12345678", FORMAT_SHORT, 20, 3, 0, 8, 0x1905, 1234567, 12345678, 0, 0x81A40000u,
     "-rw-r--r--  2.0 unx 12345678 b- defN  5-Aug-92 14:03 dir/name.txt\n", 54},
    {"uncompressed 4294967295", FORMAT_SHORT, 20, 3, 0, 8, 0x1905, 1234567, 4294967295u, 0,
     0x81A40000u, "-rw-r--r--  2.0 unx 4294967295 b- defN  5-Aug-92 14:03 dir/name.txt\n", 56},
    {"method 1000", FORMAT_SHORT, 20, 3, 0, 1000, 0x1905, 1234567, 7654321, 0, 0x81A40000u,
     "-rw-r--r--  2.0 unx 7654321 b- u1000  5-Aug-92 14:03 dir/name.txt\n", 54},
    {"method 65535", FORMAT_SHORT, 20, 3, 0, 65535, 0x1905, 1234567, 7654321, 0, 0x81A40000u,
     "-rw-r--r--  2.0 unx 7654321 b- u65535  5-Aug-92 14:03 dir/name.txt\n", 55},
    {"year 2000", FORMAT_SHORT, 20, 3, 0, 8, 0x2821, 1234567, 7654321, 0, 0x81A40000u,
     "-rw-r--r--  2.0 unx 7654321 b- defN  1-Jan-100 14:03 dir/name.txt\n", 54},
    {"compressed 10000000", FORMAT_LONG, 20, 3, 0, 8, 0x1905, 10000000, 7654321, 0, 0x81A40000u,
     "-rw-r--r--  2.0 unx 7654321 b- 10000000 defN  5-Aug-92 14:03 dir/name.txt\n", 62},
    {"compressed 4294967295", FORMAT_LONG, 20, 3, 0, 8, 0x1905, 4294967295u, 7654321, 0,
     0x81A40000u, "-rw-r--r--  2.0 unx 7654321 b- 4294967295 defN  5-Aug-92 14:03 dir/name.txt\n",
     64},
    // 100 bytes stored in 201: -101.0%, rounded toward zero to -100
    {"percentage -100", FORMAT_MEDIUM, 20, 3, 0, 8, 0x1905, 201, 100, 0, 0x81A40000u,
     "-rw-r--r--  2.0 unx     100 b--100% defN  5-Aug-92 14:03 dir/name.txt\n", 58},
    // the same values at their usual widths
    {"percentage -9", FORMAT_MEDIUM, 20, 3, 0, 8, 0x1905, 110, 100, 0, 0x81A40000u,
     "-rw-r--r--  2.0 unx     100 b- -9% defN  5-Aug-92 14:03 dir/name.txt\n", 57},
    {"percentage 100", FORMAT_MEDIUM, 20, 3, 0, 8, 0x1905, 0, 5000, 1, 0x81A40000u,
     "-rw-r--r--  2.0 unx    5000 t-100% defN  5-Aug-92 14:03 dir/name.txt\n", 57},
    // an encrypted stored member: 12 bytes of encryption header come off
    // for the percentage, while the long listing shows the stored size
    {"encrypted, medium", FORMAT_MEDIUM, 20, 3, 1, 0, 0x1905, 112, 100, 0, 0x81A40000u,
     "-rw-r--r--  2.0 unx     100 B-  0% stor  5-Aug-92 14:03 dir/name.txt\n", 57},
    {"encrypted, long", FORMAT_LONG, 20, 3, 1, 0, 0x1905, 112, 100, 1, 0x81A40000u,
     "-rw-r--r--  2.0 unx     100 T-     112 stor  5-Aug-92 14:03 dir/name.txt\n", 61},
    {"all wide, short", FORMAT_SHORT, 100, 3, 0, 65535, 0x2821, 4294967295u, 4294967295u, 0,
     0x81A40000u, "-rw-r--r--  10.0 unx 4294967295 b- u65535  1-Jan-100 14:03 dir/name.txt\n", 60},
    {"all wide, medium", FORMAT_MEDIUM, 100, 3, 0, 65535, 0x2821, 4294967295u, 4294967295u, 0,
     0x81A40000u, "-rw-r--r--  10.0 unx 4294967295 b-  0% u65535  1-Jan-100 14:03 dir/name.txt\n",
     64},
    {"all wide, long", FORMAT_LONG, 100, 3, 0, 65535, 0x2821, 4294967295u, 4294967295u, 0,
     0x81A40000u,
     "-rw-r--r--  10.0 unx 4294967295 b- 4294967295 u65535  1-Jan-100 14:03 dir/name.txt\n", 71},
};

// Prints each row on its own and compares the status, the whole line and the place of the name.
// The last check also holds the table to account, since an expected line and its name_column are
// written separately.
static void check_rows(const LineCase *cases, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const LineCase &c = cases[i];
        int rc = -1;
        std::string line = print_line(c, &rc);
        EXPECT_EQ(rc, RESULT_OK) << c.what;
        EXPECT_EQ(line, c.expected) << c.what;
        // find counts from 0, so a name at column 53 is found at index 52. A missing name gives
        // npos, which fails as well.
        EXPECT_EQ(line.find(NAME), (size_t)(c.name_column - 1)) << c.what;
    }
}

TEST(EntryLineColumns, EveryAttributeTextKeepsFifteenColumns)
{
    check_rows(attribute_cases, sizeof attribute_cases / sizeof attribute_cases[0]);
    // A second pass looks only at the blanks around the host, independently of the expected texts
    // in the table.
    for (const LineCase &c : attribute_cases) {
        int rc = -1;
        std::string line = print_line(c, &rc);
        // Indexes 15 and 19 are read next, so the line needs at least 20 characters.
        ASSERT_GE(line.size(), 20u) << c.what;
        // Index 15 is column 16 and index 19 is column 20, the blanks on both sides of the
        // three-letter host.
        EXPECT_EQ(line[15], ' ') << c.what;
        EXPECT_EQ(line[19], ' ') << c.what;
    }
}

TEST(EntryLineColumns, AWideValuePushesTheRestRight)
{
    // The usual name columns are 53, 57 and 61 for short, medium and long, and each extra
    // character adds one. In the last row the version adds 1, the two sizes 3 each, the method 2
    // and the year 1, which gives 61 + 10 = 71.
    check_rows(wide_cases, sizeof wide_cases / sizeof wide_cases[0]);
}

// Many rows' lines, printed one after the other into one capture.
static std::vector<std::string> print_lines(const std::vector<LineCase> &cases)
{
    CapturedStreams streams;
    if (streams.out() == nullptr) {
        ADD_FAILURE() << "no temporary file for the listing";
        return {};
    }
    for (const LineCase &c : cases) {
        // The needed version is 0 here but 20 in print_line. The same lines are expected either
        // way, as these formats do not show it.
        CentralEntry entry = entry_of(c, 0);
        ArchiveInput in = {};
        EXPECT_EQ(format_printers(c.format)->member(&in, &entry, 0), RESULT_OK) << c.what;
    }
    std::vector<std::string> lines;
    // Read once after the last row, then cut into lines, which is far cheaper than a temporary
    // file for each of many thousand rows.
    std::string text = streams.out_text();
    // Cuts after each newline and keeps it in the piece, so callers compare complete lines.
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        // A last piece without a newline is taken up to the end of the text. For "ab", end becomes
        // 1, the piece is two characters long and start becomes 2, which ends the loop.
        if (end == std::string::npos)
            end = text.size() - 1;
        lines.push_back(text.substr(start, end + 1 - start));
        start = end + 1;
    }
    // This expectation does not stop the caller, so callers assert the same count again before
    // they index the lines by row.
    EXPECT_EQ(lines.size(), cases.size());
    return lines;
}

// A row with the usual sizes, deflate method and date. The host is a parameter, so it is not
// limited to Unix. The null expected text means that such rows must not go to check_rows.
static LineCase unix_row(ListingFormat format, uint8_t version, uint8_t host, uint32_t external)
{
    return {"", format, version, host, 0, 8, 0x1905, 1234567, 7654321, 0, external, nullptr, 0};
}

// The attribute field by its rule, written with snprintf: the host's text,
// the version "%u.%u" at column 13 when the text is shorter than 12, the
// field at least 15 columns; then the host's abbreviation.
static std::string expected_attributes(uint8_t version, uint8_t host, uint32_t external)
{
    // Indexed by host number. Entry 20 stands for all hosts from 20 up, which the lookup at the
    // end reaches by capping the index.
    static const char *const hosts[] = {"dos", "ami", "vms", "unx", "cms", "atr", "os2",
                                        "mac", "zzz", "cpm", "ntf", "mvs", "vse", "acn",
                                        "vft", "mvs", "beo", "tan", "400", "osx", "???"};
    char text[32];
    auto mode = (uint16_t)(external >> 16);
    // Hosts 0 and 6 print the low attribute byte as words. 0x27 gives "arc,hid,rdo,sys", exactly
    // 15 characters, while 0x00 still gives ",,rw," because the commas stay and a writable member
    // says rw.
    if (host == 0 || host == 6) {
        snprintf(text, sizeof text, "%s,%s,%s,%s", external & 0x20 ? "arc" : "",
                 external & 0x02 ? "hid" : "", external & 0x01 ? "rdo" : "rw",
                 external & 0x04 ? "sys" : "");
    } else if (host == 2) {
        std::string groups;
        // Takes the three groups from the highest bits down, three bits at a time, with a comma
        // after the first two.
        for (int shift = 6; shift >= 0; shift -= 3) {
            unsigned bits = (unsigned)(mode >> shift) & 7;
            // Bit 1 of a group yields both W and D, with E between them when bit 0 is set. 0x1FA
            // splits into 7, 7 and 2 and gives "RWED,RWED,WD", 12 characters and so no version;
            // 0x1F9 ends in E, has 11 characters and keeps it.
            groups += std::string(bits & 4 ? "R" : "") + (bits & 2 ? "W" : "") +
                      (bits & 1 ? "E" : "") + (bits & 2 ? "D" : "") + (shift > 0 ? "," : "");
        }
        snprintf(text, sizeof text, "%s", groups.c_str());
    } else {
        // The letters come from the program's own function, so for these hosts the comparison is
        // about the padding, the version and the host behind them.
        unix_mode_string(mode, text);
    }
    char field[64];
    // Padding to 12 puts the version at column 13. A text of 12 or more characters leaves no room
    // and the version is dropped.
    if (strlen(text) < 12)
        snprintf(field, sizeof field, "%-12s%u.%u", text, version / 10u, version % 10u);
    else
        snprintf(field, sizeof field, "%s", text);
    char line[80];
    // The width of 15 is a minimum: "10.0" after 12 columns makes 16 characters and moves the host
    // one column to the right.
    snprintf(line, sizeof line, "%-15s %s ", field, hosts[host < 20 ? host : 20]);
    return line;
}

TEST(EntryLineColumns, EveryAttributeTextByItsRule)
{
    std::vector<LineCase> rows;
    // The counter is 32 bits wide because a 16-bit one would wrap from 0xFFFF to 0 and the loop
    // would not end.
    for (uint32_t mode = 0; mode <= 0xFFFF; ++mode)
        rows.push_back(unix_row(FORMAT_SHORT, 20, 3, mode << 16));
    for (uint32_t attributes = 0; attributes <= 0xFF; ++attributes) {
        // The 0xABCD in the upper half must leave no trace in the line, since host 0 prints only
        // the low byte.
        rows.push_back(unix_row(FORMAT_MEDIUM, 20, 0, 0xABCD0000u | attributes));
        rows.push_back(unix_row(FORMAT_LONG, 100, 6, attributes));
    }
    for (uint32_t mode = 0; mode <= 0x1FF; ++mode) {
        rows.push_back(unix_row(FORMAT_SHORT, 20, 2, mode << 16));
        // The seven bits above the nine protection bits are set here and must change nothing.
        // Version 255 adds the widest version text.
        rows.push_back(unix_row(FORMAT_SHORT, 255, 2, (0xFE00u | mode) << 16));
    }
    // 256 hosts with 52 versions each, 0 to 255 in steps of 5. In 0xA1FF0020 both halves carry a
    // value, a symbolic link with all permissions above and the archive bit below, so a host that
    // reads the wrong half shows it.
    for (unsigned host = 0; host <= 255; ++host)
        for (unsigned version = 0; version <= 255; version += 5)
            rows.push_back(unix_row(FORMAT_SHORT, (uint8_t)version, (uint8_t)host, 0xA1FF0020u));
    std::vector<std::string> lines = print_lines(rows);
    ASSERT_EQ(lines.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const LineCase &c = rows[i];
        std::string expected = expected_attributes(c.version, c.host, c.external);
        // Only the start of the line up to the blank after the host is compared, as the rest
        // differs between formats. The assertion stops at the first mismatch instead of reporting
        // up to 80384 rows.
        ASSERT_EQ(lines[i].substr(0, expected.size()), expected)
            << "host " << (unsigned)c.host << " version " << (unsigned)c.version << " attributes 0x"
            << std::hex << c.external;
    }
}

// The size columns and the percentage by "%7lu" and "%3ld%%", at each
// width's edges, the percentage against percent_saved itself.
TEST(EntryLineColumns, SizesAndPercentagesAtEveryWidth)
{
    // Mostly the smallest and largest numbers of a digit count, with zero, the largest 32-bit
    // value and some sizes around one and two million. All 23 are paired with each other, in three
    // variants each, which makes 1587 rows.
    static const uint32_t sizes[] = {0,       1,       9,       10,      99,         100,
                                     999,     1000,    1001,    9999,    10000,      99999,
                                     100000,  999999,  1000000, 1000999, 9999999,    10000000,
                                     2000000, 2000001, 5000000, 1999999, 4294967295u};
    std::vector<LineCase> rows;
    for (uint32_t unpacked : sizes)
        for (uint32_t packed : sizes) {
            // One row is changed and pushed three times: long, medium, then medium and encrypted.
            // push_back stores a copy, so later changes do not reach the rows already stored.
            LineCase row = unix_row(FORMAT_LONG, 20, 3, 0x81A40000u);
            row.unpacked = unpacked;
            row.packed = packed;
            rows.push_back(row);
            row.format = FORMAT_MEDIUM;
            rows.push_back(row);
            row.flags = 1; // encrypted: 12 bytes come off the data
            rows.push_back(row);
        }
    std::vector<std::string> lines = print_lines(rows);
    ASSERT_EQ(lines.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const LineCase &c = rows[i];
        char middle[64];
        char letter = c.flags & 1 ? 'B' : 'b';
        if (c.format == FORMAT_LONG) {
            // The long format shows the packed size as stored, in at least seven columns.
            snprintf(middle, sizeof middle, " %7u %c- %7u defN ", c.unpacked, letter, c.packed);
        } else {
            // Signed 64-bit arithmetic, because an encrypted row with fewer than 12 packed bytes
            // goes below zero: 0 packed bytes give -12, where unsigned arithmetic would give a
            // huge size.
            int64_t data = (int64_t)c.packed - (c.flags & 1 ? 12 : 0);
            // The three-column percentage follows the dash directly, so 84 prints as "b- 84%" and
            // 100 as "b-100%", without a blank between them.
            snprintf(middle, sizeof middle, " %7u %c-%3lld%% defN ", c.unpacked, letter,
                     (long long)percent_saved(c.unpacked, data));
        }
        std::string expected =
            std::string("-rw-r--r--  2.0 unx") + middle + " 5-Aug-92 14:03 " + NAME + "\n";
        EXPECT_EQ(lines[i], expected) << "unpacked " << c.unpacked << " packed " << c.packed;
    }
}

// Each method the table names, with every pair of option bits, and the
// type letters.
TEST(EntryLineColumns, MethodsAndTypeLettersFromTheTables)
{
    // Rows are methods 0 to 8, columns the value of the two option bits. Only methods 6 and 8
    // depend on them: for method 6 the lower bit picks i4 or i8 and the upper one 2 or 3.
    static const char *const methods[9][4] = {
        {"stor", "stor", "stor", "stor"}, {"shrk", "shrk", "shrk", "shrk"},
        {"re:1", "re:1", "re:1", "re:1"}, {"re:2", "re:2", "re:2", "re:2"},
        {"re:3", "re:3", "re:3", "re:3"}, {"re:4", "re:4", "re:4", "re:4"},
        {"i4:2", "i8:2", "i4:3", "i8:3"}, {"tokn", "tokn", "tokn", "tokn"},
        {"defN", "defX", "defF", "def?"}};
    // flags (encrypted, data descriptor) and the text bit
    static const struct {
        uint16_t flags;
        uint16_t internal;
        // The first letter is t for text and b otherwise, in upper case when the member is
        // encrypted. The second is l with a data descriptor and a dash without one.
        const char *letters;
    } types[] = {{0, 0, "b-"}, {0, 1, "t-"}, {1, 0, "B-"}, {1, 1, "T-"},
                 {8, 0, "bl"}, {8, 1, "tl"}, {9, 0, "Bl"}, {9, 1, "Tl"}};
    std::vector<LineCase> rows;
    // Filled in the same innermost loop as rows, so equal indexes belong together through all 9 *
    // 4 * 8 = 288 combinations.
    std::vector<std::string> expected;
    for (uint16_t method = 0; method < 9; ++method)
        for (unsigned bits = 0; bits < 4; ++bits)
            for (const auto &type : types) {
                LineCase row = unix_row(FORMAT_SHORT, 20, 3, 0x81A40000u);
                row.method = method;
                // The shift puts the option pair into flag bits 1 and 2, clear of bits 0 and 3
                // used by the type: flags 9 with option 3 give 9 | 6 = 15.
                row.flags = (uint16_t)(type.flags | bits << 1);
                row.internal = type.internal;
                rows.push_back(row);
                expected.push_back(std::string("-rw-r--r--  2.0 unx 7654321 ") + type.letters +
                                   " " + methods[method][bits] + "  5-Aug-92 14:03 " + NAME + "\n");
            }
    std::vector<std::string> lines = print_lines(rows);
    ASSERT_EQ(lines.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(lines[i], expected[i])
            << "method " << rows[i].method << " flags " << rows[i].flags;
}

// The name ends the line whatever its length, as the bytes before its first
// zero byte: the lengths around the widths it is copied in, each with no
// zero byte, and one at its start, after its first byte, in its middle and
// as its last byte.
TEST(EntryLineColumns, TheNameUpToItsFirstZeroByteAtEveryCopyWidth)
{
    const LineCase c = usual("name", FORMAT_SHORT, "");
    const std::string before_name = "-rw-r--r--  2.0 unx 7654321 b- defN  5-Aug-92 14:03 ";
    // Lengths just below, at and just above 16, 32 and 64, some around 48, the single byte and one
    // long name.
    const size_t lengths[] = {1, 15, 16, 17, 31, 32, 33, 47, 48, 63, 64, 65, 200};
    for (size_t length : lengths) {
        // The value length stands for no zero byte inside the name. For a name of one byte several
        // of these places coincide, which only repeats a case.
        const size_t zero_places[] = {length, 0, 1, length / 2, length - 1};
        for (size_t zero_at : zero_places) {
            char name[256] = {};
            // 7 and 26 have no common factor, so all 26 letters appear before the pattern repeats
            // and a piece copied to the wrong place shows up.
            for (size_t i = 0; i < length; ++i)
                name[i] = (char)('a' + (i * 7) % 26);
            if (zero_at < length)
                name[zero_at] = 0;
            CentralEntry entry = entry_of(c, 20);
            // The header keeps the full length even when a zero byte cuts the name short, so the
            // printer has to find the zero itself. Both name pointers and the size are replaced
            // too, as entry_of has set up NAME.
            entry.header.name_length = (uint16_t)length;
            entry.name = name;
            entry.name_size = length;
            entry.text = name;
            std::string what =
                std::to_string(length) + " bytes, zero at " + std::to_string(zero_at);
            CapturedStreams streams;
            ASSERT_NE(streams.out(), nullptr);
            ArchiveInput in = {};
            EXPECT_EQ(format_printers(FORMAT_SHORT)->member(&in, &entry, 0), RESULT_OK) << what;
            // The expected name is built with an explicit length. For 32 bytes with the zero at 16
            // it has 16 letters; with the zero at 0 it is empty and the newline follows the date
            // and its blank.
            EXPECT_EQ(streams.out_text(),
                      before_name + std::string(name, zero_at < length ? zero_at : length) + "\n")
                << what;
        }
    }
}

// A name read into entry_name is copied by entry_name_length, the bytes
// behind it in the buffer left from a longer name: the line still ends at
// its first zero byte, whatever its length.
TEST(NameLine, TheNameReadUpToItsFirstZeroByteAtEveryCopyWidth)
{
    const LineCase c = usual("name", FORMAT_NAMES_ONLY, "");
    const size_t lengths[] = {1, 15, 16, 17, 31, 32, 33, 47, 48, 63, 64, 65, 200};
    for (size_t length : lengths) {
        const size_t zero_places[] = {length, 0, 1, length / 2, length - 1};
        for (size_t zero_at : zero_places) {
            // Stands in for the rest of a longer name. Bytes copied from beyond the current name
            // would show as z in the line. The buffer has to hold at least these 300 bytes.
            memset(entry_name, 'z', 300);
            for (size_t i = 0; i < length; ++i)
                entry_name[i] = (char)('a' + (i * 7) % 26);
            if (zero_at < length)
                entry_name[zero_at] = 0;
            // Ends the name right behind its last byte; from the next byte on the z filling
            // remains.
            entry_name[length] = 0;
            // The global length has to match the bytes just written, because the copy goes by it
            // and not by the entry alone.
            entry_name_length = length;
            // A separate copy of the expected text, taken before printing, so the comparison does
            // not depend on what the shared buffer holds afterwards.
            std::string name(entry_name, zero_at < length ? zero_at : length);
            CentralEntry entry = entry_of(c, 20);
            entry.header.name_length = (uint16_t)length;
            entry.name = entry_name;
            entry.name_size = length;
            entry.text = entry_name;
            std::string what =
                std::to_string(length) + " bytes, zero at " + std::to_string(zero_at);
            CapturedStreams streams;
            ASSERT_NE(streams.out(), nullptr);
            ArchiveInput in = {};
            EXPECT_EQ(format_printers(FORMAT_NAMES_ONLY)->member(&in, &entry, 0), RESULT_OK)
                << what;
            EXPECT_EQ(streams.out_text(), name + "\n") << what;
        }
    }
    // The buffer and its length are global, so they are emptied together for the tests that run
    // later in the same process.
    entry_name[0] = 0;
    entry_name_length = 0;
}
