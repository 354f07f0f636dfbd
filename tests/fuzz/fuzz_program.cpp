// tests/fuzz/fuzz_program.cpp: the whole program under libFuzzer, from the
// merged arguments to the exit code, run in-process through arcsift_main.
//
// One input is split into the pieces a user controls: option words, the
// ARCSIFT variable, filespecs and the archive file itself, plus a planned
// platform failure so the refusal paths are reached too.
//
//   byte 0   planned failure: bits 7..5 pick the kind (0-2 none, 3 extra
//            fields longer than the countdown less one refused, 4 alloc,
//            5 and 6 read, 7 open), bits 4..0 + 1 the countdown (1-32)
//   byte 1   bit 0: ARCSIFT is set (else unset); how the archive is named:
//            bit 1 without ".zip", which the program appends to find it;
//            bit 2 by its directory, so the extended name is not found;
//            bit 3 by a name long enough for the header line's long form;
//            bit 4: -r follows the option words, so the scan of local
//            headers runs wherever the directory fails;
//            bit 5: the archive comes through a pipe on standard input,
//            named "-" (a file as usual when it is larger than the pipe
//            holds), so it is copied to a temporary file first;
//            bit 6: that temporary file cannot be created, so a run with
//            -r scans the stream itself; bit 7: a write of the copy fails
//   byte 2   length of the option words
//   byte 3   length of the ARCSIFT text
//   byte 4   length of the filespecs
//   then the three pieces in that order, the rest is the archive's bytes.
//
// Missing header bytes count as zero, lengths are cut to what is left.
// Option words and filespecs are separated by zero bytes. Every option
// word, and every word of the ARCSIFT text, is made to begin with '-':
// otherwise it would be taken for the archive's name and the run would
// end at "can't find zipfile" without reading the archive.
//
// When the words make a -j run, standard output, captured in memory, must be
// JSON Lines: every line one complete JSON object, the last one ended by a
// line feed too (tests/fuzz/json_check.h); anything else is a finding.
//
// The regression test compiles this file too (with ARCSIFT_FUZZ_REPLAY,
// which leaves out the libFuzzer entry point), so a saved finding replays
// through exactly this decoding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "archive/field_reader.h"
#include "cli/entry.h"
#include "platform/platform.h"
#include "tests/fuzz/json_check.h"

static const size_t PROGRAM_HEADER_SIZE = 5;

struct ProgramInput {
    PlatformFaults faults;
    size_t extra_field_limit;
    bool option_variable_set;
    bool name_without_extension;
    bool name_of_directory;
    bool long_name;
    bool through_pipe;
    std::vector<std::string> option_words;
    std::string option_variable;
    std::vector<std::string> filespecs;
    const uint8_t *archive;
    size_t archive_size;
};

// Splits a piece at its zero bytes; an empty piece holds no word.
static std::vector<std::string> split_at_zeros(const uint8_t *piece, size_t length)
{
    std::vector<std::string> words;
    if (length == 0)
        return words;
    std::string word;
    for (size_t i = 0; i < length; ++i) {
        if (piece[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word.push_back((char)piece[i]);
        }
    }
    words.push_back(word);
    return words;
}

// The environment cannot hold a zero byte, so zeros become spaces; then
// every word start gets a '-' unless it has one. A leading space would make
// an empty first word, so a '-' goes in front of it as well.
static std::string option_variable_text(const uint8_t *piece, size_t length)
{
    std::string text;
    bool at_word_start = true;
    for (size_t i = 0; i < length; ++i) {
        char c = piece[i] == 0 ? ' ' : (char)piece[i];
        if (at_word_start && c != '-')
            text.push_back('-');
        text.push_back(c);
        at_word_start = c == ' ' && (i + 1 < length) && piece[i + 1] != ' ' && piece[i + 1] != 0;
    }
    return text;
}

static PlatformFaults planned_faults(uint8_t plan)
{
    PlatformFaults faults = {};
    int countdown = (plan & 0x1F) + 1;
    switch (plan >> 5) {
    case 4:
        faults.alloc_fails_at = countdown;
        break;
    case 5:
    case 6:
        faults.read_fails_at = countdown;
        break;
    case 7:
        faults.open_fails_at = countdown;
        break;
    default:
        break;
    }
    return faults;
}

static ProgramInput decode_program_input(const uint8_t *data, size_t size)
{
    uint8_t header[PROGRAM_HEADER_SIZE] = {0, 0, 0, 0, 0};
    size_t header_size = size < PROGRAM_HEADER_SIZE ? size : PROGRAM_HEADER_SIZE;
    if (header_size > 0)
        memcpy(header, data, header_size);
    const uint8_t *p = data + header_size;
    size_t left = size - header_size;

    ProgramInput input;
    input.faults = planned_faults(header[0]);
    input.extra_field_limit =
        header[0] >> 5 == 3 ? (size_t)(header[0] & 0x1F) : (size_t)EXTRA_CAPACITY;
    input.option_variable_set = (header[1] & 1) != 0;
    input.name_without_extension = (header[1] & 2) != 0;
    input.name_of_directory = (header[1] & 4) != 0;
    input.long_name = (header[1] & 8) != 0;
    bool recover = (header[1] & 16) != 0;
    input.through_pipe = (header[1] & 32) != 0;
    if ((header[1] & 64) != 0)
        input.faults.temporary_fails_at = 1;
    if ((header[1] & 128) != 0)
        input.faults.copy_write_fails_at = 1;
    size_t lengths[3];
    for (int i = 0; i < 3; ++i) {
        lengths[i] = header[2 + i] < left ? header[2 + i] : left;
        left -= lengths[i];
    }
    input.option_words = split_at_zeros(p, lengths[0]);
    for (std::string &word : input.option_words) {
        if (word.empty() || word[0] != '-')
            word.insert(0, 1, '-');
    }
    if (recover)
        input.option_words.push_back("-r");
    p += lengths[0];
    input.option_variable = option_variable_text(p, lengths[1]);
    p += lengths[1];
    input.filespecs = split_at_zeros(p, lengths[2]);
    p += lengths[2];
    input.archive = p;
    input.archive_size = left;
    return input;
}

// One directory per process, removed at exit; the archive in it is
// rewritten for every input, under one of two names.
static std::string fuzz_directory;
static const char *const SHORT_FILE = "a.zip";
static const char *const LONG_FILE = "an-archive-whose-name-takes-the-long-header-form.zip";

static void remove_fuzz_directory(void)
{
    unlink((fuzz_directory + "/" + SHORT_FILE).c_str());
    unlink((fuzz_directory + "/" + LONG_FILE).c_str());
    rmdir(fuzz_directory.c_str());
}

static const std::string &fuzz_directory_path(void)
{
    if (fuzz_directory.empty()) {
        const char *base = getenv("TMPDIR");
        std::string pattern =
            std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/arcsift-fuzz-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back(0);
        if (mkdtemp(name.data()) == nullptr) {
            perror("mkdtemp");
            abort();
        }
        fuzz_directory = name.data();
        atexit(remove_fuzz_directory);
    }
    return fuzz_directory;
}

static void write_archive(const std::string &path, const uint8_t *bytes, size_t size)
{
    FILE *file = fopen(path.c_str(), "wb");
    if (file == nullptr || (size > 0 && fwrite(bytes, 1, size, file) != size) ||
        fclose(file) != 0) {
        perror("writing the fuzzed archive");
        abort();
    }
}

// Whether the words make a -j run, read as the program reads them: the
// ARCSIFT words come first, where a word "-" is passed over; on the command
// line the options end at the archive's name; within a word a '-'
// negates the next letter (across words too), the last format letter wins
// and a negated one cancels the format; a letter outside 1smlvhtjr makes
// the run print the usage instead.
static bool asks_for_json(const ProgramInput &input)
{
    std::vector<std::string> words;
    if (input.option_variable_set) {
        std::string word;
        for (char c : input.option_variable + " ") {
            if (c != ' ') {
                word.push_back(c);
            } else if (!word.empty()) {
                words.push_back(word);
                word.clear();
            }
        }
    }
    size_t variable_words = words.size();
    words.insert(words.end(), input.option_words.begin(), input.option_words.end());
    bool json = false;
    int negation = 0;
    for (size_t w = 0; w < words.size(); ++w) {
        const std::string &word = words[w];
        // On the command line, "-" or a word without a leading '-' is the
        // archive's name, and the words behind it are filespecs.
        if (w >= variable_words && (word == "-" || word.empty() || word[0] != '-'))
            break;
        if (word == "-")
            continue;
        for (size_t i = 1; i < word.size(); ++i) {
            char letter = word[i];
            if (letter == '-') {
                ++negation;
                continue;
            }
            if (std::string("1smlvj").find(letter) != std::string::npos)
                json = letter == 'j' && negation == 0;
            else if (letter != 'h' && letter != 't' && letter != 'r')
                return false;
            negation = 0;
        }
    }
    return json;
}

// Standard output of one run, gathered in memory.
struct CapturedOutput {
    FILE *stream;
    char *bytes;
    size_t size;
};

static void start_capture(CapturedOutput *out)
{
    out->bytes = nullptr;
    out->size = 0;
    out->stream = open_memstream(&out->bytes, &out->size);
    if (out->stream == nullptr) {
        perror("open_memstream");
        abort();
    }
}

static void end_capture(CapturedOutput *out)
{
    if (fclose(out->stream) != 0) {
        perror("closing the captured output");
        abort();
    }
    out->stream = nullptr;
}

// Aborts, showing the line and the place, when the output is not JSON Lines.
static void check_json_output(const CapturedOutput &out)
{
    const uint8_t *bytes = (const uint8_t *)out.bytes;
    JsonCheck check = check_json_lines(bytes, out.size);
    if (check.valid)
        return;
    size_t line_start = check.offset;
    while (line_start > 0 && bytes[line_start - 1] != '\n')
        --line_start;
    size_t line = 1;
    for (size_t i = 0; i < line_start; ++i)
        line += bytes[i] == '\n';
    fprintf(stderr,
            "arcsift -j wrote what is not JSON Lines: %s, at byte %zu of %zu (line %zu, "
            "byte %zu of the line); the line, bytes outside printable ASCII in hexadecimal:\n",
            check.fault, check.offset, out.size, line, check.offset - line_start);
    for (size_t i = line_start; i < out.size && bytes[i] != '\n'; ++i) {
        if (bytes[i] >= 0x20 && bytes[i] < 0x7F)
            fputc(bytes[i], stderr);
        else
            fprintf(stderr, "<%02X>", bytes[i]);
    }
    fputc('\n', stderr);
    abort();
}

static FILE *null_stream(void)
{
    static FILE *sink = fopen("/dev/null", "w");
    if (sink == nullptr) {
        perror("/dev/null");
        abort();
    }
    return sink;
}

// Standard input replaced by a pipe that holds the whole archive, its
// writing end closed, so the program reads it to its end without anyone
// writing on. False (nothing changed) when the archive is larger than the
// pipe can be made to hold.
struct PipedInput {
    int saved_input;
};

static bool pipe_archive(const uint8_t *bytes, size_t size, PipedInput *piped)
{
    int ends[2];
    if (pipe(ends) != 0) {
        perror("pipe");
        abort();
    }
    int capacity = fcntl(ends[1], F_SETPIPE_SZ, 1 << 20);
    if (capacity < 0)
        capacity = fcntl(ends[1], F_GETPIPE_SZ);
    if (capacity < 0 || size > (size_t)capacity) {
        close(ends[0]);
        close(ends[1]);
        return false;
    }
    if (size > 0 && write(ends[1], bytes, size) != (ssize_t)size) {
        perror("writing the fuzzed archive into a pipe");
        abort();
    }
    close(ends[1]);
    piped->saved_input = dup(STDIN_FILENO);
    if (piped->saved_input < 0 || dup2(ends[0], STDIN_FILENO) < 0) {
        perror("standard input");
        abort();
    }
    close(ends[0]);
    return true;
}

static void restore_input(const PipedInput &piped)
{
    if (dup2(piped.saved_input, STDIN_FILENO) < 0) {
        perror("restoring standard input");
        abort();
    }
    close(piped.saved_input);
}

static bool is_documented_exit_code(int code)
{
    static const int codes[] = {0, 1, 2, 3, 4, 9, 10, 11, 51};
    for (int known : codes) {
        if (code == known)
            return true;
    }
    return false;
}

// Runs one decoded input through arcsift_main and returns its exit code.
// Aborts (a finding) on an exit code outside the program's table, on
// "no memory for the buffers" when no allocation was planned to fail, and
// on a -j run whose standard output is not JSON Lines.
static int run_program_input(const uint8_t *data, size_t size)
{
    ProgramInput input = decode_program_input(data, size);
    std::string path = fuzz_directory_path() + "/" + (input.long_name ? LONG_FILE : SHORT_FILE);
    write_archive(path, input.archive, input.archive_size);

    PipedInput piped = {-1};
    bool through_pipe =
        input.through_pipe && pipe_archive(input.archive, input.archive_size, &piped);

    std::vector<std::string> words;
    words.push_back("arcsift");
    words.insert(words.end(), input.option_words.begin(), input.option_words.end());
    if (through_pipe)
        words.push_back("-");
    else if (input.name_of_directory)
        words.push_back(fuzz_directory_path());
    else if (input.name_without_extension)
        words.push_back(path.substr(0, path.size() - 4));
    else
        words.push_back(path);
    words.insert(words.end(), input.filespecs.begin(), input.filespecs.end());
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);

    const char *saved = getenv("ARCSIFT");
    std::string saved_variable = saved != nullptr ? saved : "";
    bool had_variable = saved != nullptr;
    if (input.option_variable_set)
        setenv("ARCSIFT", input.option_variable.c_str(), 1);
    else
        unsetenv("ARCSIFT");
    FILE *saved_out = platform_out;
    FILE *saved_err = platform_err;
    CapturedOutput output;
    start_capture(&output);
    platform_out = output.stream;
    platform_err = null_stream();
    platform_faults = input.faults;
    extra_field_limit = input.extra_field_limit;

    int code = arcsift_main((int)words.size(), argv.data());

    platform_faults = PlatformFaults{};
    extra_field_limit = EXTRA_CAPACITY;
    if (through_pipe)
        restore_input(piped);
    platform_out = saved_out;
    platform_err = saved_err;
    end_capture(&output);
    if (had_variable)
        setenv("ARCSIFT", saved_variable.c_str(), 1);
    else
        unsetenv("ARCSIFT");

    if (!is_documented_exit_code(code)) {
        fprintf(stderr, "arcsift_main returned %d, not an exit code of the program\n", code);
        abort();
    }
    if (code == 4 && input.faults.alloc_fails_at == 0) {
        fprintf(stderr, "arcsift_main returned 4 (no memory) with no allocation planned to fail\n");
        abort();
    }
    if (asks_for_json(input))
        check_json_output(output);
    free(output.bytes);
    return code;
}

#ifndef ARCSIFT_FUZZ_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    run_program_input(data, size);
    return 0;
}
#endif
