// Unit tests of the verbose report of a member whose extra field cannot be
// loaded, of where each listing reports such a field, and of the report's
// values built from tables.
#include "report/verbose.h"
#include "report/version_text.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "archive/attributes.h"
#include "archive/field_reader.h"
#include "archive/result.h"
#include "cli/entry.h"
#include "platform/platform.h"
#include "report/datetime.h"
#include "report/method_text.h"
#include "test_support.h"

// A central directory of two OS/2 HPFS members, each with an extra field,
// and the end record behind it; there are no local headers.
static std::vector<uint8_t> two_member_directory(void)
{
    // The archive built here is 148 bytes: headers of 46 + 6 + 8 = 60 and 46 + 7 + 13 = 66 bytes,
    // then the 22-byte end record. The report texts below spell out the directory's 126 bytes, so
    // a change to a name or an extra field must be carried into them.
    std::vector<ArchiveMember> members(2);
    members[0].name = "ea.cmd";
    members[0].extra = {0x09, 0x00, 0x04, 0x00, 0x10, 0x27, 0x00, 0x00}; // 10000 bytes of EAs
    members[1].name = "big.dat";
    // announces 20000 bytes of EAs when it can be loaded
    members[1].extra = {0x09, 0x00, 0x09, 0x00, 0x20, 0x4E, 0x00,
                        0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    // Both members get the same host, date and attributes, so their expected reports differ only
    // in index, name, extra field length and the note on that field.
    for (ArchiveMember &m : members) {
        m.host = 6;
        // The DOS time packs hours, minutes and halved seconds: 0x7068 holds 14, 3 and 8, and the
        // 8 is shown as 16 seconds.
        m.dos_time = 0x7068; // 14:03:16
        // The DOS date packs years since 1980, month and day: 0x1905 holds 12, 8 and 5.
        m.dos_date = 0x1905; // 1992-08-05
        m.external_attributes = 0;
    }
    return central_directory_archive(members);
}

// The directory starts the file, so its offset is 0 and the end record lies right behind it at
// 126, or 7Eh. Both offsets agree only because nothing stands before the directory.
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

// Builds the report expected for one member. Just the index, the name with its length, the extra
// field's length and the note vary; all other lines are fixed to the values that
// two_member_directory gives both members.
static std::string member_report(int index, const char *name, int extra_length,
                                 const char *extra_note)
{
    // snprintf cuts off a text that would not fit, so a much longer note would show up as a
    // mismatch and not as an overrun.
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
    // The return converts the buffer to a std::string, so the result outlives this local array.
    return text;
}

static const char ea_10000[] =
    "\n  This file has 10000 bytes of OS/2 EA's in the local extra field.\n"
    "  (May not match OS/2 \"dir\" amount due to storage method.)\n\n";
static const char ea_20000[] =
    "\n  This file has 20000 bytes of OS/2 EA's in the local extra field.\n"
    "  (May not match OS/2 \"dir\" amount due to storage method.)\n\n";
static const char unknown_extra[] = "\n  There is an unknown extra field (skipping).\n";

// What one run leaves behind: its exit code and the text of each stream, kept apart. The order
// between the two streams is lost here; combined_with_limit keeps it.
struct ReportRun {
    int code;
    std::string out, err;
};

// Runs arcsift with options on path, loading extra fields of at most limit
// bytes.
static ReportRun run_with_limit(const std::string &options, const std::string &path, size_t limit)
{
    Arguments arguments({options, "--h", path});
    // The code stays at -1 when the program was never run, so a caller that expects RESULT_OK
    // fails as well.
    ReportRun run = {-1, "", ""};
    CapturedStreams streams;
    // A fatal gtest assertion cannot be used in a function that returns a value, so the failure is
    // recorded and the function returns by hand.
    if (streams.out() == nullptr || streams.err() == nullptr) {
        ADD_FAILURE() << "no temporary files for the streams";
        return run;
    }
    // The limit is a global that must be set before arcsift_main runs. Each run sets its own, so
    // no test depends on the limit of the one before.
    extra_field_limit = limit;
    run.code = arcsift_main(arguments.count(), arguments.vector());
    // The program runs many times within this one process, so its state is reset after each run,
    // before the next can start.
    reset_run_state();
    run.out = streams.out_text();
    run.err = streams.err_text();
    return run;
}

// Both streams into one file, for the order in which their lines arrive.
static std::string combined_with_limit(const std::string &options, const std::string &path,
                                       size_t limit)
{
    Arguments arguments({options, "--h", path});
    // The streams are globals shared with all other tests. The old ones are kept so that they can
    // be put back before the temporary file is closed; otherwise later output would go to a closed
    // file.
    FILE *saved_out = platform_out, *saved_err = platform_err;
    FILE *both = tmpfile();
    // This check comes before the globals are changed, so the early return has nothing to restore.
    if (both == nullptr) {
        ADD_FAILURE() << "no temporary file for the streams";
        return "";
    }
    // Both names refer to the same FILE, with one buffer and one position, so output and warnings
    // land in the order they are written. Two handles on one file would buffer separately and
    // could mix up that order.
    platform_out = both;
    platform_err = both;
    extra_field_limit = limit;
    arcsift_main(arguments.count(), arguments.vector());
    reset_run_state();
    platform_out = saved_out;
    platform_err = saved_err;
    // A stream that was just written must be flushed or repositioned before it is read, and
    // reading has to begin at the first byte.
    fflush(both);
    rewind(both);
    std::string text;
    // The character is held in an int so that EOF stays distinct from a byte of value 0xFF.
    for (int c; (c = fgetc(both)) != EOF;)
        text.push_back((char)c);
    // A file from tmpfile is deleted when it is closed, so nothing is left to remove.
    fclose(both);
    return text;
}

static ReportRun run_verbose(const std::string &path, size_t limit)
{
    return run_with_limit("-v", path, limit);
}

// The extra field belongs to its member: when one member's field is too
// long to load, the report finds no field at all (not the previous
// member's) and calls the field unknown, and the walk goes on.
TEST(PrintEntryReport, AnExtraFieldThatCannotBeLoadedIsReportedAsUnknown)
{
    const char *saved_option_words = getenv("ARCSIFT");
    // The words are copied because unsetenv may invalidate the pointer from getenv. After that the
    // pointer serves only to tell a variable that was set, even to nothing, from one that was not.
    std::string option_words = saved_option_words != nullptr ? saved_option_words : "";
    // The variable is taken away for the runs so that a value in the tester's environment cannot
    // alter the output compared below.
    unsetenv("ARCSIFT");
    std::string path = testing::TempDir() + "arcsift_verbose_test_extra.zip";
    std::vector<uint8_t> archive = two_member_directory();
    // Checks the 60 + 66 + 22 bytes on which the offsets in report_opening rest, so that a change
    // in the archive builder is noticed here and not as a puzzling difference in the report.
    ASSERT_EQ(archive.size(), 148u);
    // A fatal failure inside a helper leaves only the helper; this wrapper makes it end the test
    // too, so the program is not run on an absent or partial file.
    ASSERT_NO_FATAL_FAILURE(write_file(path, archive));

    // The first run loads both fields and shows that big.dat's field is readable; the later
    // "unknown" therefore comes from the limit alone.
    ReportRun loaded = run_verbose(path, EXTRA_CAPACITY);
    EXPECT_EQ(loaded.code, RESULT_OK);
    EXPECT_EQ(loaded.err, "");
    // The lengths 8 and 13 count the 4-byte head of each block as well as its 4 or 9 bytes of
    // data.
    EXPECT_EQ(loaded.out, report_opening + member_report(0, "ea.cmd", 8, ea_10000) +
                              member_report(1, "big.dat", 13, ea_20000) + "\n");

    // The second member's 13 bytes are one more than the limit.
    ReportRun refused = run_verbose(path, 12);
    // A refused field is only a warning: the exit code remains RESULT_OK.
    EXPECT_EQ(refused.code, RESULT_OK);
    EXPECT_EQ(refused.err, "warning:  extra field too long (13).  Ignoring...\n");
    // The refused member still shows a length of 13 bytes; only the note changes. Had the first
    // member's field been left in place, the note would wrongly speak of 10000 bytes here.
    EXPECT_EQ(refused.out, report_opening + member_report(0, "ea.cmd", 8, ea_10000) +
                               member_report(1, "big.dat", 13, unknown_extra) + "\n");
    // The warning comes after the lines built ahead of the field.
    std::string report = report_opening + member_report(0, "ea.cmd", 8, ea_10000) +
                         member_report(1, "big.dat", 13, unknown_extra) + "\n";
    // The note occurs once, in the second member's report, so its position splits the expected
    // text into what comes before the warning and what comes after it.
    size_t note = report.rfind(unknown_extra);
    EXPECT_EQ(combined_with_limit("-v", path, 12),
              report.substr(0, note) + "warning:  extra field too long (13).  Ignoring...\n" +
                  report.substr(note));
    remove(path.c_str());
    // The variable is put back only if it existed, since setting it to an empty text would not be
    // the same as leaving it unset.
    if (saved_option_words != nullptr)
        setenv("ARCSIFT", option_words.c_str(), 1);
}

// The two members above and a third whose local-header offset is in its
// ZIP64 block, 16 bytes of extra field in all.
static std::vector<uint8_t> three_member_directory(void)
{
    std::vector<ArchiveMember> members(3);
    members[0].name = "ea.cmd";
    members[0].extra = {0x09, 0x00, 0x04, 0x00, 0x10, 0x27, 0x00, 0x00};
    members[1].name = "big.dat";
    members[1].extra = {0x09, 0x00, 0x09, 0x00, 0x20, 0x4E, 0x00,
                        0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    members[2].name = "z64.bin";
    // In a ZIP header the all-ones value says that the real offset is in the ZIP64 block, so this
    // member's extra field is needed even by a listing that does not show it.
    members[2].local_offset = 0xFFFFFFFFu;
    // Block 1 carries 8 bytes, the little-endian offset 0x123456789. A second block with id 0xBBAA
    // and no data follows, which gives 12 + 4 = 16 bytes.
    members[2].extra = {0x01, 0x00, 0x08, 0x00, 0x89, 0x67, 0x45, 0x23,
                        0x01, 0x00, 0x00, 0x00, 0xAA, 0xBB, 0x00, 0x00};
    for (ArchiveMember &m : members) {
        m.host = 6;
        m.external_attributes = 0;
    }
    return central_directory_archive(members);
}

// A field too long to load is reported only where today's readers of it
// stand: in the names-only listing, which shows no field, only where its
// ZIP64 values are needed, before that member's line; in the JSON listing
// before the member's record, which then has no blocks.
TEST(ExtraFieldLimit, ARefusedFieldIsReportedWhereItIsNeeded)
{
    const char *saved_option_words = getenv("ARCSIFT");
    std::string option_words = saved_option_words != nullptr ? saved_option_words : "";
    unsetenv("ARCSIFT");
    std::string path = testing::TempDir() + "arcsift_verbose_test_limit.zip";
    ASSERT_NO_FATAL_FAILURE(write_file(path, three_member_directory()));
    const std::string too_long_16 = "warning:  extra field too long (16).  Ignoring...\n";

    // The limits sit at the edges of the field lengths 8, 13 and 16: 15 refuses just the last, 12
    // the last two and 0 all three. The combined text is the same in those three rows, since only
    // the ZIP64 member's field is needed.
    const struct {
        const char *what;
        size_t limit;
        std::string combined;
    } names_cases[] = {
        {"every field loaded", EXTRA_CAPACITY, "ea.cmd\nbig.dat\nz64.bin\n"},
        {"the first two loaded, the ZIP64 member's refused", 15,
         "ea.cmd\nbig.dat\n" + too_long_16 + "z64.bin\n"},
        {"the second refused, not needed", 12, "ea.cmd\nbig.dat\n" + too_long_16 + "z64.bin\n"},
        {"every field refused", 0, "ea.cmd\nbig.dat\n" + too_long_16 + "z64.bin\n"},
    };
    for (const auto &c : names_cases) {
        SCOPED_TRACE(c.what);
        ReportRun run = run_with_limit("-1", path, c.limit);
        EXPECT_EQ(run.code, RESULT_OK);
        EXPECT_EQ(run.out, "ea.cmd\nbig.dat\nz64.bin\n");
        // A field as long as the limit is still loaded, hence the comparison with 16 itself. The
        // fields of 8 and 13 bytes never appear in the expected warnings, whatever the limit.
        EXPECT_EQ(run.err, c.limit >= 16 ? "" : too_long_16);
        // The program runs again with both streams joined, because the separate texts above cannot
        // show that the warning precedes the line of z64.bin.
        EXPECT_EQ(combined_with_limit("-1", path, c.limit), c.combined);
    }

    // Limit 12: the second member's 13 bytes and the third's 16 are refused.
    ReportRun json = run_with_limit("-j", path, 12);
    EXPECT_EQ(json.code, RESULT_OK);
    EXPECT_EQ(json.err, "warning:  extra field too long (13).  Ignoring...\n"
                        "warning:  extra field too long (16).  Ignoring...\n");
    std::vector<std::string> records;
    // Each record is a line. Text behind the last newline would not be collected, so a record
    // counts only if its line is ended.
    for (size_t start = 0, end; (end = json.out.find('\n', start)) != std::string::npos;
         start = end + 1)
        records.push_back(json.out.substr(start, end - start));
    // The refusals for members 1 and 2 each stand right before the record of their member; member
    // 0, whose 8 bytes fit the limit, has none.
    std::vector<std::string> expected_order = {"archive",    "member", "diagnostic", "member",
                                               "diagnostic", "member", "totals"};
    // This must be fatal, since the checks below index the records directly, up to number 5.
    ASSERT_EQ(records.size(), expected_order.size()) << json.out;
    // Searching backwards from position 0 can match only at the start of the record, so this tests
    // a prefix; the result is 0 when it is there.
    for (size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(records[i].rfind("{\"type\":\"" + expected_order[i] + "\"", 0), 0u) << records[i];
    // The second member's record refuses its field; the walk refuses the
    // ZIP64 member's when it reads that member.
    EXPECT_NE(records[2].find("\"kind\":\"extra_field_too_long\",\"length\":13,"),
              std::string::npos)
        << records[2];
    EXPECT_NE(records[4].find("\"kind\":\"extra_field_too_long\",\"length\":16,"),
              std::string::npos)
        << records[4];
    // The first member is the counterpart: its field is loaded and its block, id 9, is listed, so
    // the empty lists below are not simply what each record holds.
    EXPECT_NE(records[1].find("\"extra\":[{\"id\":9,"), std::string::npos) << records[1];
    EXPECT_NE(records[3].find("\"index\":1,"), std::string::npos) << records[3];
    EXPECT_NE(records[3].find("\"extra\":[]"), std::string::npos) << records[3];
    // 4294967295 is the 0xFFFFFFFF of the header. With the ZIP64 block refused there is nothing to
    // replace it, so the marker itself is reported.
    EXPECT_NE(records[5].find("\"local_offset\":4294967295,"), std::string::npos) << records[5];
    EXPECT_NE(records[5].find("\"zip64_values\":[]"), std::string::npos) << records[5];
    EXPECT_NE(records[5].find("\"extra\":[]"), std::string::npos) << records[5];
    remove(path.c_str());
    if (saved_option_words != nullptr)
        setenv("ARCSIFT", option_words.c_str(), 1);
}

// The text builders return the end of what they wrote, so a call on the buffer's start and that
// end yields exactly the built text, whether or not a terminator follows.
static std::string text_between(const char *start, const char *end)
{
    return std::string(start, (size_t)(end - start));
}

// These labels are macros because the table in the next test joins them to its texts as adjacent
// string literals, which a variable could not do.
#define NEEDED_HOST_LABEL "  minimum operating system compatibility required:  "
#define NEEDED_VERSION_LABEL "  minimum software version required to extract:     "

// The report's lines from the minimum host through the method lines, for
// each of 160 combinations of the values that decide them (the version
// needed and its host, every method known and one unknown, each setting of
// the option bits), then for each again in the reverse order: each
// member's own lines.
TEST(PrintEntryReport, TheNeededAndMethodLinesAreEachMembersOwn)
{
    const char *saved_option_words = getenv("ARCSIFT");
    std::string option_words = saved_option_words != nullptr ? saved_option_words : "";
    unsetenv("ARCSIFT");
    // Each text starts with the host's value, goes over the line end and the next label, and ends
    // with the version's value, so one string checks two report lines. Version 45 reads as 4.5 and
    // 100 as 10.0.
    const struct {
        uint8_t host, version;
        const char *text; // the two lines' values
    } neededs[] = {{0, 20, "MS-DOS or OS/2 FAT\n" NEEDED_VERSION_LABEL "2.0\n"},
                   {3, 10, "Unix\n" NEEDED_VERSION_LABEL "1.0\n"},
                   {6, 45, "OS/2 HPFS\n" NEEDED_VERSION_LABEL "4.5\n"},
                   {0, 100, "MS-DOS or OS/2 FAT\n" NEEDED_VERSION_LABEL "10.0\n"}};
    const uint16_t methods[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 99};
    // The index is the option value itself, 0 to 3, so the order of these words matters.
    const char *deflation_levels[] = {"normal", "maximum", "fastest", "undefined"};
    struct Combination {
        unsigned needed;
        uint16_t method, option;
    };
    std::vector<Combination> combinations;
    // Four pairs of version and host, ten methods and four option values give the 160
    // combinations.
    for (unsigned needed = 0; needed < 4; ++needed) {
        for (uint16_t method : methods) {
            for (uint16_t option = 0; option < 4; ++option)
                combinations.push_back({needed, method, option});
        }
    }
    // With the reversed copy there are 320 members, and members i and 319 - i share a combination.
    // Each change from one neighbour to the next is thus met in both directions, which would
    // expose a line carried over from the previous member.
    std::vector<Combination> order = combinations;
    order.insert(order.end(), combinations.rbegin(), combinations.rend());
    std::vector<ArchiveMember> members(order.size());
    for (size_t i = 0; i < members.size(); ++i) {
        char name[24];
        // The numbers run from 000 to 319, so three digits always suffice and each name keeps the
        // four bytes that the header size below counts on.
        snprintf(name, sizeof name, "m%03u", (unsigned)i);
        members[i].name = name;
    }
    std::vector<uint8_t> archive = central_directory_archive(members);
    // The fixed part of a central header is 46 bytes. The step of 50 holds only while these
    // members have no extra field and no comment; either would shift every later header.
    const size_t header_size = 46 + 4; // each name has four bytes
    std::vector<std::string> expected;
    for (size_t i = 0; i < order.size(); ++i) {
        const Combination &c = order[i];
        // The directory begins at byte 0 of the archive, so member 2, for example, has its header
        // at byte 100.
        uint8_t *header = archive.data() + i * header_size;
        // The values are written straight into the finished header: byte 6 is the version needed
        // and byte 7 its host, byte 8 the low half of the flags and byte 10 the low half of the
        // method.
        header[6] = neededs[c.needed].version;
        header[7] = neededs[c.needed].host;
        // The option occupies flag bits 1 and 2, so option 3 is stored as 6. Bit 0, which marks
        // encryption, stays clear.
        header[8] = (uint8_t)(c.option << 1);
        // One byte is enough because every method in the table is below 256.
        header[10] = (uint8_t)c.method;
        char name[64];
        // The method's name comes from the program's own builder, so this test checks which member
        // a line belongs to; the wording of the names is checked in the ReportValues tests.
        std::string lines = std::string(NEEDED_HOST_LABEL) + neededs[c.needed].text +
                            "  compression method:                               " +
                            text_between(name, put_report_method_name(name, c.method)) + "\n";
        // For imploded members the low option bit chooses the dictionary and the high one the
        // trees: option 1 gives 8K and 2 trees, option 2 gives 4K and 3. The other methods carry
        // the same bits but, apart from deflation, must show no extra line.
        if (c.method == 6) {
            lines += std::string("  size of sliding dictionary (implosion):           ") +
                     (c.option & 1 ? "8K" : "4K") +
                     "\n  number of Shannon-Fano trees (implosion):         " +
                     (c.option & 2 ? "3" : "2") + "\n";
        } else if (c.method == 8) {
            lines += std::string("  compression sub-type (deflation):                 ") +
                     deflation_levels[c.option] + "\n";
        }
        expected.push_back(lines);
    }
    std::string path = testing::TempDir() + "arcsift_verbose_test_methods.zip";
    ASSERT_NO_FATAL_FAILURE(write_file(path, archive));
    ReportRun run = run_verbose(path, EXTRA_CAPACITY);
    EXPECT_EQ(run.code, RESULT_OK);
    EXPECT_EQ(run.err, "");
    std::vector<std::string> found;
    // Cuts out each member's lines from the host label up to the security status. The search
    // resumes at the end of the piece, so the same label is not found twice.
    for (size_t start = 0; (start = run.out.find(NEEDED_HOST_LABEL, start)) != std::string::npos;) {
        size_t end = run.out.find("  file security status:", start);
        // Without this stop a missing end would become the next start, and the piece taken would
        // run on to the end of the report.
        ASSERT_NE(end, std::string::npos);
        found.push_back(run.out.substr(start, end - start));
        start = end;
    }
    // Equal counts are required first, because the loop below uses the same index for both lists.
    ASSERT_EQ(found.size(), expected.size());
    for (size_t i = 0; i < found.size(); ++i)
        EXPECT_EQ(found[i], expected[i]) << "member " << i;
    remove(path.c_str());
    if (saved_option_words != nullptr)
        setenv("ARCSIFT", option_words.c_str(), 1);
}

// The report's values from tables, some rows written out.
TEST(ReportValues, TableBuildersGiveTheReportsText)
{
    char text[64];
    // The last decimal digit stands behind the point and all the rest before it, so 255 gives
    // 25.5.
    const struct {
        uint8_t version;
        const char *expected;
    } versions[] = {{0, "0.0"},  {20, "2.0"},   {63, "6.3"},
                    {99, "9.9"}, {100, "10.0"}, {255, "25.5"}};
    for (const auto &c : versions)
        EXPECT_EQ(text_between(text, put_version_text(text, c.version)), c.expected)
            << "version " << (unsigned)c.version;
    const struct {
        uint16_t method;
        const char *expected;
    } methods[] = {{0, "none (stored)"}, {8, "deflated"},           {9, "deflated (Deflate64)"},
                   {12, "bzip2"},        {2, "reduced (factor 1)"}, {65535, "unknown (65535)"}};
    for (const auto &c : methods)
        EXPECT_EQ(text_between(text, put_report_method_name(text, c.method)), c.expected)
            << "method " << c.method;
    const struct {
        uint16_t date, time;
        const char *expected;
    } moments[] = {{0x1905, 0x7068, "5 Aug 1992 14:03:16"},
                   {0xFF9F, 0xBF7D, "31 Dec 2107 23:59:58"},
                   {0x0000, 0x0000, "0 ??? 1980 00:00:00"},
                   {0xFFFF, 0xFFFF, "31 ??? 2107 31:63:62"}};
    for (const auto &c : moments)
        EXPECT_EQ(text_between(text, put_report_datetime(text, c.date, c.time)), c.expected)
            << c.expected;
    // The top four bits pick the first letter, and an unknown kind gives "?". Special bits change
    // an execute place: set-user-id with execute gives "s", the sticky bit with execute "t", and
    // set-group-id without group execute "l", as in 0102644.
    const struct {
        uint16_t mode;
        const char *expected;
    } modes[] = {{0100644, "-rw-r--r--"}, {040755, "drwxr-xr-x"},  {0120777, "lrwxrwxrwx"},
                 {0104755, "-rwsr-xr-x"}, {0102644, "-rw-r-lr--"}, {041777, "drwxrwxrwt"},
                 {0000000, "?---------"}, {0170000, "?---------"}};
    for (const auto &c : modes)
        EXPECT_EQ(text_between(text, put_report_mode(text, c.mode)), c.expected) << c.expected;
}

// Each table builder gives exactly what the general builder beside it
// gives, for every value it takes: every version, method and mode, every
// date at three times and every time on three dates.
TEST(ReportValues, TableBuildersMatchTheGeneralOnesForEveryValue)
{
    // Two buffers are needed because both texts must exist at once when they are compared.
    char fast[64], general[64];
    // The counter is wider than the byte it is cast to; a uint8_t could never reach 256 and the
    // loop would not end.
    for (unsigned version = 0; version < 256; ++version) {
        snprintf(general, sizeof general, "%u.%u", version / 10, version % 10);
        ASSERT_EQ(text_between(fast, put_version_text(fast, (uint8_t)version)), general)
            << "version " << version;
    }
    for (unsigned method = 0; method <= 0xFFFF; ++method) {
        char *end = put_report_method_name(fast, (uint16_t)method);
        // A fatal assertion stops at the first difference, which keeps a faulty table from
        // producing thousands of failures.
        ASSERT_EQ(text_between(fast, end),
                  text_between(general, put_method_report_name(general, (uint16_t)method)))
            << "method " << method;
    }
    for (unsigned mode = 0; mode <= 0xFFFF; ++mode) {
        unix_mode_string((uint16_t)mode, general);
        ASSERT_EQ(text_between(fast, put_report_mode(fast, (uint16_t)mode)), general)
            << "mode " << mode;
    }
    // The fixed partners are all bits clear, an ordinary moment and all bits set.
    const uint16_t some_dates[] = {0x0000, 0x1905, 0xFFFF};
    const uint16_t some_times[] = {0x0000, 0x7068, 0xFFFF};
    for (unsigned field = 0; field <= 0xFFFF; ++field) {
        for (int i = 0; i < 3; ++i) {
            // Each value serves once as the date beside a fixed time and once as the time beside a
            // fixed date. That makes 65536 * 3 * 2 = 393216 comparisons instead of the 2^32 that
            // every pairing would take.
            const uint16_t pairs[2][2] = {{(uint16_t)field, some_times[i]},
                                          {some_dates[i], (uint16_t)field}};
            for (const auto &pair : pairs) {
                char *end = put_report_datetime(fast, pair[0], pair[1]);
                ASSERT_EQ(text_between(fast, end),
                          text_between(general,
                                       put_entry_datetime(general, pair[0], pair[1], DATE_VERBOSE)))
                    << "date " << pair[0] << ", time " << pair[1];
            }
        }
    }
}
