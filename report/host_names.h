// report/host_names.h: the names of the host systems, as the verbose
// report spells them.
#pragma once
#include <cstdint>

#include "archive/format_codes.h"
#include "report/text_builder.h"

// One name per named host, then "unknown"; each padded with zeros, so
// that its text is also terminated.
extern const PaddedText host_names[];

// The name of a host system number ("Unix", "VAX VMS", "Windows NTFS",
// ...); "unknown" from 20 up. Folded as host_name_index does, here inline:
// every member's report names two hosts.
inline const PaddedText &host_name_padded(uint8_t host)
{
    return host_names[host < HOST_NAMED_LIMIT ? (unsigned)host : (unsigned)HOST_NAMED_LIMIT];
}
inline const char *host_name(uint8_t host)
{
    return host_name_padded(host).text;
}
