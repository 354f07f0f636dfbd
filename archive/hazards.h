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
    // A control character: below 0x20 or 0x7F in any name, and U+0080 to
    // U+009F in a name that is valid UTF-8 (elsewhere 0x80-0x9F are code
    // page 437 letters).
    HAZARD_CONTROL = 1 << 3,
    HAZARD_BIDI = 1 << 4,    // a bidirectional control in a valid UTF-8 name
    HAZARD_SYMLINK = 1 << 5, // a Unix symbolic link
    HAZARD_DEVICE = 1 << 6,  // a Unix character or block device, FIFO or socket
    HAZARD_SETUID = 1 << 7,
    HAZARD_SETGID = 1 << 8,
    HAZARD_ENCRYPTED = 1 << 9,
    HAZARD_COUNT = 10,
};

// The hazards of a member with this name (length bytes) and header. The
// mode counts only for hosts whose external attributes hold one.
unsigned member_hazards(const uint8_t *name, size_t length, const CentralEntryHeader *header);

// The same hazards, and what the same pass over the name finds besides:
// whether every byte is printable ASCII other than the quote and the
// backslash, which a quoted string (JSON's) holds as they are.
struct MemberScan {
    unsigned hazards;
    bool plain_name;
};
MemberScan scan_member(const uint8_t *name, size_t length, const CentralEntryHeader *header);

// The word for one hazard bit: "absolute", "parent", "backslash",
// "control", "bidi", "symlink", "device", "setuid", "setgid", "encrypted".
const char *hazard_word(unsigned hazard);
