// cli/options.cpp: option words, usage text and archive name. Later words
// win, so the command line overrides what ARCSIFT sets.
#include "cli/options.h"

#include <cstdio>
#include <cstring>

#include "archive/diagnostic.h"
#include "archive/result.h"
#include "platform/platform.h"
#include "report/json/records.h"
#include "report/listing.h"
#include "report/verbose.h"

// Turns the words of an environment variable and the command line into listing_options and the
// position of the archive name, then finds a path for that name. A run first puts the variable's
// words ahead of its arguments, then parses the joined vector, then resolves the word found as the
// archive. The merge has to come first, because parsing compares positions with merged_word_count.
// The filespecs in listing_options point into the vector, so the merged arguments may be released
// only when the listing is done.
ListingOptions listing_options;

static char *merged_text = nullptr;
static char **merged_vector = nullptr;
// The words merged from the variable, which stand at 1 to this count: a
// lone "-" among them is no archive name.
static int merged_word_count = 0;
// Null unless an extended name outgrew extended_name, so only allocated memory is ever released
// through it.
static char *resolved_name = nullptr;
// A name that fits, ".zip" and its zero included, is extended here: finding
// the archive then allocates nothing, so a missing archive is reported as
// missing even when memory is short, ahead of the buffers.
static char extended_name[260];

// Counts a word before looking at its characters, so an empty text gives 1 and " -l -v " gives 3:
// the empty word ahead of the first space, "-l" and "-v". merge_option_variable sizes its vector
// by this count and must split by the same rule.
int count_option_words(const char *text)
{
    int words = 0;
    const char *p = text;
    do {
        ++words;
        while (*p != ' ' && *p != 0)
            ++p;
        while (*p == ' ')
            ++p;
    } while (*p != 0);
    return words;
}

// *count and *vector change only after both allocations succeeded. When the second one fails,
// merged_text stays held until release_merged_arguments.
int merge_option_variable(int *count, char ***vector, const char *variable)
{
    const char *value = platform_getenv(variable);
    if (value == nullptr || *value == 0)
        return RESULT_OK;
    int words = count_option_words(value);
    size_t length = strlen(value);
    merged_text = (char *)platform_alloc(length + 1);
    if (merged_text == nullptr) {
        err_report_errno("Can't get memory for arguments");
        return RESULT_ERROR;
    }
    memcpy(merged_text, value, length + 1);
    // *count already includes the program's name; the 1 is for the closing null. Two words and a
    // count of 3 need 6 slots: the name, two words, two arguments, the null.
    merged_vector = (char **)platform_alloc(sizeof(char *) * ((size_t)words + (size_t)*count + 1));
    if (merged_vector == nullptr) {
        err_report_errno("Can't get memory for arguments");
        return RESULT_ERROR;
    }
    int out = 0;
    merged_vector[out++] = (*vector)[0];
    char *p = merged_text;
    for (int word = 0; word < words; ++word) {
        merged_vector[out++] = p;
        while (*p != ' ' && *p != 0)
            ++p;
        // Cuts the word in place. At the last word p stays on the terminating zero, so it never
        // runs past the copy.
        if (*p == ' ')
            *p++ = 0;
        while (*p == ' ')
            ++p;
    }
    for (int old = 1; old < *count; ++old)
        merged_vector[out++] = (*vector)[old];
    merged_vector[out] = nullptr;
    *count += words;
    *vector = merged_vector;
    merged_word_count = words;
    return RESULT_OK;
}

// The count is cleared with the pointers: a stale one would make a later run without the variable
// take its own lone "-" for an option word.
void release_merged_arguments(void)
{
    platform_free(merged_text);
    platform_free(merged_vector);
    merged_text = nullptr;
    merged_vector = nullptr;
    merged_word_count = 0;
}

// Both are negative so that settle_listing catches them with one test. Only STATE_UNSET lets a
// bare h or t select the summary.
enum FormatState { STATE_UNSET = -1, STATE_CANCELLED = -2 };
enum Choice { CHOICE_NONE, CHOICE_POSITIVE, CHOICE_NEGATED };

struct OptionState {
    int format; // a ListingFormat or a FormatState
    bool format_letter_seen;
    Choice header;
    Choice totals;
    bool recover;
    bool check;
    // Minus signs waiting for a letter, beyond the one that opens a word. They carry over to the
    // next word, so "--" followed by "-h" negates h.
    int negation;
    char invalid_letter; // the first letter outside 1smlvhtjrc, or 0
};

static bool is_format_letter(char letter)
{
    return letter == '1' || letter == 's' || letter == 'm' || letter == 'l' || letter == 'v' ||
           letter == 'j';
}

// The default stands for 's'; apply_letter has already ruled out letters that name no format.
static ListingFormat format_of_letter(char letter)
{
    switch (letter) {
    case '1':
        return FORMAT_NAMES_ONLY;
    case 'm':
        return FORMAT_MEDIUM;
    case 'l':
        return FORMAT_LONG;
    case 'v':
        return FORMAT_VERBOSE;
    case 'j':
        return FORMAT_JSON;
    default:
        return FORMAT_SHORT;
    }
}

static void apply_letter(OptionState *state, char letter)
{
    // Extra minus signs do not cancel each other: "---l" negates just as "--l" does.
    bool negated = state->negation > 0;
    if (is_format_letter(letter)) {
        state->format = negated ? (int)STATE_CANCELLED : (int)format_of_letter(letter);
        state->format_letter_seen = true;
    } else if (letter == 'h' || letter == 't') {
        Choice *choice = letter == 'h' ? &state->header : &state->totals;
        *choice = negated ? CHOICE_NEGATED : CHOICE_POSITIVE;
        // A bare "-h" asks for the summary alone. A later format letter replaces that, as in
        // "-hl"; after "-l" or "--l" the format is left as it is.
        if (!negated && !state->format_letter_seen && state->format == STATE_UNSET)
            state->format = FORMAT_SUMMARY_ONLY;
    } else if (letter == 'r') {
        // Changes where members come from, never what is shown of them.
        state->recover = !negated;
    } else if (letter == 'c') {
        // Checking adds messages and leaves the format and its lines alone.
        state->check = !negated;
    } else {
        if (state->invalid_letter == 0)
            state->invalid_letter = letter;
        return;
    }
    state->negation = 0;
}

static void read_option_word(OptionState *state, const char *word)
{
    if (strcmp(word, "-") == 0)
        return;
    for (const char *p = word + 1; *p != 0; ++p) {
        if (*p == '-')
            ++state->negation;
        else
            apply_letter(state, *p);
    }
}

static void settle_listing(const OptionState *state, bool filespecs_given)
{
    // Unset, cancelled, or a summary that filespecs make pointless.
    bool short_listing =
        state->format < 0 || (state->format == FORMAT_SUMMARY_ONLY && filespecs_given);
    ListingFormat format = short_listing ? FORMAT_SHORT : (ListingFormat)state->format;
    // The two pairs differ only for CHOICE_NONE: "positive" is then false and "kept" true. Each
    // case below thereby picks whether a line is off or on by default.
    bool header_positive = state->header == CHOICE_POSITIVE;
    bool totals_positive = state->totals == CHOICE_POSITIVE;
    bool header_kept = state->header != CHOICE_NEGATED;
    bool totals_kept = state->totals != CHOICE_NEGATED;
    listing_options.format = format;
    listing_options.recover = state->recover;
    listing_options.check = state->check;
    switch (format_printers(format)->line_defaults) {
    case LINES_ALWAYS:
        listing_options.show_header = true;
        listing_options.show_totals = true;
        return;
    case LINES_VERBOSE:
        listing_options.show_header = header_kept;
        listing_options.show_totals = totals_positive;
        return;
    case LINES_ONE_LINE:
        if (!filespecs_given) {
            listing_options.show_header = header_kept;
            listing_options.show_totals = totals_kept;
            return;
        }
        // With filespecs given, these formats show the lines only on request, like LINES_ASKED.
        break;
    case LINES_ASKED:
        break;
    }
    listing_options.show_header = header_positive;
    listing_options.show_totals = totals_positive;
}

// Stops at the first word without a leading minus; what follows it is a filespec even if it starts
// with one. Without an archive name it returns index 0, which no word can have, and leaves
// listing_options untouched.
ParsedCommand parse_options(int count, char **vector)
{
    OptionState state = {STATE_UNSET, false, CHOICE_NONE, CHOICE_NONE, false, false, 0, 0};
    ParsedCommand parsed = {0, false, false, 0};
    int index = 1;
    for (; index < count && vector[index][0] == '-'; ++index) {
        // A lone "-" where a file is named means standard input, as for
        // every tool that reads a file.
        if (strcmp(vector[index], "-") == 0 && index > merged_word_count) {
            parsed.standard_input = true;
            // index stays on the "-", which is then recorded as the archive, with the words behind
            // it as filespecs.
            break;
        }
        read_option_word(&state, vector[index]);
    }
    parsed.invalid = state.invalid_letter != 0;
    parsed.invalid_letter = state.invalid_letter;
    if (index >= count)
        return parsed;
    parsed.archive_index = index;
    listing_options.filespecs = vector + index + 1;
    listing_options.filespec_count = count - index - 1;
    listing_options.all_files = listing_options.filespec_count == 0;
    settle_listing(&state, !listing_options.all_files);
    return parsed;
}

const FormatPrinters *format_printers(ListingFormat format)
{
    switch (format) {
    case FORMAT_SUMMARY_ONLY:
        return &summary_only_format;
    case FORMAT_NAMES_ONLY:
        return &names_only_format;
    case FORMAT_SHORT:
        return &short_format;
    case FORMAT_MEDIUM:
        return &medium_format;
    case FORMAT_LONG:
        return &long_format;
    case FORMAT_VERBOSE:
        return &verbose_format;
    case FORMAT_JSON:
        return &json_format;
    }
    // Reached only by a value that is no enumerator. The switch has no default, so a compiler can
    // warn when a new format lacks a case.
    return &short_format;
}

int print_usage(bool to_error)
{
    // A new option letter belongs here, in the bracketed list of the usage line and in
    // apply_letter.
    static const char options_text[] =
        "     -1  list filenames only, one per line (useful for pipes)\n"
        "     -s  list zipfile info in short Unix \"ls -l\" format:  default\n"
        "     -m  list zipfile info in medium Unix \"ls -l\" format\n"
        "     -l  list zipfile info in long Unix \"ls -l\" format\n"
        "     -v  list zipfile information in verbose, multi-page format\n"
        "     -j  list zipfile info as JSON, one object per line (for programs)\n"
        "     -r  recover: list what a damaged archive still holds, from its local headers\n"
        "     -c  check: compare each member's local header with the directory, and the "
        "archive's layout\n"
        "     -h  list header line\n"
        "     -t  list totals for files listed or for all files\n";
    int (*print)(const char *, ...) = to_error ? err_printf : out_printf;
    print("   Arcsift %s\n\n   Usage:  arcsift [-1smlvhtjrc] file[.zip] [filespec...]\n",
          ARCSIFT_VERSION);
    print("%s", options_text);
    return to_error ? RESULT_BAD_OPTION : RESULT_OK;
}

int report_invalid_option(char letter)
{
    err_printf("arcsift:  invalid option -%c\n", letter);
    return print_usage(true);
}

// *resolved may be name itself, the static buffer or allocated memory, so it holds only until
// release_resolved_name or the next call. Both results are written only on success.
int resolve_archive_name(const char *name, const char **resolved, int64_t *size)
{
    PathStatus status;
    const char *candidate = name;
    if (!platform_stat(name, &status) || status.is_directory) {
        // A longer name is kept whole, however long, with ".zip" behind it.
        size_t capacity = strlen(name) + sizeof ".zip";
        char *extended = extended_name;
        // capacity counts ".zip" and its zero as 5: a name of 255 bytes needs exactly 260 and
        // fits, one of 256 is allocated.
        if (capacity > sizeof extended_name) {
            resolved_name = (char *)platform_alloc(capacity);
            if (resolved_name == nullptr) {
                diagnose("no_memory", RESULT_NO_MEMORY, {},
                         "error:  can't allocate arcsift buffers\n");
                return RESULT_NO_MEMORY;
            }
            extended = resolved_name;
        }
        snprintf(extended, capacity, "%s.zip", name);
        candidate = extended;
    }
    // Fills status for the path finally chosen, so the size belongs to it. On failure the message
    // shows the extended name: "photos" is reported as "photos.zip".
    if (!platform_stat(candidate, &status)) {
        diagnose("archive_not_found", RESULT_NOT_FOUND, {}, "error:  can't find zipfile [ %s ]\n",
                 candidate);
        return RESULT_NOT_FOUND;
    }
    *resolved = candidate;
    *size = status.size;
    return RESULT_OK;
}

void release_resolved_name(void)
{
    platform_free(resolved_name);
    resolved_name = nullptr;
}
