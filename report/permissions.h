// report/permissions.h: the permission text of a member as the one-line
// listings show it and the JSON listing repeats it.
#pragma once
#include <cstdint>

#include "archive/layout.h"

enum { PERMISSIONS_SIZE = 24 }; // room for the longest permission text

// The permission text, without the blanks that pad it: the MS-DOS
// attributes ("arc,,rw,"), the VMS protection groups ("RWED,RE,R") or the
// Unix mode string ("-rw-r--r--"), as the member's host decides. Appends
// at `at`; returns its end.
char *put_permissions(char *at, const CentralEntryHeader *header);

// The MS-DOS form alone, "%s,%s,%s,%s": arc, hid, rdo or rw, sys.
char *put_dos_attributes(char *at, uint8_t attributes);
// The VMS form alone, "%s,%s,%s" of the three groups of mode.
char *put_vms_groups(char *at, uint16_t mode);
