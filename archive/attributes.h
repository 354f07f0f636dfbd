// archive/attributes.h: the permission texts of the external attributes:
// the Unix mode in the upper half, or VMS protection, as "ls -l" and the
// VMS directory listing show them.
#pragma once
#include <cstdint>

enum {
    MODE_STRING_SIZE = 11, // ten characters and a terminator
    VMS_GROUP_SIZE = 5,    // up to four letters and a terminator
};

// The mode in the upper 16 bits of a member's external attributes.
inline uint16_t external_mode(uint32_t external_attributes)
{
    return (uint16_t)(external_attributes >> 16);
}

// The letter of each file-type nibble (FIFO, character device, directory,
// block device, regular file, symbolic link, socket; '?' for the others),
// and the eight rwx triplets, each with a zero behind it.
extern const char unix_type_letters[];
extern const char rwx_triplets[8][4];

// The ten characters of "ls -l" for a Unix mode, terminated.
void unix_mode_string(uint16_t mode, char text[MODE_STRING_SIZE]);

// The three VMS protection groups (R, W, E, D letters) of a mode.
void vms_protection_groups(uint16_t mode, char groups[3][VMS_GROUP_SIZE]);
