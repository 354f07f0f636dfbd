// report/listing.cpp: print_entry_line and its formatters. Each line goes
// out in one formatted write.
#include "report/listing.h"

#include <cstdio>
#include <cstring>

#include "archive/display_text.h"
#include "archive/field_reader.h"
#include "archive/layout.h"
#include "archive/reader.h"
#include "archive/result.h"
#include "platform/platform.h"
#include "report/listing_options.h"
#include "report/walk.h"

enum {
    ATTRIBUTE_FIELD_WIDTH = 15,
    VERSION_COLUMN = 12, // index of column 13
    ATTRIBUTE_FIELD_SIZE = 24,
    METHOD_TEXT_SIZE = 16,
};

static const char *const host_abbreviations[] = {"dos", "ami", "vms", "unx", "cms", "atr",
                                                 "os2", "mac", "zzz", "cpm", "???"};
static const char *const method_abbreviations[] = {"stor", "shrk", "re:1", "re:2", "re:3",
                                                   "re:4", "",     "tokn", ""};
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

void format_entry_datetime(uint16_t dos_date, uint16_t dos_time, char text[DATETIME_SIZE])
{
    unsigned day = dos_date & 0x1F;
    unsigned month = (dos_date >> 5) & 0x0F;
    unsigned year_offset = (dos_date >> 9) & 0x7F;
    unsigned hour = (dos_time >> 11) & 0x1F;
    unsigned minute = (dos_time >> 5) & 0x3F;
    unsigned second = (dos_time & 0x1F) * 2;
    // Months 0 and 13 to 15 are outside the table.
    const char *month_name = month >= 1 && month <= 12 ? month_names[month - 1] : "???";
    if (listing_options.format == FORMAT_VERBOSE)
        snprintf(text, DATETIME_SIZE, "%u %s %u %02u:%02u:%02u", day, month_name,
                 year_offset + 1980, hour, minute, second);
    else
        snprintf(text, DATETIME_SIZE, "%2u-%s-%u %02u:%02u", day, month_name, year_offset + 80,
                 hour, minute);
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

static void dos_attribute_text(uint8_t attributes, char *text, size_t size)
{
    snprintf(text, size, "%s,%s,%s,%s", attributes & 0x20 ? "arc" : "",
             attributes & 0x02 ? "hid" : "", attributes & 0x01 ? "rdo" : "rw",
             attributes & 0x04 ? "sys" : "");
}

// The attribute text of the member's host at the left of 15 columns, and
// the software version at column 13 when the text leaves room for it.
static void attribute_field(const CentralEntryHeader *header, char field[ATTRIBUTE_FIELD_SIZE])
{
    char text[ATTRIBUTE_FIELD_SIZE];
    uint16_t mode = (uint16_t)((uint32_t)header->external_attributes >> 16);
    size_t text_length;
    switch (host_index(header->made_by[1])) {
    case 0:
    case 6:
        dos_attribute_text((uint8_t)header->external_attributes, text, sizeof text);
        text_length = strlen(text);
        break;
    case 2: {
        char groups[3][VMS_GROUP_SIZE];
        vms_protection_groups(mode, groups);
        snprintf(text, sizeof text, "%s,%s,%s ", groups[0], groups[1], groups[2]);
        text_length = strlen(text) - 1; // the trailing space does not count
        break;
    }
    default:
        unix_mode_string(mode, text);
        text_length = strlen(text);
        break;
    }
    memset(field, ' ', ATTRIBUTE_FIELD_WIDTH);
    field[ATTRIBUTE_FIELD_WIDTH] = 0;
    memcpy(field, text, strlen(text));
    if (text_length < VERSION_COLUMN)
        snprintf(field + VERSION_COLUMN, ATTRIBUTE_FIELD_SIZE - VERSION_COLUMN, "%d.%d",
                 header->made_by[0] / 10, header->made_by[0] % 10);
}

static void method_text(const CentralEntryHeader *header, char text[METHOD_TEXT_SIZE])
{
    int index = method_index(header->method);
    if (index == 6)
        snprintf(text, METHOD_TEXT_SIZE, "i%c:%c", header->flags & 2 ? '8' : '4',
                 header->flags & 4 ? '3' : '2');
    else if (index == 8)
        snprintf(text, METHOD_TEXT_SIZE, "def%c", "NXF?"[(header->flags >> 1) & 3]);
    else if (index == METHOD_UNKNOWN)
        snprintf(text, METHOD_TEXT_SIZE, "u%03d", header->method);
    else
        snprintf(text, METHOD_TEXT_SIZE, "%s", method_abbreviations[index]);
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

int print_entry_line(void)
{
    const CentralEntryHeader *header = &central_entry_header;
    char attributes[ATTRIBUTE_FIELD_SIZE];
    char method[METHOD_TEXT_SIZE];
    char datetime[DATETIME_SIZE];
    attribute_field(header, attributes);
    method_text(header, method);
    format_entry_datetime(header->dos_date, header->dos_time, datetime);
    const char *host = host_abbreviations[host_index(header->made_by[1])];
    unsigned long unpacked = as_ulong(header->unpacked_size);
    char type = type_letter(header);
    char extra = extra_letter(header);
    char shown[NAME_CAPACITY];
    const char *name = displayed_name(entry_name, out_is_terminal, shown);
    if (listing_options.format == FORMAT_MEDIUM) {
        uint32_t packed = (uint32_t)header->packed_size;
        if (header->flags & 1)
            packed -= 12;
        long percent = (long)percent_saved((uint32_t)header->unpacked_size, packed);
        out_printf("%s %s %7lu %c%c%3ld%% %s %s %s\n", attributes, host, unpacked, type, extra,
                   percent, method, datetime, name);
    } else if (listing_options.format == FORMAT_LONG) {
        out_printf("%s %s %7lu %c%c %7lu %s %s %s\n", attributes, host, unpacked, type, extra,
                   as_ulong(header->packed_size), method, datetime, name);
    } else {
        out_printf("%s %s %7lu %c%c %s %s %s\n", attributes, host, unpacked, type, extra, method,
                   datetime, name);
    }
    ArchiveInput *in = &archive_input;
    int s = read_field(in, header->extra_length, SkipField);
    if (s != RESULT_OK)
        return s;
    return read_field(in, header->comment_length, SkipField);
}
