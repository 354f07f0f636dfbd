// report/host_names.cpp: one table, indexed as host_name_index folds the
// number.
#include "report/host_names.h"

// Maps a host system number to its name by position: entry 3 is "Unix", entry 19 "OS X (Darwin)",
// and entry 20 serves every number from 20 up. A new host goes just before "unknown", which must
// stay last, and HOST_NAMED_LIMIT rises with it.
const PaddedText host_names[] = {padded_text("MS-DOS or OS/2 FAT"),
                                 padded_text("Amiga"),
                                 padded_text("VAX VMS"),
                                 padded_text("Unix"),
                                 padded_text("VM/CMS"),
                                 padded_text("Atari ST"),
                                 padded_text("OS/2 HPFS"),
                                 padded_text("Macintosh"),
                                 padded_text("Z-System"),
                                 padded_text("CP/M"),
                                 padded_text("Windows NTFS"),
                                 padded_text("MVS (OS/390, z/OS)"),
                                 padded_text("VSE"),
                                 padded_text("Acorn RISC OS"),
                                 padded_text("VFAT"),
                                 padded_text("alternate MVS"),
                                 padded_text("BeOS"),
                                 padded_text("Tandem"),
                                 padded_text("OS/400"),
                                 padded_text("OS X (Darwin)"),
                                 padded_text("unknown")};
// host_name_padded reads the element at HOST_NAMED_LIMIT for unnamed hosts, so that one must
// exist. This checks the count alone; two names swapped would still compile.
static_assert(sizeof host_names / sizeof host_names[0] == HOST_NAMED_LIMIT + 1,
              "one name per named host, and one for the others");
