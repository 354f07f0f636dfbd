// archive/format_names.h: the names of the format's codes as the format's
// current tables give them, for output that names every method and host
// rather than the few the text listings know.
#pragma once
#include <cstdint>

// "stored", "deflated", "bzip2", "Zstandard", ...; "reserved" or "unknown"
// for numbers without a method.
const char *compression_method_name(uint16_t method);

// "MS-DOS or OS/2 FAT", "Unix", "Windows NTFS", "OS X", ...; "unknown" from
// 20 up.
const char *host_system_name(uint8_t host);
