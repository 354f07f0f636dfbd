// report/listing.cpp: print_entry_line and its formatters. Each line is
// built in place in the output and committed whole.
#include "report/listing.h"

#include <cstring>

#include "archive/display_text.h"
#include "archive/field_reader.h"
#include "archive/layout.h"
#include "archive/reader.h"
#include "archive/result.h"
#include "platform/platform.h"
#include "report/listing_options.h"
#include "report/text_builder.h"
#include "report/walk.h"

enum {
    ATTRIBUTE_FIELD_WIDTH = 15,
    VERSION_COLUMN = 12, // index of column 13
    LINE_SIZE = 512,     // the widest fields and a 259-byte name fit easily
};

static const char *const host_abbreviations[] = {"dos", "ami", "vms", "unx", "cms", "atr",
                                                 "os2", "mac", "zzz", "cpm", "???"};
static const char *const method_abbreviations[] = {"stor", "shrk", "re:1", "re:2", "re:3",
                                                   "re:4", "",     "tokn", ""};
// Imploded by flag bits 1 (8K dictionary) and 2 (three trees); deflated by
// bits 1 and 2 taken as a number.
static const char *const implode_abbreviations[] = {"i4:2", "i8:2", "i4:3", "i8:3"};
static const char *const deflate_abbreviations[] = {"defN", "defX", "defF", "def?"};
static const char *const month_names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

int host_index(uint8_t host)
{
    return host < HOST_UNKNOWN ? (int)host : (int)HOST_UNKNOWN;
}

int method_index(uint16_t method)
{
    return method < METHOD_UNKNOWN ? (int)method : (int)METHOD_UNKNOWN;
}

// One-line style "%2u-%s-%u %02u:%02u", verbose "%u %s %u %02u:%02u:%02u".
char *put_entry_datetime(char *at, uint16_t dos_date, uint16_t dos_time)
{
    unsigned day = dos_date & 0x1F;
    unsigned month = (dos_date >> 5) & 0x0F;
    unsigned year_offset = (dos_date >> 9) & 0x7F;
    unsigned hour = (dos_time >> 11) & 0x1F;
    unsigned minute = (dos_time >> 5) & 0x3F;
    unsigned second = (dos_time & 0x1F) * 2;
    // Months 0 and 13 to 15 are outside the table.
    const char *month_name = month >= 1 && month <= 12 ? month_names[month - 1] : "???";
    bool verbose = listing_options.format == FORMAT_VERBOSE;
    if (verbose || day > 9)
        at = put_unsigned(at, day, 0, ' ');
    else
        at = put_char(put_char(at, ' '), (char)('0' + day)); // "%2u"
    at = put_char(at, verbose ? ' ' : '-');
    at = put_bytes(at, month_name, 3);
    at = put_char(at, verbose ? ' ' : '-');
    at = put_unsigned(at, year_offset + (verbose ? 1980 : 80), 0, ' ');
    // Hours, minutes and seconds are five or six bits: at most 63 and 62,
    // always two digits with "%02u".
    at = put_char(at, ' ');
    at = put_two_digits(at, hour);
    at = put_char(at, ':');
    at = put_two_digits(at, minute);
    if (verbose) {
        at = put_char(at, ':');
        at = put_two_digits(at, second);
    }
    return at;
}

void format_entry_datetime(uint16_t dos_date, uint16_t dos_time, char text[DATETIME_SIZE])
{
    *put_entry_datetime(text, dos_date, dos_time) = 0;
}

static char permission_triplet_end(bool execute, bool special, char both, char special_only)
{
    if (execute)
        return special ? both : 'x';
    return special ? special_only : '-';
}

void unix_mode_string(uint16_t mode, char text[MODE_STRING_SIZE])
{
    // Indexed by the file-type nibble: FIFO, character device, directory,
    // block device, regular file, symbolic link, socket.
    static const char type_letters[] = "?pc?d?b?-?l?s???";
    text[0] = type_letters[(mode >> 12) & 0xF];
    text[1] = mode & 0x0100 ? 'r' : '-';
    text[2] = mode & 0x0080 ? 'w' : '-';
    text[3] = permission_triplet_end(mode & 0x0040, mode & 0x0800, 's', 'S');
    text[4] = mode & 0x0020 ? 'r' : '-';
    text[5] = mode & 0x0010 ? 'w' : '-';
    // Set-group-ID without group execute means mandatory locking: l, not S.
    text[6] = permission_triplet_end(mode & 0x0008, mode & 0x0400, 's', 'l');
    text[7] = mode & 0x0004 ? 'r' : '-';
    text[8] = mode & 0x0002 ? 'w' : '-';
    text[9] = permission_triplet_end(mode & 0x0001, mode & 0x0200, 't', 'T');
    text[10] = 0;
}

void vms_protection_groups(uint16_t mode, char groups[3][VMS_GROUP_SIZE])
{
    // Each group takes three bits; write and delete share the middle one.
    for (int group = 0; group < 3; ++group) {
        unsigned bits = (unsigned)(mode >> (6 - 3 * group)) & 7;
        char *p = groups[group];
        if (bits & 4)
            *p++ = 'R';
        if (bits & 2)
            *p++ = 'W';
        if (bits & 1)
            *p++ = 'E';
        if (bits & 2)
            *p++ = 'D';
        *p = 0;
    }
}

// "%s,%s,%s,%s": arc, hid, rdo or rw, sys.
static char *put_dos_attributes(char *at, uint8_t attributes)
{
    if (attributes & 0x20)
        at = PUT_LITERAL(at, "arc");
    at = put_char(at, ',');
    if (attributes & 0x02)
        at = PUT_LITERAL(at, "hid");
    at = put_char(at, ',');
    at = attributes & 0x01 ? PUT_LITERAL(at, "rdo") : PUT_LITERAL(at, "rw");
    at = put_char(at, ',');
    if (attributes & 0x04)
        at = PUT_LITERAL(at, "sys");
    return at;
}

// The attribute text of the member's host at the left of 15 columns, and
// the software version "%d.%d" at column 13 when the text leaves room.
static char *put_attribute_field(char *at, const CentralEntryHeader *header)
{
    char *field = at;
    memset(field, ' ', ATTRIBUTE_FIELD_WIDTH);
    uint16_t mode = (uint16_t)((uint32_t)header->external_attributes >> 16);
    char *text_end;
    size_t text_length;
    switch (host_index(header->made_by[1])) {
    case 0:
    case 6:
        text_end = put_dos_attributes(field, (uint8_t)header->external_attributes);
        text_length = (size_t)(text_end - field);
        break;
    case 2: {
        char groups[3][VMS_GROUP_SIZE];
        vms_protection_groups(mode, groups);
        text_end = put_text(field, groups[0]);
        text_end = put_char(text_end, ',');
        text_end = put_text(text_end, groups[1]);
        text_end = put_char(text_end, ',');
        text_end = put_text(text_end, groups[2]);
        text_length = (size_t)(text_end - field); // the trailing space does not count
        text_end = put_char(text_end, ' ');
        break;
    }
    default:
        unix_mode_string(mode, field);
        text_length = MODE_STRING_SIZE - 1;
        text_end = field + text_length;
        break;
    }
    char *end = field + ATTRIBUTE_FIELD_WIDTH;
    if (text_length < VERSION_COLUMN) {
        // The mode string's terminator landed inside the field: blank again.
        memset(text_end, ' ', (size_t)(end - text_end));
        end = put_unsigned(field + VERSION_COLUMN, header->made_by[0] / 10, 0, ' ');
        end = put_char(end, '.');
        end = put_unsigned(end, header->made_by[0] % 10, 0, ' ');
        if (end < field + ATTRIBUTE_FIELD_WIDTH)
            end = field + ATTRIBUTE_FIELD_WIDTH;
    }
    return end;
}

static char *put_method(char *at, const CentralEntryHeader *header)
{
    int index = method_index(header->method);
    unsigned option_bits = (header->flags >> 1) & 3;
    if (index == 6)
        return put_bytes(at, implode_abbreviations[option_bits], 4);
    if (index == 8)
        return put_bytes(at, deflate_abbreviations[option_bits], 4);
    if (index == METHOD_UNKNOWN)
        return put_unsigned(put_char(at, 'u'), header->method, 3, '0'); // "u%03d"
    return put_bytes(at, method_abbreviations[index], 4);
}

static char type_letter(const CentralEntryHeader *header)
{
    bool text = header->internal_attributes & 1;
    if (header->flags & 1)
        return text ? 'T' : 'B';
    return text ? 't' : 'b';
}

static char extra_letter(const CentralEntryHeader *header)
{
    bool has_extra = header->extra_length != 0;
    if (header->flags & 8)
        return has_extra ? 'X' : 'l';
    return has_extra ? 'x' : '-';
}

// "%s %s %7lu %c%c", then "%3ld%%" (medium) or " %7lu" (long), then
// " %s %s %s\n" with the method, the date and time, and the name.
static char *put_entry_line(char *at, const CentralEntryHeader *header, const char *name)
{
    at = put_attribute_field(at, header);
    at = put_char(at, ' ');
    at = put_bytes(at, host_abbreviations[host_index(header->made_by[1])], 3);
    at = put_char(at, ' ');
    at = put_unsigned(at, as_ulong(header->unpacked_size), 7, ' ');
    at = put_char(at, ' ');
    at = put_char(at, type_letter(header));
    at = put_char(at, extra_letter(header));
    if (listing_options.format == FORMAT_MEDIUM) {
        uint32_t packed = (uint32_t)header->packed_size;
        if (header->flags & 1)
            packed -= 12; // the encryption header is not compressed data
        at = put_signed(at, (long)percent_saved((uint32_t)header->unpacked_size, packed), 3);
        at = put_char(at, '%');
    } else if (listing_options.format == FORMAT_LONG) {
        at = put_char(at, ' ');
        at = put_unsigned(at, as_ulong(header->packed_size), 7, ' ');
    }
    at = put_char(at, ' ');
    at = put_method(at, header);
    at = put_char(at, ' ');
    at = put_entry_datetime(at, header->dos_date, header->dos_time);
    at = put_char(at, ' ');
    at = put_text(at, name);
    return put_char(at, '\n');
}

int print_entry_line(void)
{
    const CentralEntryHeader *header = &central_entry_header;
    char shown[NAME_CAPACITY];
    const char *name = displayed_name(entry_name, out_is_terminal, shown);
    out_commit(put_entry_line(out_reserve(LINE_SIZE), header, name));
    return skip_extra_and_comment(&archive_input, header->extra_length, header->comment_length);
}
