// report/listing.cpp: the short, medium and long formats and the line
// they print of each member. Each line is built in place in the output and
// committed whole.
#include "report/listing.h"

#include <cstring>

#include "archive/attributes.h"
#include "archive/display_text.h"
#include "archive/format_codes.h"
#include "archive/format_names.h"
#include "archive/result.h"
#include "platform/platform.h"
#include "report/datetime.h"
#include "report/end_report.h"
#include "report/name_text.h"
#include "report/percent.h"
#include "report/permissions.h"
#include "report/text_builder.h"

enum {
    ATTRIBUTE_FIELD_WIDTH = 15,
    VERSION_COLUMN = 12, // index of column 13
    // The widest fields and a name built in place fit easily.
    LINE_SIZE = 256 + NAME_IN_PLACE_LIMIT,
};

static const char *const host_abbreviations[] = {"dos", "ami", "vms", "unx", "cms", "atr", "os2",
                                                 "mac", "zzz", "cpm", "ntf", "mvs", "vse", "acn",
                                                 "vft", "mvs", "beo", "tan", "400", "osx", "???"};
static_assert(sizeof host_abbreviations / sizeof host_abbreviations[0] == HOST_NAMED_LIMIT + 1,
              "one abbreviation per named host, and one for the others");
static const char *const method_abbreviations[] = {"stor", "shrk", "re:1", "re:2", "re:3",
                                                   "re:4", "",     "tokn", ""};
// Imploded by flag bits 1 (8K dictionary) and 2 (three trees); deflated by
// bits 1 and 2 taken as a number.
static const char *const implode_abbreviations[] = {"i4:2", "i8:2", "i4:3", "i8:3"};
static const char *const deflate_abbreviations[] = {"defN", "defX", "defF", "def?"};

// The attribute text of the member's host at the left of 15 columns, and
// the software version "%d.%d" at column 13 when the text leaves room.
static char *put_attribute_field(char *at, const CentralEntryHeader *header)
{
    char *field = at;
    memset(field, ' ', ATTRIBUTE_FIELD_WIDTH);
    uint16_t mode = external_mode((uint32_t)header->external_attributes);
    int host = host_index(header->made_by[1]);
    char *text_end;
    size_t text_length;
    if (has_dos_attributes_only(host)) {
        text_end = put_dos_attributes(field, (uint8_t)header->external_attributes);
        text_length = (size_t)(text_end - field);
    } else if (host == HOST_VMS) {
        text_end = put_vms_groups(field, mode);
        text_length = (size_t)(text_end - field); // the trailing space does not count
        text_end = put_char(text_end, ' ');
    } else {
        unix_mode_string(mode, field);
        text_length = MODE_STRING_SIZE - 1;
        text_end = field + text_length;
    }
    char *end = field + ATTRIBUTE_FIELD_WIDTH;
    if (text_length < VERSION_COLUMN) {
        // The mode string's terminator landed inside the field: blank again.
        memset(text_end, ' ', (size_t)(end - text_end));
        end = put_unsigned(field + VERSION_COLUMN, header->made_by[0] / 10U, 0, ' ');
        end = put_char(end, '.');
        end = put_unsigned(end, header->made_by[0] % 10U, 0, ' ');
        if (end < field + ATTRIBUTE_FIELD_WIDTH)
            end = field + ATTRIBUTE_FIELD_WIDTH;
    }
    return end;
}

static char *put_method(char *at, const CentralEntryHeader *header)
{
    int index = method_index(header->method);
    unsigned option_bits = method_option_bits(header->flags);
    if (index == METHOD_IMPLODED)
        return put_bytes(at, implode_abbreviations[option_bits], 4);
    if (index == METHOD_DEFLATED)
        return put_bytes(at, deflate_abbreviations[option_bits], 4);
    if (index == METHOD_UNKNOWN) {
        const char *abbreviation = method_abbreviation(header->method);
        if (abbreviation != nullptr)
            return put_bytes(at, abbreviation, 4);
        return put_unsigned(put_char(at, 'u'), header->method, 3, '0'); // "u%03d"
    }
    return put_bytes(at, method_abbreviations[index], 4);
}

// t or b for text or binary, in capitals when the member is encrypted.
static char type_letter(const CentralEntryHeader *header)
{
    bool text = header->internal_attributes & 1;
    if (header->flags & FLAG_ENCRYPTED)
        return text ? 'T' : 'B';
    return text ? 't' : 'b';
}

// x when there is an extra field, l when there is a data descriptor, X for
// both, - for neither.
static char extra_letter(const CentralEntryHeader *header)
{
    bool has_extra = header->extra_length != 0;
    if (header->flags & FLAG_DATA_DESCRIPTOR)
        return has_extra ? 'X' : 'l';
    return has_extra ? 'x' : '-';
}

// What the medium and long lines show between the type letters and the
// method; the short line shows neither.
enum SizeColumn { NO_SIZE_COLUMN, PERCENT_COLUMN, PACKED_SIZE_COLUMN };

// "%s %s %7lu %c%c", then "%3ld%%" (medium) or " %7lu" (long), then
// " %s %s %s\n" with the method, the date and time, and the name.
static char *put_entry_line(char *at, const CentralEntry *entry, SizeColumn column,
                            const char *name)
{
    const CentralEntryHeader *header = &entry->header;
    at = put_attribute_field(at, header);
    at = put_char(at, ' ');
    at = put_bytes(at, host_abbreviations[host_name_index(header->made_by[1])], 3);
    at = put_char(at, ' ');
    at = put_unsigned(at, entry->unpacked_size, 7, ' ');
    at = put_char(at, ' ');
    at = put_char(at, type_letter(header));
    at = put_char(at, extra_letter(header));
    if (column == PERCENT_COLUMN) {
        at = put_exact(
            at, percent_saved(entry->unpacked_size, compressed_data_size(entry, OVERHEAD_AES)), 3);
        at = put_char(at, '%');
    } else if (column == PACKED_SIZE_COLUMN) {
        at = put_char(at, ' ');
        at = put_unsigned(at, entry->packed_size, 7, ' ');
    }
    at = put_char(at, ' ');
    at = put_method(at, header);
    at = put_char(at, ' ');
    at = put_entry_datetime(at, header->dos_date, header->dos_time, DATE_ONE_LINE);
    at = put_char(at, ' ');
    at = put_name(at, name, 1);
    return put_char(at, '\n');
}

// Prints the line, then steps the reader over the member's extra field and
// comment. Returns RESULT_OK or RESULT_READ_FAILED from the step.
static int print_entry_line(ArchiveInput *in, const CentralEntry *entry, SizeColumn column)
{
    const char *name = entry_name_for_output(entry);
    out_commit(put_entry_line(out_reserve(LINE_SIZE), entry, column, name));
    return skip_rest_of_entry(in, entry);
}

static int print_short_line(ArchiveInput *in, const CentralEntry *entry, uint64_t)
{
    return print_entry_line(in, entry, NO_SIZE_COLUMN);
}

static int print_medium_line(ArchiveInput *in, const CentralEntry *entry, uint64_t)
{
    return print_entry_line(in, entry, PERCENT_COLUMN);
}

static int print_long_line(ArchiveInput *in, const CentralEntry *entry, uint64_t)
{
    return print_entry_line(in, entry, PACKED_SIZE_COLUMN);
}

// A size a local header left unknown: "?" at the right of the column.
static char *put_local_size(char *at, bool known, uint64_t size, int width)
{
    if (known)
        return put_unsigned(at, size, width, ' ');
    memset(at, ' ', (size_t)width - 1);
    return put_char(at + width - 1, '?');
}

// Its compressed data's size: the compressed size less the encryption
// header of an encrypted member.
static ExactCount local_data_size(const LocalMember *member)
{
    ExactCount size = member->packed_size;
    if (member->flags & FLAG_ENCRYPTED)
        size -= ENCRYPTION_HEADER_SIZE;
    return size;
}

// The columns of put_entry_line, with placeholders for what a local header
// does not hold: attributes, host, text or binary, and unknown sizes.
static char *put_local_line(char *at, const LocalMember *member, SizeColumn column,
                            const char *name)
{
    CentralEntryHeader header = {};
    header.flags = member->flags;
    header.method = member->method;
    header.extra_length = member->extra_length;
    char *field = at;
    memset(field, ' ', ATTRIBUTE_FIELD_WIDTH);
    bool directory = member->name_size > 0 && member->name[member->name_size - 1] == '/';
    put_char(field, directory ? 'd' : '-');
    memset(field + 1, '?', 9);
    at = put_unsigned(field + VERSION_COLUMN, member->needed[0] / 10U, 0, ' ');
    at = put_char(at, '.');
    at = put_unsigned(at, member->needed[0] % 10U, 0, ' ');
    if (at < field + ATTRIBUTE_FIELD_WIDTH)
        at = field + ATTRIBUTE_FIELD_WIDTH;
    at = PUT_LITERAL(at, " ??? ");
    at = put_local_size(at, member->sizes_known, member->unpacked_size, 7);
    at = put_char(at, ' ');
    at = put_char(at, member->flags & FLAG_ENCRYPTED ? 'U' : 'u');
    at = put_char(at, extra_letter(&header));
    if (column == PERCENT_COLUMN) {
        if (member->sizes_known)
            at = put_exact(at, percent_saved(member->unpacked_size, local_data_size(member)), 3);
        else
            at = PUT_LITERAL(at, "  ?");
        at = put_char(at, '%');
    } else if (column == PACKED_SIZE_COLUMN) {
        at = put_char(at, ' ');
        at = put_local_size(at, member->sizes_known, member->packed_size, 7);
    }
    at = put_char(at, ' ');
    at = put_method(at, &header);
    at = put_char(at, ' ');
    at = put_entry_datetime(at, member->dos_date, member->dos_time, DATE_ONE_LINE);
    at = put_char(at, ' ');
    at = put_name(at, name, 1);
    return put_char(at, '\n');
}

static void print_local_line(const LocalMember *member, SizeColumn column)
{
    const char *name = name_for_output(member->name);
    out_commit(put_local_line(out_reserve(LINE_SIZE), member, column, name));
}

static void print_local_short_line(const LocalMember *member)
{
    print_local_line(member, NO_SIZE_COLUMN);
}

static void print_local_medium_line(const LocalMember *member)
{
    print_local_line(member, PERCENT_COLUMN);
}

static void print_local_long_line(const LocalMember *member)
{
    print_local_line(member, PACKED_SIZE_COLUMN);
}

const FormatPrinters short_format = {
    LINES_ONE_LINE,           // line_defaults
    OVERHEAD_AES,             // overhead
    report_header_line,       // archive
    print_empty_archive_note, // empty_archive
    print_short_line,         // member
    print_not_found_lines,    // not_found
    print_totals_line,        // totals
    print_nothing_more,       // directory_end
    end_run_quietly,          // run_end
    ignore_diagnostic,        // diagnostic
    report_recovered_header,  // recovered_archive
    print_local_short_line,   // local_member
};

const FormatPrinters medium_format = {
    LINES_ONE_LINE,           // line_defaults
    OVERHEAD_AES,             // overhead
    report_header_line,       // archive
    print_empty_archive_note, // empty_archive
    print_medium_line,        // member
    print_not_found_lines,    // not_found
    print_totals_line,        // totals
    print_nothing_more,       // directory_end
    end_run_quietly,          // run_end
    ignore_diagnostic,        // diagnostic
    report_recovered_header,  // recovered_archive
    print_local_medium_line,  // local_member
};

const FormatPrinters long_format = {
    LINES_ONE_LINE,           // line_defaults
    OVERHEAD_AES,             // overhead
    report_header_line,       // archive
    print_empty_archive_note, // empty_archive
    print_long_line,          // member
    print_not_found_lines,    // not_found
    print_totals_line,        // totals
    print_nothing_more,       // directory_end
    end_run_quietly,          // run_end
    ignore_diagnostic,        // diagnostic
    report_recovered_header,  // recovered_archive
    print_local_long_line,    // local_member
};
