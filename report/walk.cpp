// report/walk.cpp: selection in command-line order, the names-only printer
// and the totals. The walk never seeks on its own account: it consumes the
// directory strictly in order.
#include "report/walk.h"

#include <cstdint>
#include <cstring>

#include "archive/display_text.h"
#include "archive/entry.h"
#include "archive/field_reader.h"
#include "archive/result.h"
#include "match/wildcard.h"
#include "platform/platform.h"
#include "report/listing.h"
#include "report/percent.h"
#include "report/text_builder.h"
#include "report/verbose.h"

struct WalkTotals {
    uint16_t listed;
    uint32_t uncompressed; // both sums wrap modulo 2^32
    uint32_t compressed;
};

static bool is_selected(const char *name, const ListingOptions *options)
{
    if (options->all_files)
        return true;
    for (int i = 0; i < options->filespec_count; ++i) {
        if (match_filespec(name, options->filespecs[i]))
            return true;
    }
    return false;
}

static void print_name_line(const char *name)
{
    char shown[NAME_CAPACITY];
    const char *displayed = displayed_name(name, out_is_terminal, shown);
    char *end = put_text(out_reserve(NAME_CAPACITY + 1), displayed);
    out_commit(put_char(end, '\n'));
}

// "%s\nCentral directory entry #%d:\n" with a form feed, then the dashes.
static void print_verbose_heading(uint16_t index)
{
    char *at = PUT_LITERAL(out_reserve(64), "\f\nCentral directory entry #");
    at = put_unsigned(at, index, 0, ' ');
    out_commit(PUT_LITERAL(at, ":\n---------------------------\n\n"));
}

static int print_member(ArchiveInput *in, const CentralEntry *entry, uint16_t index,
                        const ListingOptions *options)
{
    switch (options->format) {
    case FORMAT_NAMES_ONLY:
        print_name_line(entry->name);
        break;
    case FORMAT_SHORT:
    case FORMAT_MEDIUM:
    case FORMAT_LONG:
        return print_entry_line(in, entry, options);
    case FORMAT_VERBOSE:
        print_verbose_heading(index);
        return print_entry_report(in, entry);
    case FORMAT_SUMMARY_ONLY:
        break;
    }
    return skip_extra_and_comment(in, entry->header.extra_length, entry->header.comment_length);
}

static void count_member(WalkTotals *totals, const CentralEntry *entry)
{
    ++totals->listed;
    totals->uncompressed += (uint32_t)entry->unpacked_size;
    totals->compressed += compressed_data_size(entry);
}

// Reads one member's signature, header and name. Returns RESULT_OK,
// RESULT_WARNING (name cut), or a code that ends the walk.
static int read_member(ArchiveInput *in, CentralEntry *entry, uint16_t index)
{
    uint8_t signature[SIGNATURE_SIZE];
    int delivered = read_bytes(in, signature, SIGNATURE_SIZE);
    if (delivered <= 0)
        return RESULT_READ_FAILED;
    if (memcmp(signature, central_signature, (size_t)delivered) != 0) {
        err_printf("error:  expected central file header signature not found (file #%u).\n", index);
        return RESULT_SEVERE;
    }
    if (delivered < SIGNATURE_SIZE)
        return RESULT_READ_FAILED;
    int s = read_entry_header(in, &entry->header);
    if (s != RESULT_OK)
        return s;
    s = read_field(in, entry->header.name_length, ReadName);
    entry->name = entry_name;
    take_recorded_values(entry);
    return s;
}

static bool end_signature_follows(ArchiveInput *in)
{
    uint8_t signature[SIGNATURE_SIZE];
    return read_bytes(in, signature, SIGNATURE_SIZE) == SIGNATURE_SIZE &&
           memcmp(signature, end_signature, SIGNATURE_SIZE) == 0;
}

static void print_closing_lines(const ArchiveInput *in, const WalkTotals *totals,
                                bool nothing_selected, const ListingOptions *options)
{
    if (!options->all_files && nothing_selected) {
        for (int i = 0; i < options->filespec_count; ++i)
            out_printf("arcsift:  %s not found in %s\n", options->filespecs[i], in->archive_name);
        return;
    }
    if (options->show_totals)
        out_printf("%d file%s, %lu bytes uncompressed, %lu bytes compressed:  %ld%%\n",
                   totals->listed, totals->listed == 1 ? "" : "s",
                   (unsigned long)totals->uncompressed, (unsigned long)totals->compressed,
                   (long)percent_saved(totals->uncompressed, totals->compressed));
}

int walk_central_directory(ArchiveInput *in, const EndCentralRecord *end,
                           const ListingOptions *options)
{
    WalkTotals totals = {0, 0, 0};
    CentralEntry entry = {};
    bool nothing_selected = true;
    int rc = RESULT_OK;
    for (uint16_t index = 0; index < end->entries_total; ++index) {
        int s = read_member(in, &entry, index);
        if (s > RESULT_WARNING)
            return s;
        rc = worse(rc, s);
        if (!is_selected(entry.name, options)) {
            s = skip_extra_and_comment(in, entry.header.extra_length, entry.header.comment_length);
            if (s > RESULT_WARNING)
                return s;
            continue;
        }
        nothing_selected = false;
        s = print_member(in, &entry, index, options);
        if (s > RESULT_WARNING)
            return s;
        count_member(&totals, &entry);
    }
    if (!end_signature_follows(in)) {
        err_printf("\nwarning:  didn't find end-of-central-dir signature at end of central dir.\n");
        rc = worse(rc, RESULT_WARNING);
    }
    print_closing_lines(in, &totals, nothing_selected, options);
    return rc;
}
