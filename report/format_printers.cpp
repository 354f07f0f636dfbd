// report/format_printers.cpp: the pieces the text formats share, and the
// two formats made of them alone. Standard output of the names-only format
// holds names alone: whatever else it says goes to standard error.
#include "report/format_printers.h"

#include <cinttypes>

#include "archive/entry.h"
#include "platform/platform.h"
#include "report/end_report.h"
#include "report/name_text.h"
#include "report/percent.h"
#include "report/text_builder.h"

// Fills the callback slots of two format tables with small functions, so that a caller holding a
// table gets that format's behaviour without asking which one it is. The not-found wording sits in
// one helper that takes the printing function, and thin wrappers bind it to standard output or
// standard error, because a table slot has no stream argument. Both member callbacks must leave
// the reader behind the extra field and comment, so they end in skip_rest_of_entry and hand back
// its code.
static void print_not_found_to(int (*print)(const char *, ...), const ArchiveInput *in,
                               const ListingOptions *options, const bool *selected_some)
{
    // selected_some runs parallel to filespecs and needs filespec_count elements; with no
    // filespecs it is not read at all.
    for (int i = 0; i < options->filespec_count; ++i) {
        if (!selected_some[i])
            print("arcsift:  %s not found in %s\n", options->filespecs[i], in->archive_name);
    }
}

void print_not_found_lines(const ArchiveInput *in, const ListingOptions *options,
                           const bool *selected_some)
{
    print_not_found_to(out_printf, in, options, selected_some);
}

void print_totals_line(const WalkTotals *totals, const ListingOptions *options)
{
    if (!options->show_totals)
        return;
    // One buffer for each number, since all three texts must still stand when out_printf reads
    // them.
    char uncompressed[EXACT_TEXT_SIZE];
    char compressed[EXACT_TEXT_SIZE];
    char percent[EXACT_TEXT_SIZE];
    // Only a count of exactly 1 drops the plural: 0 gives "0 files", 1 gives "1 file".
    out_printf("%" PRIu64 " file%s, %s bytes uncompressed, %s bytes compressed:  %s%%\n",
               totals->listed, totals->listed == 1 ? "" : "s",
               format_exact(totals->uncompressed, uncompressed),
               format_exact(totals->compressed, compressed),
               format_exact(percent_saved(totals->uncompressed, totals->compressed), percent));
}

void print_empty_archive_note(void)
{
    out_printf("Empty zipfile.\n");
}

int skip_member(ArchiveInput *in, const CentralEntry *entry, uint64_t)
{
    return skip_rest_of_entry(in, entry);
}

void print_nothing_more(void) {}

void end_run_quietly(const ArchiveInput *, int) {}

void ignore_diagnostic(const Diagnostic *) {}

void skip_local_member(const LocalMember *) {}

static int print_name_line(ArchiveInput *in, const CentralEntry *entry, uint64_t)
{
    // The extra byte reserved is for the newline behind the name. The line is committed before the
    // skip, so the name is kept even when the skip returns an error code.
    char *end = put_name(out_reserve(NAME_IN_PLACE_LIMIT + 1), entry_name_for_output(entry), 1);
    out_commit(put_char(end, '\n'));
    return skip_rest_of_entry(in, entry);
}

static void print_local_name_line(const LocalMember *member)
{
    // No reader comes with a member found this way, so there is nothing to step over and no code
    // to return.
    char *end = put_name(out_reserve(NAME_IN_PLACE_LIMIT + 1), name_for_output(member->name), 1);
    out_commit(put_char(end, '\n'));
}

static void print_not_found_to_error(const ArchiveInput *in, const ListingOptions *options,
                                     const bool *selected_some)
{
    print_not_found_to(err_printf, in, options, selected_some);
}

static void print_empty_archive_to_error(void)
{
    err_printf("Empty zipfile.\n");
}

// The initializers go by position and must keep the order of the fields in FormatPrinters;
// recovery_hint is left out and so stays true.
const FormatPrinters names_only_format = {
    LINES_ASKED,                  // line_defaults
    OVERHEAD_AES,                 // overhead
    report_header_line,           // archive
    print_empty_archive_to_error, // empty_archive
    print_name_line,              // member
    print_not_found_to_error,     // not_found
    print_totals_line,            // totals
    print_nothing_more,           // directory_end
    end_run_quietly,              // run_end
    ignore_diagnostic,            // diagnostic
    report_recovered_header,      // recovered_archive
    print_local_name_line,        // local_member
};

// Differs from the names-only table in four slots: empty_archive, member, not_found and
// local_member.
const FormatPrinters summary_only_format = {
    LINES_ASKED,              // line_defaults
    OVERHEAD_AES,             // overhead
    report_header_line,       // archive
    print_empty_archive_note, // empty_archive
    skip_member,              // member
    print_not_found_lines,    // not_found
    print_totals_line,        // totals
    print_nothing_more,       // directory_end
    end_run_quietly,          // run_end
    ignore_diagnostic,        // diagnostic
    report_recovered_header,  // recovered_archive
    skip_local_member,        // local_member
};
