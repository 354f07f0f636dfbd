// cli/options.h: the option words (from ARCSIFT and the command line), the
// usage text and the resolution of the archive name.
#pragma once
#include <cstdint>

#include "report/format_printers.h"
#include "report/listing_options.h"

// Puts the words of the environment variable named variable ahead of the
// arguments after the program name, replacing *count and *vector. Returns
// RESULT_OK (also when the variable is unset or empty); RESULT_ERROR after
// reporting "Can't get memory for arguments" when no memory is left.
int merge_option_variable(int *count, char ***vector, const char *variable);

// The number of words merge_option_variable makes of text: words are
// separated by spaces only, leading spaces make an empty first word and
// trailing spaces none.
int count_option_words(const char *text);

// Releases what merge_option_variable allocated.
void release_merged_arguments(void);

struct ParsedCommand {
    int archive_index;   // index of the archive name in the vector, 0 if none
    bool invalid;        // an option character outside 1smlvhtjrc was seen
    bool standard_input; // the archive named is a lone "-" of the command line
    char invalid_letter; // the first such character, or 0
};

// Reads the option words into listing_options (filespecs point into vector).
ParsedCommand parse_options(int count, char **vector);

// The printers of the format: the one place that maps a format to them.
const FormatPrinters *format_printers(ListingFormat format);

// Prints the usage text to standard error (returns RESULT_BAD_OPTION) or to
// standard output (returns RESULT_OK).
int print_usage(bool to_error);

// Names the letter that is no option on standard error, then prints the
// usage there. Returns RESULT_BAD_OPTION.
int report_invalid_option(char letter);

// Finds the archive under name, or name with ".zip" appended when name does
// not exist or is a directory. Returns RESULT_OK with *resolved (name
// itself or the extended copy kept by this file) and *size set;
// RESULT_NOT_FOUND, message written, when neither exists; RESULT_NO_MEMORY,
// message written, when an extended name of more than 259 bytes cannot be
// allocated (a shorter one needs no memory).
int resolve_archive_name(const char *name, const char **resolved, int64_t *size);

// Releases the name that resolve_archive_name allocated, if any.
void release_resolved_name(void);
