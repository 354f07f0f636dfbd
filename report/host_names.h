// report/host_names.h: the names of the host systems, as the verbose
// report spells them.
#pragma once
#include <cstddef>
#include <cstdint>

// A table text with its length, so that none is measured per member.
struct TableText {
    const char *text;
    size_t length;
};

// A table text from a literal.
#define TABLE_TEXT(literal)                                                                        \
    {                                                                                              \
        (literal), sizeof(literal) - 1                                                             \
    }

// The name of a host system number ("Unix", "VAX VMS", "Windows NTFS",
// ...); "unknown" from 20 up.
const TableText &host_name_text(uint8_t host);
inline const char *host_name(uint8_t host)
{
    return host_name_text(host).text;
}
