// report/verbose.cpp: the verbose format and its report of each member.
// Every value sits at column 53; the labels carry the spacing that puts it
// there.
#include "report/verbose.h"

#include <cassert>
#include <cstddef>
#include <cstring>

#include "archive/attributes.h"
#include "archive/calendar.h"
#include "archive/display_text.h"
#include "archive/extra_blocks.h"
#include "archive/field_reader.h"
#include "archive/format_codes.h"
#include "archive/layout.h"
#include "archive/member_text.h"
#include "archive/offsets.h"
#include "archive/result.h"
#include "platform/platform.h"
#include "report/comment_text.h"
#include "report/datetime.h"
#include "report/end_report.h"
#include "report/extra_report.h"
#include "report/host_names.h"
#include "report/method_text.h"
#include "report/name_text.h"
#include "report/text_builder.h"
#include "report/version_text.h"

enum {
    REPORT_SIZE = 4096, // the fixed lines of one member and a name built in place
    NOTE_SIZE = 256,    // the longest note on an extra field
};

// Indexed by the option bits of the flags.
static const PaddedText deflation_level_names[] = {padded_text("normal"), padded_text("maximum"),
                                                   padded_text("fastest"),
                                                   padded_text("undefined")};

// The day and the month of an MS-DOS date, "15 Mar " or "2 Mar ", indexed
// by the nine bits that hold them: months 0 and 13 to 15 have no name.
// Eight bytes are copied, the length in the last, which the year then
// writes over: one copy costs less than the day's digits and the month.
struct DayMonthTexts {
    char text[512][8];
    constexpr DayMonthTexts() : text()
    {
        const char *names = "???JanFebMarAprMayJunJulAugSepOctNovDec??????????";
        for (unsigned fields = 0; fields < 512; ++fields) {
            unsigned day = fields & 0x1F, month = fields >> 5, at = 0;
            if (day >= 10)
                text[fields][at++] = (char)('0' + day / 10);
            text[fields][at++] = (char)('0' + day % 10);
            text[fields][at++] = ' ';
            for (unsigned letter = 0; letter < 3; ++letter)
                text[fields][at++] = names[3 * month + letter];
            text[fields][at++] = ' ';
            text[fields][7] = (char)at;
        }
    }
};
static constexpr DayMonthTexts day_month_texts;

// "1980" to "2107": the year of an MS-DOS date always has four digits.
struct YearTexts {
    char text[128][4];
    constexpr YearTexts() : text()
    {
        for (unsigned offset = 0; offset < 128; ++offset) {
            unsigned year = 1980 + offset;
            for (int digit = 3; digit >= 0; --digit, year /= 10)
                text[offset][digit] = (char)('0' + year % 10);
        }
    }
};
static constexpr YearTexts year_texts;

char *put_report_method_name(char *at, uint16_t method)
{
    if (method < METHOD_UNKNOWN)
        return put_padded(at, method_report_names[method]);
    return put_method_report_name(at, method);
}

// put_report_datetime, inline in the report: a call costs a fifth as much again.
static inline char *put_datetime_text(char *at, uint16_t dos_date, uint16_t dos_time)
{
    const char *day_month = day_month_texts.text[dos_date & 0x1FFU];
    memcpy(at, day_month, 8);
    at += (unsigned char)day_month[7];
    memcpy(at, year_texts.text[(dos_date >> 9) & 0x7FU], 4);
    at[4] = ' ';
    // Hours, minutes and seconds are at most 31, 63 and 62.
    DosDateTime t = dos_date_time(dos_date, dos_time);
    at = put_char(put_digit_pair(at + 5, t.hour), ':');
    at = put_char(put_digit_pair(at, t.minute), ':');
    return put_digit_pair(at, t.second);
}

char *put_report_datetime(char *at, uint16_t dos_date, uint16_t dos_time)
{
    return put_datetime_text(at, dos_date, dos_time);
}

char *put_report_mode(char *at, uint16_t mode)
{
    if (mode & (UNIX_SET_UID | UNIX_SET_GID | UNIX_STICKY)) {
        // Few members have these bits, which change the execute letters.
        char text[MODE_STRING_SIZE];
        unix_mode_string(mode, text);
        return put_bytes(at, text, MODE_STRING_SIZE - 1);
    }
    // Each triplet is copied as four bytes, the next one writing over the
    // fourth.
    at[0] = unix_type_letters[(mode & UNIX_TYPE_MASK) >> UNIX_TYPE_SHIFT];
    memcpy(at + 1, rwx_triplets[(mode >> 6) & 7], 4);
    memcpy(at + 4, rwx_triplets[(mode >> 3) & 7], 4);
    memcpy(at + 7, rwx_triplets[mode & 7], 4);
    return at + 10;
}

// The method line and the line of its options, each ended.
static char *put_method_lines(char *at, const CentralEntryHeader *header)
{
    at = PUT_LITERAL(at, "  compression method:                               ");
    at = put_char(put_report_method_name(at, header->method), '\n');
    if (header->method == METHOD_IMPLODED) {
        at = PUT_LITERAL(at, "  size of sliding dictionary (implosion):           ");
        at = put_char(at, header->flags & FLAG_IMPLODE_8K_DICTIONARY ? '8' : '4');
        at = PUT_LITERAL(at, "K\n");
        at = PUT_LITERAL(at, "  number of Shannon-Fano trees (implosion):         ");
        at = put_char(at, header->flags & FLAG_IMPLODE_THREE_TREES ? '3' : '2');
        at = put_char(at, '\n');
    } else if (header->method == METHOD_DEFLATED) {
        at = PUT_LITERAL(at, "  compression sub-type (deflation):                 ");
        at = put_padded(at, deflation_level_names[method_option_bits(header->flags)]);
        at = put_char(at, '\n');
    }
    return at;
}

// The method lines of methods 0 to 8 for each setting of the option bits
// (which implosion and deflation describe), built once by put_method_lines:
// one copy of a fixed size costs less than a label, a name and the branches.
// 256 bytes each, the length in the last, so that a shift indexes them.
enum { METHOD_LINES_SIZE = 192, METHOD_LINES_COMMON = 128 }; // all but implosion's fit 128
struct MethodLines {
    char text[255];
    uint8_t length;
};
static_assert(sizeof(MethodLines) == 256, "a shift indexes the lines");
struct MethodLineTable {
    MethodLines lines[METHOD_UNKNOWN][FLAG_OPTION_MASK + 1];
};
static MethodLineTable method_line_table;

// Fills the table in place once, before main: one returned by value would
// be zeroed and copied whole.
static bool build_method_line_table(void) noexcept
{
    for (uint16_t method = 0; method < METHOD_UNKNOWN; ++method) {
        for (unsigned option = 0; option <= FLAG_OPTION_MASK; ++option) {
            CentralEntryHeader header = {};
            header.method = method;
            header.flags = (uint16_t)(option << FLAG_OPTION_SHIFT);
            char text[METHOD_LINES_SIZE + PADDED_TEXT_SIZE];
            MethodLines &lines = method_line_table.lines[method][option];
            auto length = (size_t)(put_method_lines(text, &header) - text);
            assert(length <= METHOD_LINES_SIZE);
            lines.length = (uint8_t)length;
            memcpy(lines.text, text, length);
        }
    }
    return true;
}
[[maybe_unused]] static const bool method_line_table_built = build_method_line_table();

// put_method_lines, writing up to METHOD_LINES_SIZE bytes.
static char *put_central_method_lines(char *at, const CentralEntryHeader *header)
{
    if (header->method >= METHOD_UNKNOWN)
        return put_method_lines(at, header);
    const MethodLines &lines =
        method_line_table.lines[header->method][method_option_bits(header->flags)];
    memcpy(at, lines.text, METHOD_LINES_COMMON);
    if (lines.length > METHOD_LINES_COMMON)
        memcpy(at + METHOD_LINES_COMMON, lines.text + METHOD_LINES_COMMON,
               METHOD_LINES_SIZE - METHOD_LINES_COMMON);
    return at + lines.length;
}

// Each host's name between the label before it and the label after it,
// for the two hosts of the report, built once and copied whole.
// 128 bytes, copied whole, the length in the last: a shift indexes them.
enum { HOST_LABEL_TEXT_SIZE = 128 };
struct HostLabelText {
    char text[HOST_LABEL_TEXT_SIZE - 1];
    uint8_t length;
};
static_assert(sizeof(HostLabelText) == HOST_LABEL_TEXT_SIZE, "one label is one copy");
struct HostLabelTable {
    HostLabelText made_by[HOST_NAMED_LIMIT + 1];
    HostLabelText needed[HOST_NAMED_LIMIT + 1];
};

template <size_t N, size_t M>
static HostLabelText host_label_text(const char (&before)[N], const PaddedText &host,
                                     const char (&after)[M])
{
    char text[N - 1 + PADDED_TEXT_SIZE + M - 1];
    char *at = PUT_LITERAL(put_padded(PUT_LITERAL(text, before), host), after);
    HostLabelText label = {};
    auto length = (size_t)(at - text);
    assert(length < HOST_LABEL_TEXT_SIZE); // the longest name has 18 bytes
    label.length = (uint8_t)length;
    memcpy(label.text, text, length);
    return label;
}

static HostLabelTable build_host_label_table(void) noexcept
{
    HostLabelTable table = {};
    for (unsigned host = 0; host <= HOST_NAMED_LIMIT; ++host) {
        table.made_by[host] = host_label_text(
            "\n\n  host operating system (created on):               ", host_names[host],
            "\n  version of encoding software:                     ");
        table.needed[host] = host_label_text(
            "\n  minimum operating system compatibility required:  ", host_names[host],
            "\n  minimum software version required to extract:     ");
    }
    return table;
}
static const HostLabelTable host_label_table = build_host_label_table();

// host_name_padded's index.
static unsigned host_named_index(uint8_t host)
{
    return host < HOST_NAMED_LIMIT ? (unsigned)host : (unsigned)HOST_NAMED_LIMIT;
}

static char *put_host_label_text(char *at, const HostLabelText &label)
{
    memcpy(at, &label, HOST_LABEL_TEXT_SIZE); // the length lands behind the text
    return at + label.length;
}

// Each line of the central report ends with a line feed; a label starts
// with the one of the line before, saving a store per line.
static char *put_origin_lines(char *at, const CentralEntry *entry)
{
    const CentralEntryHeader *header = &entry->header;
    at = PUT_LITERAL(at, "  ");
    at = put_entry_name(at, entry, entry_name_for_output(entry), REPORT_SIZE);
    at = put_host_label_text(at, host_label_table.made_by[host_named_index(header->made_by[1])]);
    at = put_version_text(at, header->made_by[0]);
    at = put_host_label_text(at, host_label_table.needed[host_named_index(header->needed[1])]);
    at = put_version_text(at, header->needed[0]);
    at = put_char(at, '\n');
    return put_central_method_lines(at, header);
}

// The security and local-header lines, and the next line's label.
static char *put_flag_lines(char *at, uint16_t flags)
{
    if ((flags & (FLAG_ENCRYPTED | FLAG_DATA_DESCRIPTOR)) == 0) // most members: one text
        return PUT_LITERAL(at, "  file security status:                             not encrypted\n"
                               "  extended local header:                            no\n"
                               "  file last modified on:                            ");
    if (flags & FLAG_ENCRYPTED)
        at = PUT_LITERAL(at, "  file security status:                             encrypted\n");
    else
        at = PUT_LITERAL(at, "  file security status:                             not encrypted\n");
    if (flags & FLAG_DATA_DESCRIPTOR)
        at = PUT_LITERAL(at, "  extended local header:                            yes\n");
    else
        at = PUT_LITERAL(at, "  extended local header:                            no\n");
    return PUT_LITERAL(at, "  file last modified on:                            ");
}

static char *put_storage_lines(char *at, const CentralEntry *entry)
{
    const CentralEntryHeader *header = &entry->header;
    at = put_flag_lines(at, header->flags);
    at = put_datetime_text(at, header->dos_date, header->dos_time);
    at = PUT_LITERAL(at, "\n  32-bit CRC value (hex):                           ");
    at = put_hex(at, as_uint32(header->crc), 8, false);
    at = PUT_LITERAL(at, "\n  compressed size:                                  ");
    at = put_count(at, entry->packed_size);
    at = PUT_LITERAL(at, " bytes\n  uncompressed size:                                ");
    at = put_count(at, entry->unpacked_size);
    return PUT_LITERAL(at, " bytes\n");
}

// The recorded lengths of the extra field and the comment and the disk are
// 0, as most members': one load and a mask cost less than three tests.
// (The disk in effect is the recorded one but for a ZIP64 value, which a
// recorded 0xFFFF calls for.)
static bool has_no_extra_comment_or_disk(const CentralEntryHeader *header)
{
    static_assert(offsetof(CentralEntryHeader, extra_length) ==
                          offsetof(CentralEntryHeader, name_length) + 2 &&
                      offsetof(CentralEntryHeader, first_disk) ==
                          offsetof(CentralEntryHeader, name_length) + 6,
                  "the three follow the name's length");
    uint64_t fields;
    memcpy(&fields, &header->name_length, sizeof fields);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return (fields & ~(uint64_t)0xFFFF) == 0;
#else
    return (fields & ~((uint64_t)0xFFFF << 48)) == 0;
#endif
}

static char *put_field_length_lines(char *at, const CentralEntry *entry)
{
    const CentralEntryHeader *header = &entry->header;
    at = PUT_LITERAL(at, "  length of filename:                               ");
    at = put_unsigned(at, header->name_length, 0, ' ');
    if (has_no_extra_comment_or_disk(header)) {
        // Most members: the three lines of zeros as one text.
        at = PUT_LITERAL(at, " characters\n"
                             "  length of extra field:                            0 bytes\n"
                             "  length of file comment:                           0 characters\n"
                             "  disk number on which file begins:                 disk 0");
    } else {
        at = PUT_LITERAL(at, " characters\n  length of extra field:                            ");
        at = put_unsigned(at, header->extra_length, 0, ' ');
        at = PUT_LITERAL(at, " bytes\n  length of file comment:                           ");
        at = put_unsigned(at, header->comment_length, 0, ' ');
        at = PUT_LITERAL(at,
                         " characters\n  disk number on which file begins:                 disk ");
        at = put_unsigned(at, entry->first_disk, 0, ' ');
    }
    if (header->internal_attributes & 1)
        return PUT_LITERAL(at, "\n  apparent file type:                               text\n");
    return PUT_LITERAL(at, "\n  apparent file type:                               binary\n");
}

// Four groups, the first repeated, unlike the one-line form.
static char *put_vms_attribute_line(char *at, uint16_t mode)
{
    char groups[3][VMS_GROUP_SIZE];
    vms_protection_groups(mode, groups);
    at = PUT_LITERAL(at, "  VMS file attributes (");
    at = put_octal(at, mode, 6);
    at = PUT_LITERAL(at, " octal):               ");
    at = put_char(at, '(');
    at = put_text(at, groups[0]);
    at = put_char(at, ',');
    at = put_text(at, groups[0]);
    at = put_char(at, ',');
    at = put_text(at, groups[1]);
    at = put_char(at, ',');
    at = put_text(at, groups[2]);
    return PUT_LITERAL(at, ")\n");
}

static char *put_host_attribute_line(char *at, const CentralEntryHeader *header)
{
    uint16_t mode = external_mode((uint32_t)header->external_attributes);
    // Unfolded: host_index keeps the numbers of these three hosts as they are.
    int host = header->made_by[1];
    if (has_dos_attributes_only(host))
        return at;
    if (host == HOST_VMS)
        return put_vms_attribute_line(at, mode);
    if (mode == 0100644) // the commonest mode: the line as one text
        return PUT_LITERAL(at, "  Unix file attributes (100644 octal):              -rw-r--r--\n");
    at = PUT_LITERAL(at, "  Unix file attributes (");
    at = put_octal(at, mode, 6);
    at = PUT_LITERAL(at, " octal):              ");
    at = put_report_mode(at, mode);
    return put_char(at, '\n');
}
static char *put_dos_attribute_line(char *at, const CentralEntryHeader *header)
{
    unsigned a = (uint8_t)header->external_attributes;
    if (a == 0) // most members: the line as one text
        return PUT_LITERAL(at, "  MS-DOS file attributes (00 hex):                  none\n");
    at = PUT_LITERAL(at, "  MS-DOS file attributes (");
    at = put_hex(at, a, 2, true);
    at = PUT_LITERAL(at, " hex):                  ");
    if (a == DOS_READ_ONLY)
        return PUT_LITERAL(at, "read-only\n");
    if (a & DOS_READ_ONLY)
        at = PUT_LITERAL(at, "rdo ");
    if (a & DOS_HIDDEN)
        at = PUT_LITERAL(at, "hid ");
    if (a & DOS_SYSTEM)
        at = PUT_LITERAL(at, "sys ");
    if (a & DOS_VOLUME_LABEL)
        at = PUT_LITERAL(at, "lab ");
    if (a & DOS_DIRECTORY)
        at = PUT_LITERAL(at, "dir ");
    if (a & DOS_ARCHIVE)
        at = PUT_LITERAL(at, "arc");
    return put_char(at, '\n');
}

static char *put_local_offset_line(char *at, const CentralEntry *entry)
{
    at = PUT_LITERAL(at, "  offset of local header from start of archive:     ");
    at = put_count(at, entry->local_offset);
    at = PUT_LITERAL(at, " (");
    at = put_hex(at, entry->local_offset, 8, true);
    return PUT_LITERAL(at, "h) bytes\n");
}

// Which values the ZIP64 extra field supplied, in the order it holds them.
static char *put_zip64_values_line(char *at, const CentralEntry *entry)
{
    if (entry->zip64_fields == 0)
        return at;
    at = PUT_LITERAL(at, "  values from the zip64 extra field:                ");
    const char *separator = "";
    for (const Zip64ValueName &value : zip64_value_names) {
        if (!(entry->zip64_fields & value.field))
            continue;
        at = put_text(put_text(at, separator), value.words);
        separator = ", ";
    }
    return put_char(at, '\n');
}

// The member's comment, when it had to be read whole before its banners:
// a Unicode comment block is checked against it, and a terminal that
// shows UTF-8 gets it as text.
struct CommentHeld {
    bool read;
    int status; // of read_field_text
};

static bool has_block(const uint8_t *extra, size_t length, uint16_t id)
{
    ExtraWalk walk;
    ExtraBlock block;
    begin_extra_walk(&walk, extra, length);
    while (next_extra_block(&walk, &block)) {
        if (block.has_header && block.id == id)
            return true;
    }
    return false;
}

// The note on an extra field that is there, built in reservations from
// *at on; *at is then where they go on. A field that could not be loaded
// is reported first, on standard error.
static int put_extra_field_note(ArchiveInput *in, const CentralEntry *entry, CommentHeld *comment,
                                char **at)
{
    int s = pass_extra_field(in, entry);
    if (s != RESULT_OK)
        return s;
    uint32_t ea_size = os2_ea_size(entry->extra, entry->extra_size);
    char *note = out_reserve(NOTE_SIZE);
    if (ea_size != 0) {
        // "\n  This file has %lu bytes of OS/2 EA's in the local extra field.\n..."
        note = PUT_LITERAL(note, "\n  This file has ");
        note = put_unsigned(note, ea_size, 0, ' ');
        *at = PUT_LITERAL(note, " bytes of OS/2 EA's in the local extra field.\n"
                                "  (May not match OS/2 \"dir\" amount due to storage method.)\n\n");
        return RESULT_OK;
    }
    if (entry->extra == nullptr) {
        // Too long to load: there are no blocks to name.
        *at = PUT_LITERAL(note, "\n  There is an unknown extra field (skipping).\n");
        return RESULT_OK;
    }
    size_t held = extra_bytes_held(entry);
    if (entry->header.comment_length != 0 && has_block(entry->extra, held, EXTRA_UNICODE_COMMENT)) {
        comment->status = read_field_text(in, entry->header.comment_length);
        comment->read = true;
    }
    *at = put_extra_block_list(out_reserve_more(note, EXTRA_LIST_HEADING_SIZE), entry, entry->extra,
                               held, field_text, comment->read ? field_text_length : 0);
    return RESULT_OK;
}

template <size_t N>
static void print_literal(const char (&text)[N])
{
    out_print_text(text, N - 1);
}

// A comment that is there, behind its first banner, and the last.
static int print_member_comment(ArchiveInput *in, const CentralEntry *entry,
                                const CommentHeld *comment)
{
    const CentralEntryHeader *header = &entry->header;
    int s;
    if (comment->read || out_shows_utf8) {
        int status = comment->read ? comment->status : read_field_text(in, header->comment_length);
        size_t unicode_length = 0;
        const uint8_t *unicode =
            find_unicode_text(entry->extra, extra_bytes_held(entry), EXTRA_UNICODE_COMMENT,
                              field_text, field_text_length, &unicode_length);
        s = print_field_text(unicode, unicode_length, status);
    } else {
        s = print_comment_text(in, header->comment_length);
    }
    if (s != RESULT_OK)
        return s;
    print_literal("\n-------------------------- file comment ends -----------------------------\n");
    return RESULT_OK;
}

// The report built from `at`, in a reservation of REPORT_SIZE bytes there.
static int print_report_from(char *at, ArchiveInput *in, const CentralEntry *entry)
{
    const CentralEntryHeader *header = &entry->header;
    at = put_origin_lines(at, entry);
    at = put_storage_lines(at, entry);
    at = put_field_length_lines(at, entry);
    at = put_host_attribute_line(at, header);
    at = put_dos_attribute_line(at, header);
    at = put_local_offset_line(at, entry);
    at = put_zip64_values_line(at, entry);
    // Most members have neither an extra field nor a comment, and their
    // report goes out in one piece; lines built ahead of a field that must
    // be read are committed first, so they come before anything it prints.
    CommentHeld comment = {false, RESULT_OK};
    if (header->extra_length == 0) {
        if (header->comment_length == 0) {
            out_commit(PUT_LITERAL(at, "\n  There is no file comment.\n"));
            return RESULT_OK;
        }
        at = put_char(at, '\n');
    } else {
        out_commit(at);
        int s = put_extra_field_note(in, entry, &comment, &at);
        if (s != RESULT_OK)
            return s;
        at = out_reserve_more(at, REPORT_SIZE);
    }
    if (header->comment_length == 0) {
        out_commit(PUT_LITERAL(at, "  There is no file comment.\n"));
        return RESULT_OK;
    }
    // The banner in the reservation, whose room it fits in, as printing it
    // would gather it.
    out_commit(PUT_LITERAL(
        at, "------------------------- file comment begins ----------------------------\n"));
    return print_member_comment(in, entry, &comment);
}

// The heading's room: 64 bytes hold it below index 1,000,000, as the output
// has always been gathered; a longer index needs the room of the longest,
// 58 bytes around 20 digits.
enum { HEADING_SIZE = 64, LONGEST_HEADING_SIZE = 78, HEADING_INDEX_LIMIT = 1000000 };

// "%s\nCentral directory entry #%lu:\n" with a form feed, then the dashes.
static char *put_verbose_heading(char *at, uint64_t index)
{
    at = PUT_LITERAL(at, "\f\nCentral directory entry #");
    at = put_count(at, index);
    return PUT_LITERAL(at, ":\n---------------------------\n\n");
}

static int print_verbose_member(ArchiveInput *in, const CentralEntry *entry, uint64_t index)
{
    prepare_digit_quads();
    // The heading's reservation grows into the report's where the room allows.
    size_t size = index < HEADING_INDEX_LIMIT ? HEADING_SIZE : LONGEST_HEADING_SIZE;
    char *start = out_reserve(size);
    char *at = put_verbose_heading(start, index);
    assert((size_t)(at - start) <= size);
    return print_report_from(out_reserve_more(at, REPORT_SIZE), in, entry);
}

static void print_verbose_empty_note(void)
{
    out_printf("\n  Empty zipfile.\n");
}

static void print_closing_blank_line(void)
{
    out_printf("\n");
}

enum { LABEL_WIDTH = 52 }; // the values start at column 53

static char *put_label(char *at, const char *label)
{
    char *start = at;
    at = put_text(PUT_LITERAL(at, "  "), label);
    at = put_char(at, ':');
    while (at - start < LABEL_WIDTH)
        at = put_char(at, ' ');
    return at;
}

static char *put_size_line(char *at, const char *label, bool known, uint64_t size)
{
    at = put_label(at, label);
    if (!known)
        return PUT_LITERAL(at, "unknown\n");
    at = put_unsigned(at, size, 0, ' ');
    return PUT_LITERAL(at, " bytes\n");
}

static char *put_sizes_origin(char *at, const LocalMember *member)
{
    at = put_label(at, "sizes and CRC from");
    switch (member->sizes_from) {
    case SIZES_FROM_LOCAL_HEADER:
        return PUT_LITERAL(at, "local header\n");
    case SIZES_FROM_ZIP64_EXTRA:
        return PUT_LITERAL(at, "zip64 extra field\n");
    case SIZES_FROM_DESCRIPTOR:
        break;
    case SIZES_UNKNOWN:
        return PUT_LITERAL(at, "unknown: cut\n");
    }
    // "data descriptor at offset X (signed, 4-byte sizes)"
    at = PUT_LITERAL(at, "data descriptor at offset ");
    at = put_unsigned(at, (uint64_t)member->descriptor.offset, 0, ' ');
    at = member->descriptor.is_signed ? PUT_LITERAL(at, " (signed, ")
                                      : PUT_LITERAL(at, " (unsigned, ");
    at = put_unsigned(at, member->descriptor.width, 0, ' ');
    return PUT_LITERAL(at, "-byte sizes)\n");
}

static char *put_local_storage_lines(char *at, const LocalMember *member)
{
    at = put_label(at, "file security status");
    at = member->flags & FLAG_ENCRYPTED ? PUT_LITERAL(at, "encrypted\n")
                                        : PUT_LITERAL(at, "not encrypted\n");
    at = put_label(at, "extended local header");
    at = member->flags & FLAG_DATA_DESCRIPTOR ? PUT_LITERAL(at, "yes\n") : PUT_LITERAL(at, "no\n");
    at = put_label(at, "file last modified on");
    at = put_entry_datetime(at, member->dos_date, member->dos_time, DATE_VERBOSE);
    at = put_char(at, '\n');
    at = put_label(at, "32-bit CRC value (hex)");
    if (member->crc_known)
        at = put_char(put_hex(at, member->crc, 8, false), '\n');
    else
        at = PUT_LITERAL(at, "unknown\n");
    at = put_size_line(at, "compressed size", member->sizes_known, member->packed_size);
    at = put_size_line(at, "uncompressed size", member->sizes_known, member->unpacked_size);
    return put_sizes_origin(at, member);
}

static char *put_local_layout_lines(char *at, const LocalMember *member)
{
    at = put_label(at, "length of filename");
    at = put_unsigned(at, member->name_length, 0, ' ');
    at = PUT_LITERAL(at, " characters\n");
    at = put_label(at, "length of extra field");
    at = put_unsigned(at, member->extra_length, 0, ' ');
    at = PUT_LITERAL(at, " bytes\n");
    at = put_label(at, "offset of file data from start of archive");
    at = put_unsigned(at, (uint64_t)member->data_offset, 0, ' ');
    at = PUT_LITERAL(at, " (");
    at = put_hex(at, (uint64_t)member->data_offset, 8, true);
    at = PUT_LITERAL(at, "h) bytes\n");
    at = put_label(at, "file data bytes present");
    at = put_unsigned(at, (uint64_t)member->data_present, 0, ' ');
    if (member->cut || member->header_cut)
        return PUT_LITERAL(at, " bytes (cut short)\n");
    return PUT_LITERAL(at, " bytes\n");
}

static void print_local_report(const LocalMember *member)
{
    // "\f\nLocal header at offset %ld:\n" and dashes as long as the heading.
    char *at = PUT_LITERAL(out_reserve(REPORT_SIZE), "\f\n");
    char *heading = at;
    at = PUT_LITERAL(at, "Local header at offset ");
    at = put_unsigned(at, (uint64_t)member->offset, 0, ' ');
    at = put_char(at, ':');
    size_t length = (size_t)(at - heading);
    at = put_char(at, '\n');
    memset(at, '-', length);
    at = PUT_LITERAL(at + length, "\n\n  ");
    out_commit(at);
    at = put_name(out_reserve(REPORT_SIZE), name_for_output(member->name), REPORT_SIZE);
    at = PUT_LITERAL(at, "\n\n");
    CentralEntryHeader header = {};
    header.needed[0] = member->needed[0];
    header.needed[1] = member->needed[1];
    header.flags = member->flags;
    header.method = member->method;
    at = put_label(at, "minimum operating system compatibility required");
    at = put_padded(at, host_name_padded(header.needed[1]));
    at = put_char(at, '\n');
    at = put_label(at, "minimum software version required to extract");
    at = put_version_text(at, header.needed[0]);
    at = put_char(at, '\n');
    at = put_label(at, "general purpose bit flags");
    at = put_hex(PUT_LITERAL(at, "0x"), member->flags, 4, false);
    at = put_char(at, '\n');
    at = put_method_lines(at, &header);
    at = put_local_storage_lines(at, member);
    at = put_local_layout_lines(at, member);
    if (member->extra_length == 0) {
        out_commit(at);
        return;
    }
    if (os2_ea_size(member->extra, member->extra_size) != 0) {
        at = PUT_LITERAL(at, "\n  This file has ");
        at = put_unsigned(at, os2_ea_size(member->extra, member->extra_size), 0, ' ');
        at = PUT_LITERAL(at, " bytes of OS/2 EA's in the local extra field.\n"
                             "  (May not match OS/2 \"dir\" amount due to storage method.)\n");
    } else {
        at = PUT_LITERAL(at, "\n  There is an unknown extra field (skipping).\n");
    }
    out_commit(at);
}

const FormatPrinters verbose_format = {
    LINES_VERBOSE,            // line_defaults
    OVERHEAD_AES,             // overhead
    report_end_record,        // archive
    print_verbose_empty_note, // empty_archive
    print_verbose_member,     // member
    print_not_found_lines,    // not_found
    print_totals_line,        // totals
    print_closing_blank_line, // directory_end
    end_run_quietly,          // run_end
    ignore_diagnostic,        // diagnostic
    report_recovered_header,  // recovered_archive
    print_local_report,       // local_member
};
