// report/verbose.cpp: print_entry_report. Every value sits at column 53;
// the labels carry the spacing that puts it there.
#include "report/verbose.h"

#include <cstdio>

#include "archive/display_text.h"
#include "archive/field_reader.h"
#include "archive/layout.h"
#include "archive/reader.h"
#include "archive/result.h"
#include "platform/platform.h"
#include "report/listing.h"

enum {
    DETAIL_SIZE = 160,
    OS2_EA_HEADER_ID = 0x0009,
    OS2_EA_MINIMUM = 8, // header ID, data size, then the 4-byte EA size
};

static const char *const host_names[] = {
    "MS-DOS or OS/2 FAT", "Amiga",     "VAX VMS",  "Unix", "VM/CMS", "Atari ST",
    "OS/2 HPFS",          "Macintosh", "Z-System", "CP/M", "unknown"};
static const char *const method_names[] = {"none (stored)",
                                           "shrunk",
                                           "reduced (factor 1)",
                                           "reduced (factor 2)",
                                           "reduced (factor 3)",
                                           "reduced (factor 4)",
                                           "imploded",
                                           "tokenized",
                                           "deflated"};
static const char *const deflation_names[] = {"normal", "maximum", "fastest", "undefined"};

uint32_t os2_ea_size(const uint8_t *extra, size_t length)
{
    // A field too short to hold the size announces nothing.
    if (extra == nullptr || length < OS2_EA_MINIMUM)
        return 0;
    if (get_u16_le(extra) != OS2_EA_HEADER_ID)
        return 0;
    return get_u32_le(extra + 4);
}

static void print_origin_lines(const CentralEntryHeader *header)
{
    char method[DETAIL_SIZE];
    int index = method_index(header->method);
    if (index == METHOD_UNKNOWN)
        snprintf(method, sizeof method, "unknown (%d)", header->method);
    else
        snprintf(method, sizeof method, "%s", method_names[index]);
    char shown[NAME_CAPACITY];
    out_printf("  %s\n"
               "\n  host operating system (created on):               %s\n"
               "  version of encoding software:                     %d.%d\n"
               "  minimum operating system compatibility required:  %s\n"
               "  minimum software version required to extract:     %d.%d\n"
               "  compression method:                               %s\n",
               displayed_name(entry_name, out_is_terminal, shown),
               host_names[host_index(header->made_by[1])], header->made_by[0] / 10,
               header->made_by[0] % 10, host_names[host_index(header->needed[1])],
               header->needed[0] / 10, header->needed[0] % 10, method);
    if (index == 6)
        out_printf("  size of sliding dictionary (implosion):           %cK\n"
                   "  number of Shannon-Fano trees (implosion):         %c\n",
                   header->flags & 2 ? '8' : '4', header->flags & 4 ? '3' : '2');
    else if (index == 8)
        out_printf("  compression sub-type (deflation):                 %s\n",
                   deflation_names[(header->flags >> 1) & 3]);
}

static void print_storage_lines(const CentralEntryHeader *header)
{
    char datetime[DATETIME_SIZE];
    format_entry_datetime(header->dos_date, header->dos_time, datetime);
    out_printf("  file security status:                             %sencrypted\n"
               "  extended local header:                            %s\n"
               "  file last modified on:                            %s\n"
               "  32-bit CRC value (hex):                           %.8lx\n"
               "  compressed size:                                  %lu bytes\n"
               "  uncompressed size:                                %lu bytes\n"
               "  length of filename:                               %u characters\n"
               "  length of extra field:                            %u bytes\n"
               "  length of file comment:                           %u characters\n"
               "  disk number on which file begins:                 disk %u\n"
               "  apparent file type:                               %s\n",
               header->flags & 1 ? "" : "not ", header->flags & 8 ? "yes" : "no", datetime,
               as_ulong(header->crc), as_ulong(header->packed_size),
               as_ulong(header->unpacked_size), header->name_length, header->extra_length,
               header->comment_length, header->first_disk,
               header->internal_attributes & 1 ? "text" : "binary");
}

static void print_host_attribute_line(const CentralEntryHeader *header)
{
    unsigned mode = (uint32_t)header->external_attributes >> 16;
    int host = host_index(header->made_by[1]);
    if (host == 0 || host == 6)
        return;
    if (host == 2) {
        char groups[3][VMS_GROUP_SIZE];
        vms_protection_groups((uint16_t)mode, groups);
        out_printf("  VMS file attributes (%06o octal):               (%s,%s,%s,%s)\n", mode,
                   groups[0], groups[0], groups[1], groups[2]);
        return;
    }
    char text[MODE_STRING_SIZE];
    unix_mode_string((uint16_t)mode, text);
    out_printf("  Unix file attributes (%06o octal):              %s\n", mode, text);
}

static void print_dos_attribute_line(const CentralEntryHeader *header)
{
    unsigned a = (uint8_t)header->external_attributes;
    if (a == 0)
        out_printf("  MS-DOS file attributes (%02X hex):                  none\n", a);
    else if (a == 1)
        out_printf("  MS-DOS file attributes (%02X hex):                  read-only\n", a);
    else
        out_printf("  MS-DOS file attributes (%02X hex):                  %s%s%s%s%s%s\n", a,
                   a & 0x01 ? "rdo " : "", a & 0x02 ? "hid " : "", a & 0x04 ? "sys " : "",
                   a & 0x08 ? "lab " : "", a & 0x10 ? "dir " : "", a & 0x20 ? "arc" : "");
}

static int print_extra_field_note(ArchiveInput *in, const CentralEntryHeader *header)
{
    if (header->extra_length == 0) {
        out_printf("\n");
        return RESULT_OK;
    }
    int s = read_field(in, header->extra_length, ReadExtra);
    if (s != RESULT_OK)
        return s;
    uint32_t ea_size = os2_ea_size(extra_block, extra_block_length);
    if (ea_size != 0)
        out_printf("\n  This file has %lu bytes of OS/2 EA's in the local extra field.\n"
                   "  (May not match OS/2 \"dir\" amount due to storage method.)\n\n",
                   (unsigned long)ea_size);
    else
        out_printf("\n  There is an unknown extra field (skipping).\n");
    return RESULT_OK;
}

static int print_member_comment(ArchiveInput *in, const CentralEntryHeader *header)
{
    if (header->comment_length == 0) {
        out_printf("  There is no file comment.\n");
        return RESULT_OK;
    }
    out_printf("------------------------- file comment begins ----------------------------\n");
    int s = read_field(in, header->comment_length, PrintText);
    if (s != RESULT_OK)
        return s;
    out_printf("\n-------------------------- file comment ends -----------------------------\n");
    return RESULT_OK;
}

int print_entry_report(void)
{
    const CentralEntryHeader *header = &central_entry_header;
    ArchiveInput *in = &archive_input;
    print_origin_lines(header);
    print_storage_lines(header);
    print_host_attribute_line(header);
    print_dos_attribute_line(header);
    out_printf("  offset of local header from start of archive:     %lu (%.8lXh) bytes\n",
               as_ulong(header->local_offset), as_ulong(header->local_offset));
    int s = print_extra_field_note(in, header);
    if (s != RESULT_OK)
        return s;
    return print_member_comment(in, header);
}
