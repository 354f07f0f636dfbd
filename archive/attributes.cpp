// archive/attributes.cpp: permission letters.
#include "archive/attributes.h"

#include <cstring>

#include "archive/format_codes.h"

static char permission_triplet_end(bool execute, bool special, char both, char special_only)
{
    if (execute)
        return special ? both : 'x';
    return special ? special_only : '-';
}

// Three triplet copies for the nine letters, where each letter took a
// test; set-user-ID, set-group-ID and sticky, which few members have, then
// change the execute letters.
const char unix_type_letters[] = "?pc?d?b?-?l?s???";
const char rwx_triplets[8][4] = {"---", "--x", "-w-", "-wx", "r--", "r-x", "rw-", "rwx"};

void unix_mode_string(uint16_t mode, char text[MODE_STRING_SIZE])
{
    text[0] = unix_type_letters[(mode & UNIX_TYPE_MASK) >> UNIX_TYPE_SHIFT];
    memcpy(text + 1, rwx_triplets[(mode >> 6) & 7], 3);
    memcpy(text + 4, rwx_triplets[(mode >> 3) & 7], 3);
    memcpy(text + 7, rwx_triplets[mode & 7], 3);
    text[10] = 0;
    if (!(mode & (UNIX_SET_UID | UNIX_SET_GID | UNIX_STICKY)))
        return;
    text[3] = permission_triplet_end(mode & 0x0040, mode & UNIX_SET_UID, 's', 'S');
    // Set-group-ID without group execute means mandatory locking: l, not S.
    text[6] = permission_triplet_end(mode & 0x0008, mode & UNIX_SET_GID, 's', 'l');
    text[9] = permission_triplet_end(mode & 0x0001, mode & UNIX_STICKY, 't', 'T');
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
