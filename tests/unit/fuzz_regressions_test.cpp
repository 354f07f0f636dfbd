// tests/unit/fuzz_regressions_test.cpp: the fuzz targets' own input decoding,
// compiled into the normal test run. A table pins down how an input is cut
// into arguments, ARCSIFT, archive and planned failure (so a saved input
// means the same run here as under the fuzzer); then every input kept under
// tests/fuzz/regressions/TARGET/ is replayed, which under the sanitizer
// build of the suite repeats the fuzzer's checks.
#define ARCSIFT_FUZZ_REPLAY
#include "tests/fuzz/fuzz_matcher.cpp"
#include "tests/fuzz/fuzz_program.cpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

std::string program_input(uint8_t plan, uint8_t flags, const std::string &options,
                          const std::string &variable, const std::string &filespecs,
                          const std::string &archive)
{
    std::string input;
    input.push_back((char)plan);
    input.push_back((char)flags);
    input.push_back((char)options.size());
    input.push_back((char)variable.size());
    input.push_back((char)filespecs.size());
    return input + options + variable + filespecs + archive;
}

// An end record and nothing else: an archive with no members.
const std::string empty_archive = std::string("PK\x05\x06", 4) + std::string(18, '\0');

const uint8_t VARIABLE_SET = 1, WITHOUT_EXTENSION = 2, BY_DIRECTORY = 4, LONG_NAME = 8;
const uint8_t THROUGH_PIPE = 32, NO_TEMPORARY = 64, COPY_FAILS = 128;
const uint8_t ALLOC_FIRST = 0x80, READ_FIRST = 0xA0, OPEN_FIRST = 0xE0;

struct ProgramReplayCase {
    const char *what;
    std::string input;
    int exit_code;
};

std::vector<ProgramReplayCase> program_replay_cases()
{
    return {
        {"empty input: an empty archive file, no end record", "", 2},
        {"header alone, then an end record: an empty archive",
         program_input(0, 0, "", "", "", empty_archive), 1},
        {"option word x is read as -x, an invalid letter",
         program_input(0, 0, "x", "", "", empty_archive), 10},
        {"option word l is read as -l", program_input(0, 0, "l", "", "", empty_archive), 1},
        {"option word j is read as -j: JSON Lines, checked",
         program_input(0, 0, "j", "", "", empty_archive), 1},
        {"-j with the buffers refused: the diagnostic record, checked",
         program_input(ALLOC_FIRST, 0, "j", "", "", empty_archive), 4},
        {"a zero byte separates option words: -l and -Q",
         program_input(0, 0, std::string("l\0Q", 3), "", "", empty_archive), 10},
        {"ARCSIFT set: its word q is read as -q",
         program_input(0, VARIABLE_SET, "", "q", "", empty_archive), 10},
        {"ARCSIFT unset: its text is passed over, not used",
         program_input(0, 0, "", "q", "", empty_archive), 1},
        {"ARCSIFT with a leading space gets a '-' there, so no empty archive name",
         program_input(0, VARIABLE_SET, "", " l", "", empty_archive), 1},
        {"lengths past the input are cut: all three bytes are options, no archive bytes",
         std::string("\0\0\xff\0\0lhv", 8), 2},
        {"named without .zip: found with it appended",
         program_input(0, WITHOUT_EXTENSION, "", "", "", empty_archive), 1},
        {"named by its directory: the directory name with .zip is not found",
         program_input(0, BY_DIRECTORY, "", "", "", empty_archive), 9},
        {"long archive name", program_input(0, LONG_NAME, "", "", "", empty_archive), 1},
        {"first allocation refused: the buffers",
         program_input(ALLOC_FIRST, 0, "", "", "", empty_archive), 4},
        {"first open refused", program_input(OPEN_FIRST, 0, "", "", "", empty_archive), 9},
        {"first read refused: the search for the end record",
         program_input(READ_FIRST, 0, "", "", "", empty_archive), 2},
        {"through a pipe: copied, then listed as the file is",
         program_input(0, THROUGH_PIPE, "", "", "", empty_archive), 1},
        {"through a pipe with no temporary file to copy it to",
         program_input(0, THROUGH_PIPE | NO_TEMPORARY, "", "", "", empty_archive), 9},
        {"through a pipe, a write of the copy failing",
         program_input(0, THROUGH_PIPE | COPY_FAILS, "", "", "", empty_archive), 9},
    };
}

TEST(FuzzProgramInput, DecodesIntoTheRunItNames)
{
    for (const ProgramReplayCase &c : program_replay_cases()) {
        EXPECT_EQ(run_program_input((const uint8_t *)c.input.data(), c.input.size()), c.exit_code)
            << c.what;
    }
}

// Kind 3 of the plan byte lowers the extra-field limit to the countdown
// less one; every other kind leaves it where a run starts.
TEST(FuzzProgramInput, DecodesTheExtraFieldLimit)
{
    const struct {
        uint8_t plan;
        size_t limit;
        int alloc_fails_at;
    } cases[] = {
        {0x00, EXTRA_CAPACITY, 0},
        {0x5F, EXTRA_CAPACITY, 0},
        {0x60, 0, 0},
        {0x6C, 12, 0},
        {0x7F, 31, 0},
        {0x80, EXTRA_CAPACITY, 1},
    };
    for (const auto &c : cases) {
        std::string input = program_input(c.plan, 0, "", "", "", empty_archive);
        ProgramInput decoded = decode_program_input((const uint8_t *)input.data(), input.size());
        EXPECT_EQ(decoded.extra_field_limit, c.limit) << "plan " << (int)c.plan;
        EXPECT_EQ(decoded.faults.alloc_fails_at, c.alloc_fails_at) << "plan " << (int)c.plan;
    }
}

// How the archive reaches the program: through a pipe or as a file, with
// the copy's failures planned; an archive larger than a pipe holds is named
// as a file instead, and standard input stays what it was.
TEST(FuzzProgramInput, DecodesHowTheArchiveArrives)
{
    std::string input = program_input(0, THROUGH_PIPE | NO_TEMPORARY, "", "", "", empty_archive);
    ProgramInput decoded = decode_program_input((const uint8_t *)input.data(), input.size());
    EXPECT_TRUE(decoded.through_pipe);
    EXPECT_EQ(decoded.faults.temporary_fails_at, 1);
    EXPECT_EQ(decoded.faults.copy_write_fails_at, 0);
    input = program_input(0, COPY_FAILS, "", "", "", empty_archive);
    decoded = decode_program_input((const uint8_t *)input.data(), input.size());
    EXPECT_FALSE(decoded.through_pipe);
    EXPECT_EQ(decoded.faults.copy_write_fails_at, 1);

    std::vector<uint8_t> too_large(4 << 20);
    PipedInput piped = {-1};
    int before = dup(STDIN_FILENO);
    EXPECT_FALSE(pipe_archive(too_large.data(), too_large.size(), &piped));
    EXPECT_EQ(piped.saved_input, -1);
    struct stat was, is;
    ASSERT_EQ(fstat(before, &was), 0);
    ASSERT_EQ(fstat(STDIN_FILENO, &is), 0);
    EXPECT_EQ(was.st_ino, is.st_ino);
    close(before);
}

struct JsonRunCase {
    const char *what;
    std::string options;
    uint8_t flags;
    std::string variable;
    bool json;
};

// Each row agrees with what the program prints for those words.
TEST(FuzzProgramInput, KnowsWhichRunsAreJsonRuns)
{
    const JsonRunCase cases[] = {
        {"j", "j", 0, "", true},
        {"the last format letter wins: -l -j", std::string("l\0j", 3), 0, "", true},
        {"the last format letter wins: -j -l", std::string("j\0l", 3), 0, "", false},
        {"a word that has its '-' already", "-j", 0, "", true},
        {"a negated j cancels the format", "--j", 0, "", false},
        {"a negation carried to the next word", std::string("--\0j", 4), 0, "", false},
        {"a '-' that negates nothing", "j-", 0, "", true},
        {"h and t keep the format", "jt-h", 0, "", true},
        {"a letter outside the options: the usage", "jx", 0, "", false},
        {"the word - is passed over", std::string("j\0-", 3), 0, "", true},
        {"no option at all", "", 0, "", false},
        {"ARCSIFT -j, overridden by -l", "l", VARIABLE_SET, "j", false},
        {"ARCSIFT -l, overridden by -j", "j", VARIABLE_SET, "l", true},
        {"ARCSIFT -l -j", "", VARIABLE_SET, "l j", true},
        {"ARCSIFT -j  -l", "", VARIABLE_SET, "j  l", false},
        {"ARCSIFT unset: its j is not read", "", 0, "j", false},
    };
    for (const JsonRunCase &c : cases) {
        std::string input = program_input(0, c.flags, c.options, c.variable, "", empty_archive);
        EXPECT_EQ(asks_for_json(decode_program_input((const uint8_t *)input.data(), input.size())),
                  c.json)
            << c.what;
    }
}

struct MatcherReplayCase {
    std::string input;
    MatchResult result;
};

TEST(FuzzMatcherInput, SplitsPatternAndNameAtTheFirstZero)
{
    static const MatcherReplayCase cases[] = {
        {std::string("", 0), MATCH_FOUND},         // empty pattern, empty name
        {std::string("abc", 3), MATCH_NAME_ENDED}, // no zero: the name is empty
        {std::string("a*\0a", 4), MATCH_FOUND},
        {std::string("a**\0a", 5), MATCH_NAME_ENDED},
        {std::string("[ab-]\0b", 7), MATCH_BAD_SET},
        {std::string("x\0x\0z", 5), MATCH_FOUND}, // a second zero ends the name
        {std::string("\0a", 2), MATCH_NAME_LEFT}, // empty pattern, name a
    };
    for (const MatcherReplayCase &c : cases) {
        EXPECT_EQ(run_matcher_input((const uint8_t *)c.input.data(), c.input.size()), c.result)
            << "input of " << c.input.size() << " bytes";
    }
}

std::vector<std::filesystem::path> saved_inputs(const char *target)
{
    std::filesystem::path directory = std::filesystem::path(__FILE__).parent_path().parent_path() /
                                      "fuzz" / "regressions" / target;
    std::vector<std::filesystem::path> inputs;
    if (std::filesystem::is_directory(directory)) {
        for (const auto &entry : std::filesystem::directory_iterator(directory))
            if (entry.is_regular_file())
                inputs.push_back(entry.path());
    }
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

std::string file_bytes(const std::filesystem::path &path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The targets abort on a broken promise, and the sanitizers on memory
// errors and undefined behaviour, so reaching the end of each replay is the
// check; the exit code must still be one of the program's.
TEST(FuzzRegressions, EverySavedInputReplays)
{
    std::vector<std::filesystem::path> programs = saved_inputs("fuzz_program");
    std::vector<std::filesystem::path> patterns = saved_inputs("fuzz_matcher");
    if (programs.empty() && patterns.empty())
        GTEST_SKIP() << "no saved fuzz findings";
    for (const std::filesystem::path &path : programs) {
        std::string input = file_bytes(path);
        int code = run_program_input((const uint8_t *)input.data(), input.size());
        EXPECT_TRUE(is_documented_exit_code(code)) << path << " exit code " << code;
    }
    for (const std::filesystem::path &path : patterns) {
        std::string input = file_bytes(path);
        run_matcher_input((const uint8_t *)input.data(), input.size());
    }
}

} // namespace
