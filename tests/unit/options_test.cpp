// Unit tests of the command line: the words of ARCSIFT put ahead of the
// arguments, the option letters and their negation, the usage text and the
// resolution of the archive name.
#include "cli/options.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "archive/result.h"
#include "cli/entry.h"
#include "platform/platform.h"
#include "test_support.h"

namespace
{

// One text for count_option_words and the number of words it must report. The expected count
// includes an empty word at the front, so it can be larger than the number of visible words.
struct WordCountCase {
    const char *text;
    int words;
};
// Traced by hand, " a b " gives an empty word, "a" and "b", so 3; the space at its end adds
// nothing. A text of spaces alone and an empty text both count as 1, that one word being empty.
const WordCountCase word_count_cases[] = {
    {"-l", 1},     {"  -l", 2}, // leading spaces make an empty first word
    {"-l  ", 1},                // trailing spaces make none
    {"-l -h", 2},  {"a  b", 2},        {" ", 1},
    {"   ", 1},    {"\t-l", 1},      // a tab is an ordinary character
    {"-l\t-h", 1}, {"\"-l -h\"", 2}, // so are quotes
    {" a b ", 3},  {"-1 -s -m -l", 4}, {"", 1},
};

TEST(CountOptionWords, OnlySpacesSeparate)
{
    for (const WordCountCase &c : word_count_cases)
        EXPECT_EQ(count_option_words(c.text), c.words) << "text [" << c.text << "]";
}

// Tests of merge_option_variable, which reads the process environment and leaves an allocated
// vector behind. Both outlast a single test, so they are cleared on either side of it.
class MergeOptionVariable : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // ARCSIFT may be set in the shell that started the tests; its words would otherwise turn
        // up in the merged vectors.
        unsetenv("ARCSIFT");
        reset_run_state();
    }
    void TearDown() override
    {
        unsetenv("ARCSIFT");
        reset_run_state();
    }
};

TEST_F(MergeOptionVariable, UnsetOrEmptyLeavesTheArgumentsAlone)
{
    // nullptr stands for a variable that does not exist, "" for one that exists without a value.
    // Both must add no word, although count_option_words gives 1 for an empty text.
    const char *values[] = {nullptr, ""};
    for (const char *value : values) {
        SCOPED_TRACE(value == nullptr ? "unset" : "empty");
        if (value == nullptr)
            unsetenv("ARCSIFT");
        else
            setenv("ARCSIFT", value, 1);
        // Arguments puts a program name in front of the given words, so two words make a count of
        // 3.
        Arguments arguments({"-v", "a.zip"});
        int count = arguments.count();
        char **vector = arguments.vector();
        // The fault is armed for the first allocation and must read unchanged after the call: that
        // is the evidence that no allocation was attempted. A return of 0 alone would not show it.
        platform_faults.alloc_fails_at = 1; // nothing is allocated
        EXPECT_EQ(merge_option_variable(&count, &vector, "ARCSIFT"), 0);
        EXPECT_EQ(platform_faults.alloc_fails_at, 1);
        platform_faults = PlatformFaults{};
        EXPECT_EQ(count, 3);
        // Pointer equality, not equal contents: with nothing to merge the caller keeps the very
        // vector it passed in.
        EXPECT_EQ(vector, arguments.vector());
    }
}

// A value of ARCSIFT, the words typed by the user and the sequence expected from joining them. The
// program name is in neither list, so positions here are one lower than in the vector.
struct MergeCase {
    const char *value;
    std::vector<std::string> command_line; // after the program name
    std::vector<std::string> merged;       // after the program name
};
// "-l   -h  " before "a.zip" gives "-l", "-h", "a.zip": a run of spaces separates once and the
// trailing ones add nothing. A leading space does leave an empty word, which is passed on rather
// than dropped. Tabs and quotes stay inside their words, so "q r" in quotes is still cut at its
// space.
const MergeCase merge_cases[] = {
    {"-l", {"a.zip", "x"}, {"-l", "a.zip", "x"}},
    {"-l", {}, {"-l"}},
    {"-l -h", {"-s", "a.zip"}, {"-l", "-h", "-s", "a.zip"}},
    {"-l   -h  ", {"a.zip"}, {"-l", "-h", "a.zip"}},
    {" -l", {"a.zip"}, {"", "-l", "a.zip"}},
    {"   ", {"a.zip"}, {"", "a.zip"}},
    {"-l\t-h \"q r\"", {"a.zip"}, {"-l\t-h", "\"q", "r\"", "a.zip"}},
    {"b.zip", {"-x"}, {"b.zip", "-x"}},
};

TEST_F(MergeOptionVariable, PutsTheWordsAheadOfTheCommandLine)
{
    for (const MergeCase &c : merge_cases) {
        SCOPED_TRACE(std::string("ARCSIFT [") + c.value + "]");
        setenv("ARCSIFT", c.value, 1);
        Arguments arguments(c.command_line);
        int count = arguments.count();
        char **vector = arguments.vector();
        // Saved first because the merge replaces vector; the check below needs the original
        // pointer to show that entry 0 is carried over as it was.
        char *program = vector[0];
        EXPECT_EQ(merge_option_variable(&count, &vector, "ARCSIFT"), 0);
        // Fatal on a mismatch, since the loop below reads as many entries as the case expects and
        // could run past a shorter vector. The extra 1 is the program name.
        ASSERT_EQ(count, (int)c.merged.size() + 1);
        EXPECT_EQ(vector[0], program);
        for (size_t i = 0; i < c.merged.size(); ++i)
            EXPECT_STREQ(vector[i + 1], c.merged[i].c_str()) << "word " << i + 1;
        // The merged vector keeps the convention of argv: the entry at index count is a null
        // pointer.
        EXPECT_EQ(vector[count], nullptr);
        // The words are cut from a copy: the environment keeps its value.
        EXPECT_STREQ(getenv("ARCSIFT"), c.value);
        // Released only after the last look at vector, and before the next case merges again.
        release_merged_arguments();
    }
}

// In ARCSIFT a lone "-" is passed over as ever: only the command line
// names standard input with it.
TEST_F(MergeOptionVariable, LoneHyphenOfTheVariableNamesNoArchive)
{
    // The merged vector is program, "-l", "-", "-", "x". parse_options receives just the count and
    // the vector, in which the two hyphens look alike, so the merge must leave behind how many
    // words came from the variable. That makes the order merge, then parse, part of the contract.
    setenv("ARCSIFT", "-l -", 1);
    Arguments arguments({"-", "x"});
    int count = arguments.count();
    char **vector = arguments.vector();
    ASSERT_EQ(merge_option_variable(&count, &vector, "ARCSIFT"), 0);
    ParsedCommand parsed = parse_options(count, vector);
    // Index 2 is the hyphen from the variable and is skipped; index 3 is the one typed, which
    // leaves "x" as the single filespec.
    EXPECT_EQ(parsed.archive_index, 3);
    EXPECT_TRUE(parsed.standard_input);
    EXPECT_EQ(listing_options.format, FORMAT_LONG);
    EXPECT_EQ(listing_options.filespec_count, 1);
    // The first merge is given back before the second one; ARCSIFT itself stays set and is used
    // again.
    release_merged_arguments();

    // Now the vector is program, "-l", "-", "a.zip". The archive is again at index 3, but the
    // skipped hyphen must not make standard_input true.
    Arguments named({"a.zip"});
    count = named.count();
    vector = named.vector();
    ASSERT_EQ(merge_option_variable(&count, &vector, "ARCSIFT"), 0);
    parsed = parse_options(count, vector);
    EXPECT_EQ(parsed.archive_index, 3);
    EXPECT_FALSE(parsed.standard_input);
    release_merged_arguments();
}

// The expected listing state; checked only when the command is valid and
// names an archive.
struct ParseCase {
    std::vector<std::string> words;
    ListingFormat format;
    bool show_header;
    bool show_totals;
    // Filespecs expected behind the archive name; 0 also means that all_files must be set.
    int filespec_count;
    // Counted in the vector with the program name at 0, so index n is words[n - 1]. It is compared
    // for invalid commands too: "-L a.zip" still yields 2.
    int archive_index; // 0: none
    bool invalid;
};
// Header and totals start from defaults that depend on the format and on filespecs, and their
// letters then override them. In "-lt a.zip x" the filespec turns both off and t turns totals back
// on: false, true. With -h or -t and no format letter the result is a summary, but a filespec
// makes it the short format again. A hyphen at the end of a word negates the first letter of the
// next option word, so "-l- -h" is long without a header.
const ParseCase parse_cases[] = {
    // Defaults.
    {{"a.zip"}, FORMAT_SHORT, true, true, 0, 1, false},
    {{"a.zip", "x"}, FORMAT_SHORT, false, false, 1, 1, false},
    {{"a.zip", "x", "y*"}, FORMAT_SHORT, false, false, 2, 1, false},
    // Format letters; the last one wins.
    {{"-1", "a.zip"}, FORMAT_NAMES_ONLY, false, false, 0, 2, false},
    {{"-1", "-h", "-t", "a.zip"}, FORMAT_NAMES_ONLY, true, true, 0, 4, false},
    {{"-1", "a.zip", "x"}, FORMAT_NAMES_ONLY, false, false, 1, 2, false},
    {{"-s", "a.zip"}, FORMAT_SHORT, true, true, 0, 2, false},
    {{"-m", "a.zip"}, FORMAT_MEDIUM, true, true, 0, 2, false},
    {{"-l", "a.zip"}, FORMAT_LONG, true, true, 0, 2, false},
    {{"-s", "-l", "a.zip"}, FORMAT_LONG, true, true, 0, 3, false},
    {{"-l", "-s", "a.zip"}, FORMAT_SHORT, true, true, 0, 3, false},
    {{"-m", "a.zip", "x", "y"}, FORMAT_MEDIUM, false, false, 2, 2, false},
    {{"-lh", "a.zip"}, FORMAT_LONG, true, true, 0, 2, false},
    {{"-lt", "a.zip", "x"}, FORMAT_LONG, false, true, 1, 2, false},
    // Negation.
    {{"--l", "a.zip"}, FORMAT_SHORT, true, true, 0, 2, false},
    {{"---l", "a.zip"}, FORMAT_SHORT, true, true, 0, 2, false}, // never toggles back
    {{"-1", "--1", "a.zip"}, FORMAT_SHORT, true, true, 0, 3, false},
    {{"-l-", "-h", "a.zip"}, FORMAT_LONG, false, true, 0, 3, false}, // carried to -h
    // A lone "-" names standard input: the words behind it are filespecs.
    {{"-l", "-", "-h", "a.zip"}, FORMAT_LONG, false, false, 2, 2, false},
    {{"-l-", "a.zip"}, FORMAT_LONG, true, true, 0, 2, false}, // dropped at the archive
    {{"-", "-l", "a.zip"}, FORMAT_SHORT, false, false, 2, 1, false},
    {{"--", "l"}, FORMAT_SHORT, true, true, 0, 2, false}, // "l" is the archive name
    {{"--h", "a.zip"}, FORMAT_SHORT, false, true, 0, 2, false},
    {{"--t", "a.zip"}, FORMAT_SHORT, true, false, 0, 2, false},
    {{"--h", "--t", "a.zip"}, FORMAT_SHORT, false, false, 0, 3, false},
    {{"--l", "-h", "a.zip"}, FORMAT_SHORT, true, true, 0, 3, false}, // cancelled: no summary
    {{"--lh", "a.zip"}, FORMAT_SHORT, true, true, 0, 2, false},
    {{"-s", "--ht", "a.zip"}, FORMAT_SHORT, false, true, 0, 3, false},
    // Header and totals alone.
    {{"-h", "a.zip"}, FORMAT_SUMMARY_ONLY, true, false, 0, 2, false},
    {{"-t", "a.zip"}, FORMAT_SUMMARY_ONLY, false, true, 0, 2, false},
    {{"-ht", "a.zip"}, FORMAT_SUMMARY_ONLY, true, true, 0, 2, false},
    {{"-h", "-t", "a.zip"}, FORMAT_SUMMARY_ONLY, true, true, 0, 3, false},
    {{"-h", "--t", "a.zip"}, FORMAT_SUMMARY_ONLY, true, false, 0, 3, false},
    {{"-h", "--h", "a.zip"}, FORMAT_SUMMARY_ONLY, false, false, 0, 3, false},
    {{"-h", "a.zip", "x"}, FORMAT_SHORT, true, false, 1, 2, false},
    {{"-t", "a.zip", "x"}, FORMAT_SHORT, false, true, 1, 2, false},
    {{"-h", "-l", "a.zip"}, FORMAT_LONG, true, true, 0, 3, false}, // a format letter replaces it
    {{"-h", "-1", "a.zip"}, FORMAT_NAMES_ONLY, true, false, 0, 3, false},
    {{"-t", "-1", "a.zip"}, FORMAT_NAMES_ONLY, false, true, 0, 3, false},
    {{"-h", "--l", "a.zip"}, FORMAT_SHORT, true, true, 0, 3, false},
    // Verbose.
    {{"-v", "a.zip"}, FORMAT_VERBOSE, true, false, 0, 2, false},
    {{"-v", "--h", "a.zip"}, FORMAT_VERBOSE, false, false, 0, 3, false},
    {{"-v-", "-h", "a.zip"}, FORMAT_VERBOSE, false, false, 0, 3, false},
    {{"-vt", "a.zip"}, FORMAT_VERBOSE, true, true, 0, 2, false},
    {{"-h", "-v", "a.zip"}, FORMAT_VERBOSE, true, false, 0, 3, false},
    {{"-v", "a.zip", "x"}, FORMAT_VERBOSE, true, false, 1, 2, false},
    // Where the options end.
    {{"-", "a.zip"}, FORMAT_SHORT, false, false, 1, 1, false},
    {{"-l", "-"}, FORMAT_LONG, true, true, 0, 2, false},
    {{"-l", "a.zip", "-"}, FORMAT_LONG, false, false, 1, 2, false}, // a filespec there
    {{"a.zip", "-l"}, FORMAT_SHORT, false, false, 1, 1, false},
    {{"a.zip", "-x"}, FORMAT_SHORT, false, false, 1, 1, false},
    {{"-l", "a.zip", "-v", "--"}, FORMAT_LONG, false, false, 2, 2, false},
    {{"", "x"}, FORMAT_SHORT, false, false, 1, 1, false},
    // No archive name.
    {{}, FORMAT_SHORT, false, false, 0, 0, false},
    {{"-v"}, FORMAT_SHORT, false, false, 0, 0, false},
    // Invalid characters.
    {{"-L", "a.zip"}, FORMAT_SHORT, false, false, 0, 2, true},
    {{"-2", "a.zip"}, FORMAT_SHORT, false, false, 0, 2, true},
    {{"-0", "a.zip"}, FORMAT_SHORT, false, false, 0, 2, true},
    {{"-H", "a.zip"}, FORMAT_SHORT, false, false, 0, 2, true},
    {{"-lx", "-h", "a.zip"}, FORMAT_SHORT, false, false, 0, 3, true},
    {{"-x", "-l", "a.zip"}, FORMAT_SHORT, false, false, 0, 3, true},
    {{"-l", "-Q"}, FORMAT_SHORT, false, false, 0, 0, true}, // and no archive
    {{"-x"}, FORMAT_SHORT, false, false, 0, 0, true},
    {{"- l", "a.zip"}, FORMAT_SHORT, false, false, 0, 2, true}, // a blank is no letter
};

// Builds the trace label of a case. The brackets keep empty words and blanks visible: the words ""
// and "x" read as "arcsift [] [x]".
std::string describe(const std::vector<std::string> &words)
{
    std::string text = "arcsift";
    for (const std::string &w : words)
        text += " [" + w + "]";
    return text;
}

// Runs the table through parse_options in two stages: the returned ParsedCommand is compared for
// each case, the global listing_options only where the command is valid and has an archive.
TEST(ParseOptions, ReadsEveryRuleOfTheOptionLetters)
{
    for (const ParseCase &c : parse_cases) {
        SCOPED_TRACE(describe(c.words));
        // Start from the opposite of every expectation, so nothing passes
        // by being left alone.
        listing_options.format = (ListingFormat)7;
        listing_options.show_header = !c.show_header;
        listing_options.show_totals = !c.show_totals;
        // The expectation is all_files == (filespec_count == 0), so this start value is its
        // opposite as well.
        listing_options.all_files = c.filespec_count != 0;
        listing_options.filespecs = nullptr;
        listing_options.filespec_count = -1;

        Arguments arguments(c.words);
        ParsedCommand parsed = parse_options(arguments.count(), arguments.vector());
        EXPECT_EQ(parsed.archive_index, c.archive_index);
        EXPECT_EQ(parsed.invalid, c.invalid);
        // The test on archive_index comes first and guards the subtraction: with no archive, index
        // 0 would read before the first word. For "-l -" the index is 2 and words[1] is "-", so
        // standard input is expected.
        EXPECT_EQ(parsed.standard_input,
                  c.archive_index > 0 && c.words[(size_t)c.archive_index - 1] == "-");
        if (c.invalid || c.archive_index == 0)
            continue;
        EXPECT_EQ(listing_options.format, c.format);
        EXPECT_EQ(listing_options.show_header, c.show_header);
        EXPECT_EQ(listing_options.show_totals, c.show_totals);
        EXPECT_EQ(listing_options.all_files, c.filespec_count == 0);
        // A wrong count ends the test here, because the loop would otherwise index filespecs
        // beyond what was delivered.
        ASSERT_EQ(listing_options.filespec_count, c.filespec_count);
        // The two comparisons use different offsets because the vector has the program name and
        // words has not. For "a.zip x y*" the archive index is 1, so the first filespec is
        // vector[2] and words[1].
        for (int i = 0; i < c.filespec_count; ++i) {
            // Exactly as delivered, in command-line order.
            EXPECT_EQ(listing_options.filespecs[i], arguments.vector()[c.archive_index + 1 + i]);
            EXPECT_EQ(std::string(listing_options.filespecs[i]), c.words[c.archive_index + i]);
        }
    }
}

// Expected results for -r. There is no field for invalid input, as each command in the table has
// to be accepted.
struct RecoverCase {
    std::vector<std::string> words;
    // A hyphen inside a word negates the letter after it, so "-r--r" switches recovery on and then
    // off again, while "-r-h" keeps it and drops the header.
    bool recover;
    ListingFormat format;
    bool show_header;
    bool show_totals;
};
// -r changes where members come from, never the format or the header and
// totals defaults; it combines with every letter and is negated as they are.
const RecoverCase recover_cases[] = {
    {{"a.zip"}, false, FORMAT_SHORT, true, true},
    {{"-r", "a.zip"}, true, FORMAT_SHORT, true, true},
    {{"-rl", "a.zip"}, true, FORMAT_LONG, true, true},
    {{"-mr", "a.zip"}, true, FORMAT_MEDIUM, true, true},
    {{"-r", "-1", "a.zip"}, true, FORMAT_NAMES_ONLY, false, false},
    {{"-v", "-r", "a.zip"}, true, FORMAT_VERBOSE, true, false},
    {{"-rj", "a.zip"}, true, FORMAT_JSON, true, true},
    {{"-rt", "a.zip"}, true, FORMAT_SUMMARY_ONLY, false, true},
    {{"-r-h", "a.zip"}, true, FORMAT_SHORT, false, true},
    {{"-r", "a.zip", "x*"}, true, FORMAT_SHORT, false, false},
    {{"-r", "--r", "a.zip"}, false, FORMAT_SHORT, true, true},
    {{"--r", "-r", "a.zip"}, true, FORMAT_SHORT, true, true},
    {{"-r--r", "a.zip"}, false, FORMAT_SHORT, true, true},
};

// Apart from recover, listing_options is not reset between cases. parse_options therefore has to
// set format, header and totals itself on each call, or a case would see what the one before it
// left.
TEST(ParseOptions, RecoverCombinesWithEveryLetter)
{
    for (const RecoverCase &c : recover_cases) {
        SCOPED_TRACE(describe(c.words));
        // Starting from the opposite value matters for plain "a.zip" too: recover begins as true
        // there and must come back false without any letter naming it.
        listing_options.recover = !c.recover;
        Arguments arguments(c.words);
        ParsedCommand parsed = parse_options(arguments.count(), arguments.vector());
        EXPECT_FALSE(parsed.invalid);
        EXPECT_EQ(listing_options.recover, c.recover);
        EXPECT_EQ(listing_options.format, c.format);
        EXPECT_EQ(listing_options.show_header, c.show_header);
        EXPECT_EQ(listing_options.show_totals, c.show_totals);
    }
}

// The check letter: it is not a format letter, so the format and the
// header and totals lines are what they would be without it.
struct CheckCase {
    std::vector<std::string> words;
    bool check;
    ListingFormat format;
    bool show_header;
    bool show_totals;
    bool invalid;
};
// "-ct" shows that c is no format letter: t still counts as standing alone and gives a summary
// with totals only. In "-l-c" the hyphen in the middle negates c, leaving the long format and no
// check.
const CheckCase check_cases[] = {
    {{"a.zip"}, false, FORMAT_SHORT, true, true, false},
    {{"-c", "a.zip"}, true, FORMAT_SHORT, true, true, false},
    {{"-c", "a.zip", "x"}, true, FORMAT_SHORT, false, false, false},
    {{"-ct", "a.zip"}, true, FORMAT_SUMMARY_ONLY, false, true, false},
    {{"-tc", "a.zip"}, true, FORMAT_SUMMARY_ONLY, false, true, false},
    {{"-c", "-v", "a.zip"}, true, FORMAT_VERBOSE, true, false, false},
    {{"-jc", "a.zip"}, true, FORMAT_JSON, true, true, false},
    {{"-1c", "a.zip"}, true, FORMAT_NAMES_ONLY, false, false, false},
    {{"--c", "a.zip"}, false, FORMAT_SHORT, true, true, false},
    {{"-c", "--c", "a.zip"}, false, FORMAT_SHORT, true, true, false},
    {{"-c-", "-l", "a.zip"}, true, FORMAT_SHORT, true, true, false}, // carried to -l: cancelled
    {{"--c", "-c", "a.zip"}, true, FORMAT_SHORT, true, true, false},
    {{"-l-c", "a.zip"}, false, FORMAT_LONG, true, true, false},
    {{"-r", "a.zip"}, false, FORMAT_SHORT, true, true, false},
    {{"-cr", "a.zip"}, true, FORMAT_SHORT, true, true, false},
    {{"-cx", "a.zip"}, true, FORMAT_SHORT, true, true, true},
};

// Compares the check flag together with format, header and totals, so a change that made c behave
// as a format letter would show here.
TEST(ParseOptions, TheCheckLetterLeavesFormatAndLinesAlone)
{
    for (const CheckCase &c : check_cases) {
        SCOPED_TRACE(describe(c.words));
        // The whole state is reset first and the check flag inverted afterwards; in the other
        // order the reset would overwrite the inverted flag.
        listing_options = ListingOptions{};
        listing_options.check = !c.check;
        Arguments arguments(c.words);
        ParsedCommand parsed = parse_options(arguments.count(), arguments.vector());
        EXPECT_EQ(parsed.invalid, c.invalid);
        // After an invalid letter, as in "-cx", the listing state is left unexamined.
        if (c.invalid)
            continue;
        EXPECT_EQ(listing_options.check, c.check);
        EXPECT_EQ(listing_options.format, c.format);
        EXPECT_EQ(listing_options.show_header, c.show_header);
        EXPECT_EQ(listing_options.show_totals, c.show_totals);
    }
}

// Usage that was asked for goes to standard output with success; usage shown because of an error
// goes to standard error with code 10. Each half also checks that the other stream stays empty.
TEST(PrintUsage, GoesToTheChosenStreamWithItsExitCode)
{
    {
        // The capture lives only as long as its block, so the second call is judged by streams of
        // its own.
        CapturedStreams streams;
        EXPECT_EQ(print_usage(false), RESULT_OK);
        EXPECT_EQ(streams.out_text(), usage_text);
        EXPECT_EQ(streams.err_text(), "");
    }
    {
        CapturedStreams streams;
        EXPECT_EQ(print_usage(true), 10);
        EXPECT_EQ(streams.out_text(), "");
        EXPECT_EQ(streams.err_text(), usage_text);
    }
}

// Gives each test a temporary directory to hold its archives, and clears the run state on both
// sides, since a resolved name is held outside the test until it is released.
class ResolveArchiveName : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // If the directory cannot be made, the fatal failure ends the set-up and the test body is
        // not run.
        ASSERT_NO_FATAL_FAILURE(make_temp_directory("arcsift-options", &dir));
        reset_run_state();
    }
    void TearDown() override
    {
        reset_run_state();
        std::filesystem::remove_all(dir);
    }
    std::string dir;
};

TEST_F(ResolveArchiveName, FindsTheNameAsTypedOrWithZipAppended)
{
    // The files have different sizes, so the size reported tells which one was chosen: 11 means
    // "both" as typed, 22 would mean that "both.zip" was preferred.
    ASSERT_NO_FATAL_FAILURE(write_file(dir + "/plain.zip", std::string(123, 'z')));
    ASSERT_NO_FATAL_FAILURE(write_file(dir + "/bare.zip", std::string(4567, 'z')));
    ASSERT_NO_FATAL_FAILURE(write_file(dir + "/both", std::string(11, 'z')));
    ASSERT_NO_FATAL_FAILURE(write_file(dir + "/both.zip", std::string(22, 'z')));
    // A file of no bytes. Size 0 is a valid answer and must not be taken for a missing archive.
    ASSERT_NO_FATAL_FAILURE(write_file(dir + "/empty", std::string(0, 'z')));
    // A directory is not accepted as an archive, so the name moves on to "folder.zip".
    ASSERT_TRUE(std::filesystem::create_directory(dir + "/folder"));
    ASSERT_NO_FATAL_FAILURE(write_file(dir + "/folder.zip", std::string(77, 'z')));
    // The typed name already ends in ".zip" but is a directory; ".zip" is appended all the same,
    // giving "folder2.zip.zip".
    ASSERT_TRUE(std::filesystem::create_directory(dir + "/folder2.zip"));
    ASSERT_NO_FATAL_FAILURE(write_file(dir + "/folder2.zip.zip", std::string(5, 'z')));

    struct Case {
        std::string typed;
        std::string resolved;
        int64_t size;
    };
    const Case cases[] = {
        {dir + "/plain.zip", dir + "/plain.zip", 123},
        {dir + "/bare", dir + "/bare.zip", 4567},
        {dir + "/both", dir + "/both", 11}, // found as typed: no ".zip" tried
        {dir + "/empty", dir + "/empty", 0},
        {dir + "/folder", dir + "/folder.zip", 77},
        {dir + "/folder2.zip", dir + "/folder2.zip.zip", 5},
        {"/dev/null", "/dev/null", 0}, // not a directory: used unchanged
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        CapturedStreams streams;
        const char *resolved = nullptr;
        // -1 cannot be a file size, so the comparison below shows that the size was really stored,
        // even where 0 is expected.
        int64_t size = -1;
        EXPECT_EQ(resolve_archive_name(c.typed.c_str(), &resolved, &size), 0);
        // Stops before a std::string is built from a null pointer, which is undefined.
        ASSERT_NE(resolved, nullptr);
        EXPECT_EQ(std::string(resolved), c.resolved);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(streams.err_text(), "");
        EXPECT_EQ(streams.out_text(), "");
        // The name is released after its last comparison, and once for each call that resolved
        // one.
        release_resolved_name();
    }
}

// When neither name leads to an archive the result is 9, and the message shows the last name tried
// rather than the one typed.
TEST_F(ResolveArchiveName, MissingArchiveShowsTheExtendedName)
{
    ASSERT_TRUE(std::filesystem::create_directory(dir + "/folder"));
    // Each pair holds the name typed and the name expected in the message.
    const std::string cases[][2] = {
        {dir + "/none", dir + "/none.zip"},
        {dir + "/none.zip", dir + "/none.zip.zip"}, // ".zip" a second time
        {dir + "/folder", dir + "/folder.zip"},     // a directory, and no archive beside it
        {dir + "/no/such/dir", dir + "/no/such/dir.zip"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c[0]);
        CapturedStreams streams;
        const char *resolved = nullptr;
        int64_t size = -1;
        EXPECT_EQ(resolve_archive_name(c[0].c_str(), &resolved, &size), 9);
        EXPECT_EQ(streams.err_text(), "error:  can't find zipfile [ " + c[1] + " ]\n");
        EXPECT_EQ(streams.out_text(), "");
        release_resolved_name();
    }
}

TEST_F(ResolveArchiveName, AnEmptyNameTriesDotZip)
{
    // The working directory belongs to the whole process, so it is saved here and restored at the
    // end of the test.
    std::vector<char> saved(4096);
    ASSERT_NE(getcwd(saved.data(), saved.size()), nullptr);
    // Appending ".zip" to an empty name gives a relative path, so the test has to stand in its own
    // directory to control whether that file exists.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    {
        CapturedStreams streams;
        const char *resolved = nullptr;
        int64_t size = -1;
        EXPECT_EQ(resolve_archive_name("", &resolved, &size), 9);
        EXPECT_EQ(streams.err_text(), "error:  can't find zipfile [ .zip ]\n");
        release_resolved_name();
    }
    // Written only now, because the first call needed the directory without it. The same empty
    // name must then be found, with the 31 bytes as its size.
    EXPECT_NO_FATAL_FAILURE(write_file(".zip", std::string(31, 'z')));
    {
        CapturedStreams streams;
        const char *resolved = nullptr;
        int64_t size = -1;
        EXPECT_EQ(resolve_archive_name("", &resolved, &size), 0);
        ASSERT_NE(resolved, nullptr);
        EXPECT_STREQ(resolved, ".zip");
        EXPECT_EQ(size, 31);
        release_resolved_name();
    }
    // Goes back before TearDown removes the directory, which would otherwise still be the current
    // one.
    ASSERT_EQ(chdir(saved.data()), 0);
}

// Names far longer than any fixed area are kept whole, found or not.
TEST_F(ResolveArchiveName, LongNamesAreKeptWhole)
{
    // A 5000-byte name that does not exist: shown whole, with ".zip".
    std::string missing = dir + "/" + std::string(200, 'm');
    // Grows by 201 bytes a round and so ends at 5000 or a little more; the resize below can only
    // cut. Single components stay at 200 bytes because file systems commonly allow no more than
    // 255.
    while (missing.size() < 5000)
        missing += "/" + std::string(200, 'n');
    missing.resize(5000);
    {
        CapturedStreams streams;
        const char *resolved = nullptr;
        int64_t size = -1;
        // On Linux a path this long exceeds the system limit of 4096 bytes, so the lookup fails
        // for its length rather than for a missing file. The result must be 9 all the same.
        EXPECT_EQ(resolve_archive_name(missing.c_str(), &resolved, &size), 9);
        EXPECT_EQ(streams.err_text(), "error:  can't find zipfile [ " + missing + ".zip ]\n");
        release_resolved_name();
    }

    // A name of over a thousand bytes that exists only with ".zip".
    std::string deep = dir;
    // Five levels of 201 bytes add 1005 bytes to the path. They are made one at a time since
    // create_directory creates just the last component.
    for (int level = 0; level < 5; ++level) {
        deep += "/" + std::string(200, (char)('a' + level));
        ASSERT_TRUE(std::filesystem::create_directory(deep));
    }
    std::string typed = deep + "/archive";
    ASSERT_GT(typed.size(), 1000u);
    // Only the extended name exists, so success proves that ".zip" was appended to the full name
    // and nothing was cut off.
    ASSERT_NO_FATAL_FAILURE(write_file(typed + ".zip", std::string(999, 'z')));
    {
        CapturedStreams streams;
        const char *resolved = nullptr;
        int64_t size = -1;
        EXPECT_EQ(resolve_archive_name(typed.c_str(), &resolved, &size), 0);
        ASSERT_NE(resolved, nullptr);
        EXPECT_EQ(std::string(resolved), typed + ".zip");
        EXPECT_EQ(size, 999);
        EXPECT_EQ(streams.err_text(), "");
        release_resolved_name();
    }
}

// A name that fits the 260-byte name area with ".zip" and its zero needs no
// memory, so a missing archive is reported as missing when memory is short.
// A longer one needs a block of its own; without it the run ends as when
// the buffers cannot be had.
TEST_F(ResolveArchiveName, MemoryIsNeededOnlyForNamesBeyondTheNameArea)
{
    struct Case {
        // The test pads the temporary directory's path up to this length.
        size_t length; // of the name as typed
        int rc;
        bool name_shown;
    };
    // The limit lies between the first two: 255 + 4 for ".zip" + 1 for the zero is exactly 260 and
    // fits, while 256 makes 261 and needs a block. The results differ accordingly, 9 for a missing
    // archive and 4 for missing memory.
    const Case cases[] = {{255, 9, true}, {256, 4, false}, {5000, 4, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE("name of " + std::to_string(c.length) + " bytes");
        std::string typed = dir + "/";
        // Requires the directory path and its slash to be no longer than the wanted length, as the
        // unsigned subtraction would wrap around otherwise. With 40 bytes already there, a length
        // of 255 adds 215.
        typed += std::string(c.length - typed.size(), 'q');
        CapturedStreams streams;
        const char *resolved = nullptr;
        int64_t size = -1;
        // Armed directly before the call and cleared directly after it, so the failure is confined
        // to resolve_archive_name.
        platform_faults.alloc_fails_at = 1;
        EXPECT_EQ(resolve_archive_name(typed.c_str(), &resolved, &size), c.rc);
        platform_faults = PlatformFaults{};
        // A short name is printed in full although the fault was armed, which shows that neither
        // the lookup nor the message needed the allocation.
        EXPECT_EQ(streams.err_text(), c.name_shown
                                          ? "error:  can't find zipfile [ " + typed + ".zip ]\n"
                                          : "error:  can't allocate arcsift buffers\n");
        release_resolved_name();
    }
}

} // namespace
