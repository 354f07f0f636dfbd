// report/host_names.cpp: one table, indexed as host_index folds the number.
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
                                       TABLE_TEXT("unknown")};

const TableText &host_name_text(uint8_t host)
{
    return host_names[host_index(host)];
}
