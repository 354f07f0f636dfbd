// report/end_report.cpp: header line, end-record report, archive comment.
#include "report/end_report.h"

#include <cstring>

#include "archive/field_reader.h"
#include "archive/result.h"
#include "platform/platform.h"

enum { SHORT_NAME_LIMIT = 38 }; // longer names leave no room for the words

static void print_header_line(const ArchiveInput *in, const EndCentralRecord *end)
{
    if (strlen(in->archive_name) <= SHORT_NAME_LIMIT)
        out_printf("Archive:  %s   %ld bytes   %d file%s\n", in->archive_name,
                   as_long(in->archive_size), end->entries_total,
                   end->entries_total == 1 ? "" : "s");
    else
        out_printf("Archive:  %s   %ld   %d\n", in->archive_name, as_long(in->archive_size),
                   end->entries_total);
}

static void print_disk_text(const EndCentralRecord *end)
{
    const char *entries_word = end->entries_total == 1 ? "entry" : "entries";
    if (end->this_disk == 0) {
        out_printf("  This zipfile constitutes the sole disk of a single-part archive; its\n"
                   "  central directory contains %u %s.  The central directory is %lu\n"
                   "  (%.8lXh) bytes long, and its (expected) offset in bytes from the\n"
                   "  beginning of the zipfile is %lu (%.8lXh).\n\n",
                   end->entries_total, entries_word, offset_digits(end->directory_size),
                   offset_digits(end->directory_size), offset_digits(end->directory_offset),
                   offset_digits(end->directory_offset));
        return;
    }
    out_printf("  This zipfile constitutes disk %u of a multi-part archive.  The central\n"
               "  directory starts on disk %u; %u of its entries %s contained within\n"
               "  this zipfile, out of a total of %u %s.  The entire central\n"
               "  directory is %lu (%.8lXh) bytes long, and its offset in bytes from\n"
               "  the beginning of the zipfile in which it begins is %lu (%.8lXh).\n\n",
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
    int s = read_field(in, end->comment_length, PrintText);
    out_printf("\n========================= zipfile comment ends ===========================\n");
    if (s != RESULT_OK) {
        out_printf("\n  The zipfile comment is truncated.\n");
        return RESULT_WARNING;
    }
    return RESULT_OK;
}

static void print_end_record_report(const EndCentralRecord *end)
{
    out_printf("\nEnd-of-central-directory record:\n");
    out_printf("-------------------------------\n\n");
    out_printf("  Actual offset of end-of-central-dir record:   %9ld (%.8lXh)\n"
               "  Expected offset of end-of-central-dir record: %9ld (%.8lXh)\n"
               "  (based on the length of the central directory and its expected offset)\n\n",
               as_long(end->found_offset), offset_digits(end->found_offset),
               as_long(end->expected_offset), offset_digits(end->expected_offset));
    print_disk_text(end);
}

int report_end_record(ArchiveInput *in, EndCentralRecord *end, const ListingOptions *options)
{
    // Bytes the end of the file withholds decode as zeros.
    uint8_t raw[END_RECORD_SIZE] = {0};
    if (read_bytes(in, raw, END_RECORD_SIZE) <= 0)
        return RESULT_READ_FAILED;
    decode_end_record(raw, end);
    if (options->show_header)
        print_header_line(in, end);
    if (options->format != FORMAT_VERBOSE)
        return RESULT_OK;
    print_end_record_report(end);
    return print_archive_comment(in, end);
}
