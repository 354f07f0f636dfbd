// report/end_report.cpp: header line, end-record report, archive comment.
#include "report/end_report.h"

#include <cinttypes>
#include <cstring>

#include "archive/offsets.h"
#include "archive/result.h"
#include "archive/zip64_end.h"
#include "platform/platform.h"
#include "report/comment_text.h"
#include "report/host_names.h"

// Prints the opening part of a listing to standard output: a header line with the archive's name,
// size and member count and, for the end-record report, the offsets, disk details and archive
// comment. The report functions work from an already decoded EndCentralRecord, and only the
// comment is read from the archive. That read starts at the reader's current position, so nothing
// may move the reader between the end record and the comment. An archive listed without an end
// record gets its header line alone.
enum { SHORT_NAME_LIMIT = 38 }; // longer names leave no room for the words

// Of the end record only entries_total is used, which lets report_recovered_header pass one that
// is otherwise zero.
static void print_header_line(const ArchiveInput *in, const EndCentralRecord *end)
{
    // A name of 38 bytes still gets "bytes" and "files"; at 39 the same numbers are printed bare.
    if (strlen(in->archive_name) <= SHORT_NAME_LIMIT)
        out_printf("Archive:  %s   %" PRId64 " bytes   %" PRIu64 " file%s\n", in->archive_name,
                   in->archive_size, end->entries_total, end->entries_total == 1 ? "" : "s");
    else
        out_printf("Archive:  %s   %" PRId64 "   %" PRIu64 "\n", in->archive_name, in->archive_size,
                   end->entries_total);
}

static void print_disk_text(const EndCentralRecord *end)
{
    // Follows the total, not the count on this disk: 1 gives "entry", 0 and 2 give "entries".
    const char *entries_word = end->entries_total == 1 ? "entry" : "entries";
    if (end->this_disk == 0) {
        out_printf("  This zipfile constitutes the sole disk of a single-part archive; its\n"
                   "  central directory contains %" PRIu64 " %s.  The central directory is %" PRIu64
                   "\n"
                   "  (%.8" PRIX64 "h) bytes long, and its (expected) offset in bytes from the\n"
                   "  beginning of the zipfile is %" PRIu64 " (%.8" PRIX64 "h).\n\n",
                   end->entries_total, entries_word, offset_digits(end->directory_size),
                   offset_digits(end->directory_size), offset_digits(end->directory_offset),
                   offset_digits(end->directory_offset));
        return;
    }
    // The two counts take their grammar separately: with 1 entry here out of 5 the text reads "1
    // of its entries is contained" and "a total of 5 entries".
    out_printf(
        "  This zipfile constitutes disk %u of a multi-part archive.  The central\n"
        "  directory starts on disk %u; %" PRIu64 " of its entries %s contained within\n"
        "  this zipfile, out of a total of %" PRIu64 " %s.  The entire central\n"
        "  directory is %" PRIu64 " (%.8" PRIX64 "h) bytes long, and its offset in bytes from\n"
        "  the beginning of the zipfile in which it begins is %" PRIu64 " (%.8" PRIX64 "h).\n\n",
        end->this_disk, end->directory_disk, end->entries_here,
        end->entries_here == 1 ? "is" : "are", end->entries_total, entries_word,
        offset_digits(end->directory_size), offset_digits(end->directory_size),
        offset_digits(end->directory_offset), offset_digits(end->directory_offset));
}

static int print_archive_comment(ArchiveInput *in, const EndCentralRecord *end)
{
    if (end->comment_length == 0) {
        out_printf("  There is no zipfile comment.\n");
        return RESULT_OK;
    }
    out_printf("  The zipfile comment is %u bytes long and contains the following text:\n\n",
               end->comment_length);
    out_printf("======================== zipfile comment begins ==========================\n");
    // The status is held until the closing rule is out, so a comment cut short is still framed. In
    // that case print_comment_text leaves out its final line break, and the newline that starts
    // the closing rule ends the partial text instead.
    int s = print_comment_text(in, end->comment_length);
    out_printf("\n========================= zipfile comment ends ===========================\n");
    if (s != RESULT_OK) {
        out_printf("\n  The zipfile comment is truncated.\n");
        // A failed read becomes a warning here, since everything before the comment has already
        // been reported.
        return RESULT_WARNING;
    }
    return RESULT_OK;
}

static void print_zip64_record_report(const EndCentralRecord *end)
{
    const Zip64End *zip64 = &end->zip64;
    out_printf(
        "  Actual offset of zip64 end-of-central-dir record:   %9" PRId64 " (%.8" PRIX64 "h)\n"
        "  Expected offset of zip64 end-of-central-dir record: %9" PRId64 " (%.8" PRIX64 "h)\n",
        end->found_offset, offset_digits(end->found_offset), end->expected_offset,
        offset_digits(end->expected_offset));
    // The record's size field does not count its own leading bytes, so ZIP64_RECORD_LEAD is added
    // to give the full length. Versions are stored as tens and units: 45 prints as 4.5.
    out_printf(
        "  The zip64 end-of-central-dir record is %" PRIu64 " bytes long; its locator gives\n"
        "  its offset as %" PRIu64 " (%.8" PRIX64 "h) and the number of disks as %" PRIu32
        ".  It was made\n"
        "  by version %d.%d (%s) and needs version %d.%d to extract.\n\n",
        (uint64_t)(zip64->record_size + ZIP64_RECORD_LEAD), zip64->locator_offset,
        zip64->locator_offset, zip64->total_disks, zip64->made_by[0] / 10, zip64->made_by[0] % 10,
        host_name(zip64->made_by[1]), zip64->needed[0] / 10, zip64->needed[0] % 10);
}

static void print_end_record_report(const EndCentralRecord *end)
{
    // Computed from the record rather than read; it is printed beside the actual offset, and a
    // difference between them is left for the reader to notice.
    int64_t expected = expected_end_record_offset(end);
    out_printf("\nEnd-of-central-directory record:\n");
    out_printf("-------------------------------\n\n");
    out_printf("  Actual offset of end-of-central-dir record:   %9" PRId64 " (%.8" PRIX64 "h)\n"
               "  Expected offset of end-of-central-dir record: %9" PRId64 " (%.8" PRIX64 "h)\n"
               "  (based on the length of the central directory and its expected offset)\n\n",
               end->end_record_offset, offset_digits(end->end_record_offset), expected,
               offset_digits(expected));
    if (end->zip64.record_found)
        print_zip64_record_report(end);
    print_disk_text(end);
}

void report_recovered_header(const ArchiveInput *in, const uint64_t *entries,
                             const ListingOptions *options)
{
    if (!options->show_header)
        return;
    // A pointer keeps a known count of 0 apart from a count that is not known.
    if (entries != nullptr) {
        EndCentralRecord end = {};
        end.entries_total = *entries;
        print_header_line(in, &end);
    } else if (in->archive_size < 0) {
        // A stream scanned as it is read: its length is not known yet.
        out_printf("Archive:  %s   listed from local headers\n", in->archive_name);
    } else if (strlen(in->archive_name) <= SHORT_NAME_LIMIT) {
        // The count is not known until the scan has ended.
        out_printf("Archive:  %s   %" PRId64 " bytes   listed from local headers\n",
                   in->archive_name, (in->archive_size));
    } else {
        // As in print_header_line, a long name costs the word "bytes".
        out_printf("Archive:  %s   %" PRId64 "   listed from local headers\n", in->archive_name,
                   (in->archive_size));
    }
}

int report_header_line(ArchiveInput *in, const EndCentralRecord *end, const ListingOptions *options)
{
    if (options->show_header)
        print_header_line(in, end);
    return RESULT_OK;
}

int report_end_record(ArchiveInput *in, const EndCentralRecord *end, const ListingOptions *options)
{
    // The status can be dropped because report_header_line returns nothing but RESULT_OK; the
    // result comes from the comment alone.
    report_header_line(in, end, options);
    print_end_record_report(end);
    return print_archive_comment(in, end);
}
