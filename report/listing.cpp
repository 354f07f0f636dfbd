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
#include "report/text_builder.h"
#include "report/version_text.h"

enum {
    ATTRIBUTE_FIELD_WIDTH = 15,
    VERSION_COLUMN = 12, // index of column 13
    // The widest fields and a name built in place fit easily.
    LINE_SIZE = 256 + NAME_IN_PLACE_LIMIT,
};

static constexpr const char *host_abbreviations[] = {
    "dos", "ami", "vms", "unx", "cms", "atr", "os2", "mac", "zzz", "cpm", "ntf",
    "mvs", "vse", "acn", "vft", "mvs", "beo", "tan", "400", "osx", "???"};
static_assert(sizeof host_abbreviations / sizeof host_abbreviations[0] == HOST_NAMED_LIMIT + 1,
              "one abbreviation per named host, and one for the others");
static constexpr const char *method_abbreviations[] = {"stor", "shrk", "re:1", "re:2", "re:3",
                                                       "re:4", "",     "tokn", ""};
// Imploded by flag bits 1 (8K dictionary) and 2 (three trees); deflated by
// bits 1 and 2 taken as a number.
static constexpr const char *implode_abbreviations[] = {"i4:2", "i8:2", "i4:3", "i8:3"};
static constexpr const char *deflate_abbreviations[] = {"defN", "defX", "defF", "def?"};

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

// x when there is an extra field, l when there is a data descriptor, X for
// both, - for neither. (Before it, t or b for text or binary, in capitals
// when the member is encrypted.)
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

// The pieces of a member's line as tables, each stored whole at a fixed
// width and the line moved on by its length: one line per member makes
// these the listings' whole cost.
struct LineTables {
    char host[HOST_NAMED_LIMIT + 1][8]; // " unx ": 5 bytes used
    char letters[16][4];                // " b-": indexed by letter_index; 3 bytes used
    char method[METHOD_UNKNOWN][4][8];  // " defN ": by method and option bits; 6 bytes used
    // The MS-DOS text of the archive, hidden, read-only and system bits
    // (dos_index), in 16 blanks, and its length.
    char dos[16][16];
    uint8_t dos_length[16];
    char vms[8][4]; // a VMS group's letters, "RWED" to "", then blanks
    uint8_t vms_length[8];
    // 0 to 999 in three columns, right-aligned and zero-filled; the fourth
    // byte is stored with them and overwritten.
    char three_aligned[1000][4];
    char three_filled[1000][4];
    char blanks[16];
    constexpr LineTables()
        : host(), letters(), method(), dos(), dos_length(), vms(), vms_length(), three_aligned(),
          three_filled(), blanks()
    {
        for (int i = 0; i < 16; ++i)
            blanks[i] = ' ';
        for (int n = 0; n < 1000; ++n) {
            three_filled[n][0] = (char)('0' + n / 100);
            three_filled[n][1] = (char)('0' + n / 10 % 10);
            three_filled[n][2] = (char)('0' + n % 10);
            three_aligned[n][0] = n >= 100 ? three_filled[n][0] : ' ';
            three_aligned[n][1] = n >= 10 ? three_filled[n][1] : ' ';
            three_aligned[n][2] = three_filled[n][2];
        }
        for (int h = 0; h <= HOST_NAMED_LIMIT; ++h) {
            host[h][0] = ' ';
            for (int i = 0; i < 3; ++i)
                host[h][1 + i] = host_abbreviations[h][i];
            host[h][4] = ' ';
        }
        for (int i = 0; i < 16; ++i) {
            bool encrypted = i & 8, text = i & 4, descriptor = i & 2, extra = i & 1;
            letters[i][0] = ' ';
            letters[i][1] = encrypted ? (text ? 'T' : 'B') : (text ? 't' : 'b');
            letters[i][2] = descriptor ? (extra ? 'X' : 'l') : (extra ? 'x' : '-');
        }
        for (int m = 0; m < METHOD_UNKNOWN; ++m) {
            for (int bits = 0; bits < 4; ++bits) {
                const char *text = m == METHOD_IMPLODED   ? implode_abbreviations[bits]
                                   : m == METHOD_DEFLATED ? deflate_abbreviations[bits]
                                                          : method_abbreviations[m];
                method[m][bits][0] = ' ';
                for (int i = 0; i < 4; ++i)
                    method[m][bits][1 + i] = text[i];
                method[m][bits][5] = ' ';
            }
        }
        for (int bits = 0; bits < 16; ++bits) {
            const char *parts[4] = {bits & 8 ? "arc" : "", bits & 2 ? "hid" : "",
                                    bits & 1 ? "rdo" : "rw", bits & 4 ? "sys" : ""};
            int length = 0;
            for (int part = 0; part < 4; ++part) {
                if (part > 0)
                    dos[bits][length++] = ',';
                for (const char *c = parts[part]; *c != 0; ++c)
                    dos[bits][length++] = *c;
            }
            dos_length[bits] = (uint8_t)length;
            while (length < 16)
                dos[bits][length++] = ' ';
        }
        for (int bits = 0; bits < 8; ++bits) {
            int length = 0;
            if (bits & 4)
                vms[bits][length++] = 'R';
            if (bits & 2)
                vms[bits][length++] = 'W';
            if (bits & 1)
                vms[bits][length++] = 'E';
            if (bits & 2)
                vms[bits][length++] = 'D';
            vms_length[bits] = (uint8_t)length;
            while (length < 4)
                vms[bits][length++] = ' ';
        }
    }
};
static constexpr LineTables line_tables;

// The index of line_tables.dos: archive, hidden, read-only, system.
static unsigned dos_index(uint8_t attributes)
{
    return (attributes & (DOS_READ_ONLY | DOS_HIDDEN | DOS_SYSTEM)) |
           (attributes & DOS_ARCHIVE ? 8U : 0U);
}

// The VMS groups "%s,%s,%s" over the blanks of the field; returns their
// length.
static size_t put_vms_text(char *field, uint16_t mode)
{
    char *at = field;
    for (int shift = 6; shift >= 0; shift -= 3) {
        unsigned bits = (unsigned)(mode >> shift) & 7;
        memcpy(at, line_tables.vms[bits], 4);
        at += line_tables.vms_length[bits];
        if (shift > 0)
            *at++ = ',';
    }
    return (size_t)(at - field);
}

// The Unix mode string over the blanks of the field, from the tables when
// no set-ID or sticky bit changes an execute letter.
static void put_unix_text(char *field, uint16_t mode)
{
    if (mode & (UNIX_SET_UID | UNIX_SET_GID | UNIX_STICKY)) {
        unix_mode_string(mode, field);
        field[MODE_STRING_SIZE - 1] = ' '; // over the terminator
        return;
    }
    field[0] = unix_type_letters[(mode & UNIX_TYPE_MASK) >> UNIX_TYPE_SHIFT];
    memcpy(field + 1, rwx_triplets[(mode >> 6) & 7], 3);
    memcpy(field + 4, rwx_triplets[(mode >> 3) & 7], 3);
    memcpy(field + 7, rwx_triplets[mode & 7], 3);
}

// The attribute text of the member's host at the left of 15 columns, the
// software version "%d.%d" at column 13 when the text leaves room, then
// the host's abbreviation, " unx ".
static char *put_attributes_and_host(char *at, const CentralEntryHeader *header)
{
    uint16_t mode = external_mode((uint32_t)header->external_attributes);
    int host = host_index(header->made_by[1]);
    size_t text_length;
    if (has_dos_attributes_only(host)) {
        unsigned index = dos_index((uint8_t)header->external_attributes);
        memcpy(at, line_tables.dos[index], 16);
        text_length = line_tables.dos_length[index];
    } else {
        memcpy(at, line_tables.blanks, 16);
        if (host == HOST_VMS) {
            text_length = put_vms_text(at, mode);
        } else {
            put_unix_text(at, mode);
            text_length = MODE_STRING_SIZE - 1;
        }
    }
    char *end = at + ATTRIBUTE_FIELD_WIDTH;
    if (text_length < VERSION_COLUMN) {
        end = put_version_text(at + VERSION_COLUMN, header->made_by[0]);
    }
    memcpy(end, line_tables.host[host_name_index(header->made_by[1])], 8);
    return end + 5;
}

// A size right-aligned in 7 columns, in groups of three digits from the
// tables: the seven digits nearly every size fits in.
static char *put_size_column(char *at, uint64_t size)
{
    if (size >= 10000000)
        return put_unsigned(at, size, 7, ' ');
    auto value = (uint32_t)size;
    uint32_t thousands = value / 1000;
    if (thousands == 0) {
        memcpy(at, line_tables.blanks, 4);
        memcpy(at + 4, line_tables.three_aligned[value], 4);
        return at + 7;
    }
    if (thousands < 1000) {
        *at = ' ';
        memcpy(at + 1, line_tables.three_aligned[thousands], 4);
    } else {
        *at = (char)('0' + thousands / 1000);
        memcpy(at + 1, line_tables.three_filled[thousands % 1000], 4);
    }
    memcpy(at + 4, line_tables.three_filled[value % 1000], 4);
    return at + 7;
}

// The index of line_tables.letters: the type letter and extra_letter.
static unsigned letter_index(const CentralEntryHeader *header)
{
    return (header->flags & FLAG_ENCRYPTED ? 8U : 0U) | (header->internal_attributes & 1U) << 2 |
           (header->flags & FLAG_DATA_DESCRIPTOR ? 2U : 0U) | (header->extra_length != 0 ? 1U : 0U);
}

// "%3ld%%" of the percentage saved.
static char *put_percent_column(char *at, const CentralEntry *entry)
{
    const CentralEntryHeader *header = &entry->header;
    // Unencrypted members below 4 GiB, nearly all: their data is the whole
    // compressed size, and 64 bits figure the percentage.
    if (!(header->flags & FLAG_ENCRYPTED) && entry->unpacked_size <= UINT32_MAX &&
        entry->packed_size <= UINT32_MAX) {
        int64_t percent =
            percent_saved_of_32_bits((uint32_t)entry->unpacked_size, (uint32_t)entry->packed_size);
        if (percent >= 0 && percent <= 100) {
            memcpy(at, line_tables.blanks, 4);
            if (percent == 100)
                memcpy(at, line_tables.three_filled[100], 3);
            else if (percent >= 10)
                memcpy(at + 1, digit_pairs + 2 * percent, 2);
            else
                at[2] = (char)('0' + percent);
            at[3] = '%';
            return at + 4;
        }
        return put_char(put_signed(at, percent, 3), '%');
    }
    at = put_exact(
        at, percent_saved(entry->unpacked_size, compressed_data_size(entry, OVERHEAD_AES)), 3);
    return put_char(at, '%');
}

// " defN " from the table, or put_method's text for a later method.
static char *put_method_column(char *at, const CentralEntryHeader *header)
{
    int index = method_index(header->method);
    if (index != METHOD_UNKNOWN) {
        memcpy(at, line_tables.method[index][method_option_bits(header->flags)], 8);
        return at + 6;
    }
    return put_char(put_method(put_char(at, ' '), header), ' ');
}

// "%s %s %7lu %c%c", then "%3ld%%" (medium) or " %7lu" (long), then
// " %s %s %s\n" with the method, the date and time, and the name. Built in
// one pass; pieces may store a few bytes past their end, which what follows
// overwrites, within the line's room.
static char *put_entry_line(char *at, const CentralEntry *entry, SizeColumn column,
                            const char *name)
{
    const CentralEntryHeader *header = &entry->header;
    at = put_attributes_and_host(at, header);
    at = put_size_column(at, entry->unpacked_size);
    memcpy(at, line_tables.letters[letter_index(header)], 4);
    at += 3;
    if (column == PERCENT_COLUMN) {
        at = put_percent_column(at, entry);
    } else if (column == PACKED_SIZE_COLUMN) {
        *at++ = ' ';
        at = put_size_column(at, entry->packed_size);
    }
    at = put_method_column(at, header);
    at = put_one_line_datetime(at, header->dos_date, header->dos_time);
    *at++ = ' ';
    at = put_entry_name(at, entry, name, 1);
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
