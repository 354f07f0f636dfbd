// report/permissions.cpp: the three forms of the permission text, built in
// place.
#include "report/permissions.h"

#include "archive/attributes.h"
#include "archive/format_codes.h"
#include "report/text_builder.h"

char *put_dos_attributes(char *at, uint8_t attributes)
{
    // The three commas are written whatever bits are set, so each attribute keeps its place:
    // archive with read-only gives "arc,,rdo,", no bits at all ",,rw,".
    if (attributes & DOS_ARCHIVE)
        at = PUT_LITERAL(at, "arc");
    at = put_char(at, ',');
    if (attributes & DOS_HIDDEN)
        at = PUT_LITERAL(at, "hid");
    at = put_char(at, ',');
    at = attributes & DOS_READ_ONLY ? PUT_LITERAL(at, "rdo") : PUT_LITERAL(at, "rw");
    at = put_char(at, ',');
    if (attributes & DOS_SYSTEM)
        at = PUT_LITERAL(at, "sys");
    return at;
}

char *put_vms_groups(char *at, uint16_t mode)
{
    char groups[3][VMS_GROUP_SIZE];
    vms_protection_groups(mode, groups);
    at = put_text(at, groups[0]);
    at = put_char(at, ',');
    at = put_text(at, groups[1]);
    at = put_char(at, ',');
    return put_text(at, groups[2]);
}

char *put_permissions(char *at, const CentralEntryHeader *header)
{
    uint16_t mode = external_mode((uint32_t)header->external_attributes);
    int host = host_index(header->made_by[1]);
    // Hosts with MS-DOS attributes alone leave here, before mode is used; the cast keeps just the
    // low byte of the external attributes.
    if (has_dos_attributes_only(host))
        return put_dos_attributes(at, (uint8_t)header->external_attributes);
    if (host == HOST_VMS)
        return put_vms_groups(at, mode);
    // Built directly in the caller's room, which must hold MODE_STRING_SIZE bytes; the returned
    // end is one byte short of that, so the next append overwrites the last.
    unix_mode_string(mode, at);
    return at + MODE_STRING_SIZE - 1;
}
