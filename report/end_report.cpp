// report/end_report.cpp: header line, end-record report, archive comment.
#include "report/end_report.h"

#include <cstring>

#include "archive/offsets.h"
#include "archive/result.h"
#include "archive/zip64_end.h"
#include "platform/platform.h"
#include "report/comment_text.h"
#include "report/host_names.h"

enum { SHORT_NAME_LIMIT = 38 }; // longer names leave no room for the words

static void print_header_line(const ArchiveInput *in, const EndCentralRecord *end)
{
    if (strlen(in->archive_name) <= SHORT_NAME_LIMIT)
        out_printf("Archive:  %s   %ld bytes   %lu file%s\n", in->archive_name,
                   as_long(in->archive_size), (unsigned long)end->entries_total,
                   end->entries_total == 1 ? "" : "s");
    else
        out_printf("Archive:  %s   %ld   %lu\n", in->archive_name, as_long(in->archive_size),
                   (unsigned long)end->entries_total);
}

static void print_disk_text(const EndCentralRecord *end)
{
    const char *entries_word = end->entries_total == 1 ? "entry" : "entries";
    if (end->this_disk == 0) {
        out_printf("  This zipfile constitutes the sole disk of a single-part archive; its\n"
                   "  central directory contains %lu %s.  The central directory is %lu\n"
                   "  (%.8lXh) bytes long, and its (expected) offset in bytes from the\n"
                   "  beginning of the zipfile is %lu (%.8lXh).\n\n",
                   (unsigned long)end->entries_total, entries_word,
                   offset_digits(end->directory_size), offset_digits(end->directory_size),
                   offset_digits(end->directory_offset), offset_digits(end->directory_offset));
        return;
    }
    out_printf("  This zipfile constitutes disk %u of a multi-part archive.  The central\n"
               "  directory starts on disk %u; %lu of its entries %s contained within\n"
               "  this zipfile, out of a total of %lu %s.  The entire central\n"
               "  directory is %lu (%.8lXh) bytes long, and its offset in bytes from\n"
               "  the beginning of the zipfile in which it begins is %lu (%.8lXh).\n\n",
               end->this_disk, end->directory_disk, (unsigned long)end->entries_here,
               end->entries_here == 1 ? "is" : "are", (unsigned long)end->entries_total,
               entries_word, offset_digits(end->directory_size), offset_digits(end->directory_size),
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
    int s = print_comment_text(in, end->comment_length);
    out_printf("\n========================= zipfile comment ends ===========================\n");
    if (s != RESULT_OK) {
        out_printf("\n  The zipfile comment is truncated.\n");
        return RESULT_WARNING;
    }
    return RESULT_OK;
}

static void print_zip64_record_report(const EndCentralRecord *end)
{
    const Zip64End *zip64 = &end->zip64;
    out_printf("  Actual offset of zip64 end-of-central-dir record:   %9ld (%.8lXh)\n"
               "  Expected offset of zip64 end-of-central-dir record: %9ld (%.8lXh)\n",
               as_long(end->found_offset), offset_digits(end->found_offset),
               as_long(end->expected_offset), offset_digits(end->expected_offset));
    out_printf("  The zip64 end-of-central-dir record is %lu bytes long; its locator gives\n"
               "  its offset as %lu (%.8lXh) and the number of disks as %lu.  It was made\n"
               "  by version %d.%d (%s) and needs version %d.%d to extract.\n\n",
               (unsigned long)(zip64->record_size + ZIP64_RECORD_LEAD),
               (unsigned long)zip64->locator_offset, (unsigned long)zip64->locator_offset,
               (unsigned long)zip64->total_disks, zip64->made_by[0] / 10, zip64->made_by[0] % 10,
               host_name(zip64->made_by[1]), zip64->needed[0] / 10, zip64->needed[0] % 10);
}

static void print_end_record_report(const EndCentralRecord *end)
{
    int64_t expected = expected_end_record_offset(end);
    out_printf("\nEnd-of-central-directory record:\n");
    out_printf("-------------------------------\n\n");
    out_printf("  Actual offset of end-of-central-dir record:   %9ld (%.8lXh)\n"
               "  Expected offset of end-of-central-dir record: %9ld (%.8lXh)\n"
               "  (based on the length of the central directory and its expected offset)\n\n",
               as_long(end->end_record_offset), offset_digits(end->end_record_offset),
               as_long(expected), offset_digits(expected));
    if (end->zip64.record_found)
        print_zip64_record_report(end);
    print_disk_text(end);
}

int report_header_line(ArchiveInput *in, const EndCentralRecord *end, const ListingOptions *options)
{
    if (options->show_header)
        print_header_line(in, end);
    return RESULT_OK;
}

int report_end_record(ArchiveInput *in, const EndCentralRecord *end, const ListingOptions *options)
{
    report_header_line(in, end, options);
    print_end_record_report(end);
    return print_archive_comment(in, end);
}
