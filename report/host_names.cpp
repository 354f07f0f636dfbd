// report/host_names.cpp: one table, indexed as host_name_index folds the
// number.
#include "report/host_names.h"

#include "archive/format_codes.h"

static const TableText host_names[] = {TABLE_TEXT("MS-DOS or OS/2 FAT"),
                                       TABLE_TEXT("Amiga"),
                                       TABLE_TEXT("VAX VMS"),
                                       TABLE_TEXT("Unix"),
                                       TABLE_TEXT("VM/CMS"),
                                       TABLE_TEXT("Atari ST"),
                                       TABLE_TEXT("OS/2 HPFS"),
                                       TABLE_TEXT("Macintosh"),
                                       TABLE_TEXT("Z-System"),
                                       TABLE_TEXT("CP/M"),
                                       TABLE_TEXT("Windows NTFS"),
                                       TABLE_TEXT("MVS (OS/390, z/OS)"),
                                       TABLE_TEXT("VSE"),
                                       TABLE_TEXT("Acorn RISC OS"),
                                       TABLE_TEXT("VFAT"),
                                       TABLE_TEXT("alternate MVS"),
                                       TABLE_TEXT("BeOS"),
                                       TABLE_TEXT("Tandem"),
                                       TABLE_TEXT("OS/400"),
                                       TABLE_TEXT("OS X (Darwin)"),
                                       TABLE_TEXT("unknown")};
static_assert(sizeof host_names / sizeof host_names[0] == HOST_NAMED_LIMIT + 1,
              "one name per named host, and one for the others");

const TableText &host_name_text(uint8_t host)
{
    return host_names[host_name_index(host)];
}
