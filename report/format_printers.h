// report/format_printers.h: what an output format prints at each step of a
// run, as one table of functions per format. cli/ chooses the table once,
// from the options; the run driver and the walk call through it and never
// ask which format is on, so a new format is a new table and its letter.
#pragma once
#include <cstdint>

#include "archive/diagnostic.h"
#include "archive/entry.h"
#include "archive/exact_count.h"
#include "archive/layout.h"
#include "archive/local_scan.h"
#include "archive/reader.h"
#include "report/listing_options.h"

// Exact whatever the sizes and however many members.
struct WalkTotals {
    uint64_t listed;
    ExactCount uncompressed;
    ExactCount compressed;
};

// When a format shows the header and totals lines that -h and -t did not
// ask for.
enum LineDefaults {
    LINES_ALWAYS,   // both are part of the stream, whatever -h and -t say
    LINES_VERBOSE,  // the header unless -h is negated, totals only when asked
    LINES_ONE_LINE, // both unless negated, without filespecs; otherwise only when asked
    LINES_ASKED,    // each only when asked for
};

struct FormatPrinters {
    LineDefaults line_defaults;
    // What comes off an encrypted member's compressed size in the totals.
    EncryptionOverhead overhead;
    // Behind the end record (the reader stands behind it): the header line
    // as options ask, or the format's own account of the end records and
    // the archive comment. Returns RESULT_OK; RESULT_WARNING when the
    // comment runs past the end of the file.
    int (*archive)(ArchiveInput *in, const EndCentralRecord *end, const ListingOptions *options);
    // In place of the walk, when the archive holds no member at all.
    void (*empty_archive)(void);
    // One selected member, the reader behind its name; leaves the reader
    // behind the member's extra field and comment. Returns RESULT_OK or
    // the reader's code.
    int (*member)(ArchiveInput *in, const CentralEntry *entry, uint64_t index);
    // After the walk, when some filespec selected no member: each filespec
    // whose mark in selected_some is clear is named. All marks are clear
    // when nothing at all was selected.
    void (*not_found)(const ArchiveInput *in, const ListingOptions *options,
                      const bool *selected_some);
    // After a walk that selected members or had no filespecs to match,
    // behind the not-found lines if there are any.
    void (*totals)(const WalkTotals *totals, const ListingOptions *options);
    // After the walk, however it ended.
    void (*directory_end)(void);
    // At the end of every run that got as far as opening the archive, with
    // the run's result code.
    void (*run_end)(const ArchiveInput *in, int rc);
    // Each diagnostic of the run, once cli/ has made it the sink.
    void (*diagnostic)(const Diagnostic *diagnostic);
    // With -r, in place of archive when no end record was read: the header
    // line with the count of *entries (a directory found without its end
    // record), or saying "listed from local headers" when entries is
    // nullptr; the format's record of an archive whose end record is not
    // known.
    void (*recovered_archive)(const ArchiveInput *in, const uint64_t *entries,
                              const ListingOptions *options);
    // With -r, one selected member found from its local header.
    void (*local_member)(const LocalMember *member);
    // On a terminal, the messages that end a listing which recovery could
    // carry on are followed by a line naming it; not where every line of
    // standard error stands for a record.
    bool recovery_hint = true;
};

// The formats made of the shared pieces below alone: the names, one a
// line (not-found lines and the empty-archive note then go to standard
// error), and the header and totals lines without members.
extern const FormatPrinters names_only_format;
extern const FormatPrinters summary_only_format;

// The pieces the text formats share.
// The not-found line of each filespec that selected nothing, on standard
// output.
void print_not_found_lines(const ArchiveInput *in, const ListingOptions *options,
                           const bool *selected_some);
// The totals line, when options ask for it.
void print_totals_line(const WalkTotals *totals, const ListingOptions *options);
// "Empty zipfile." on standard output.
void print_empty_archive_note(void);
// Steps over the member's extra field and comment, printing nothing.
int skip_member(ArchiveInput *in, const CentralEntry *entry, uint64_t index);
void print_nothing_more(void);
void end_run_quietly(const ArchiveInput *in, int rc);
void ignore_diagnostic(const Diagnostic *diagnostic);
// Prints nothing of a member found from its local header.
void skip_local_member(const LocalMember *member);
