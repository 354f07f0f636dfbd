// archive/format_names.h: the names of the format's codes as the format's
// current tables give them, for output that names every method and host
// rather than the few the text listings know.
#pragma once
#include <cstdint>

// "stored", "deflated", "bzip2", "Zstandard", ...; "reserved" or "unknown"
// for numbers without a method.
const char *compression_method_name(uint16_t method);

// The deflating level that a deflated member's flag bits 1 and 2 give:
// "normal", "maximum", "fastest" or "undefined".
const char *deflation_level_name(uint16_t flags);

// "MS-DOS or OS/2 FAT", "Unix", "Windows NTFS", "OS X", ...; "unknown" from
// 20 up.
const char *host_system_name(uint8_t host);

// The text listings' names of the methods numbered from 9 on that they
// name: the one-line abbreviation of 4 characters ("bzp2") and the verbose
// report's name ("bzip2"). nullptr for a number neither names.
const char *method_abbreviation(uint16_t method);
const char *method_report_name(uint16_t method);
