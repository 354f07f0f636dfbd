// archive/hazards.h: what an inspect-before-extract check looks for in a
// member: a name that leaves the target directory or hides its bytes, and
// a file type or mode that extraction should not create unasked.
#pragma once
#include <cstddef>
#include <cstdint>

#include "archive/layout.h"

enum Hazard : unsigned {
    HAZARD_ABSOLUTE = 1 << 0,  // the name starts with "/" or a drive letter and colon
    HAZARD_PARENT = 1 << 1,    // a ".." path component ("/" or "\" separated)
    HAZARD_BACKSLASH = 1 << 2, // a backslash, a separator on some systems
    HAZARD_CONTROL = 1 << 3,   // a control character (below 0x20, or 0x7F)
    HAZARD_SYMLINK = 1 << 4,   // a Unix symbolic link
    HAZARD_DEVICE = 1 << 5,    // a Unix character or block device, FIFO or socket
    HAZARD_SETUID = 1 << 6,
    HAZARD_SETGID = 1 << 7,
    HAZARD_ENCRYPTED = 1 << 8,
    HAZARD_COUNT = 9,
};

// The hazards of a member with this name (length bytes) and header. The
// mode counts only for hosts whose external attributes hold one.
unsigned member_hazards(const uint8_t *name, size_t length, const CentralEntryHeader *header);

// The word for one hazard bit: "absolute", "parent", "backslash",
// "control", "symlink", "device", "setuid", "setgid", "encrypted".
const char *hazard_word(unsigned hazard);
