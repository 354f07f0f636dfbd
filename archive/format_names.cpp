// archive/format_names.cpp: tables of names; the gaps of the method
// numbers are filled by a switch.
#include "archive/format_names.h"

#include "archive/format_codes.h"

static const char *const host_system_names[] = {
    "MS-DOS or OS/2 FAT", "Amiga",     "OpenVMS",   "Unix",          "VM/CMS",
    "Atari ST",           "OS/2 HPFS", "Macintosh", "Z-System",      "CP/M",
    "Windows NTFS",       "MVS",       "VSE",       "Acorn RISC OS", "VFAT",
    "alternate MVS",      "BeOS",      "Tandem",    "OS/400",        "OS X",
};

static const char *const low_method_names[] = {
    "stored",
    "shrunk",
    "reduced (factor 1)",
    "reduced (factor 2)",
    "reduced (factor 3)",
    "reduced (factor 4)",
    "imploded",
    "tokenized",
    "deflated",
    "Deflate64",
    "PKWARE DCL imploded",
    "reserved",
    "bzip2",
    "reserved",
    "LZMA",
    "reserved",
    "IBM z/OS CMPSC",
    "reserved",
    "IBM TERSE",
    "IBM LZ77 z Architecture",
    "Zstandard",
};

const char *compression_method_name(uint16_t method)
{
    if (method < sizeof low_method_names / sizeof low_method_names[0])
        return low_method_names[method];
    switch (method) {
    case 93:
        return "Zstandard";
    case 94:
        return "MP3";
    case 95:
        return "XZ";
    case 96:
        return "JPEG variant";
    case 97:
        return "WavPack";
    case 98:
        return "PPMd";
    case 99:
        return "AES encrypted";
    default:
        return "unknown";
    }
}

const char *deflation_level_name(uint16_t flags)
{
    static const char *const names[] = {"normal", "maximum", "fastest", "undefined"};
    return names[method_option_bits(flags)];
}

const char *host_system_name(uint8_t host)
{
    if (host < sizeof host_system_names / sizeof host_system_names[0])
        return host_system_names[host];
    return "unknown";
}
