// archive/format_names.cpp: tables of names; the gaps of the method
// numbers are filled by a switch, and the text listings' names are looked up.
#include "archive/format_names.h"

#include <cstddef>

#include "archive/format_codes.h"

// Maps numeric method, host and flag codes from archive headers to constant strings, which callers
// must not free. Two independent sets of method names live here: one covers every number and falls
// back to "unknown", the other goes through a table of rows and gives nullptr when no row matches.
// A method added to one set does not appear in the other.
static const char *const host_system_names[] = {
    "MS-DOS or OS/2 FAT", "Amiga",     "OpenVMS",   "Unix",          "VM/CMS",
    "Atari ST",           "OS/2 HPFS", "Macintosh", "Z-System",      "CP/M",
    "Windows NTFS",       "MVS",       "VSE",       "Acorn RISC OS", "VFAT",
    "alternate MVS",      "BeOS",      "Tandem",    "OS/400",        "OS X",
};

// The position is the method number, so the "reserved" entries must stay: without the one at 11,
// bzip2 would no longer be found at 12.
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
    // The bound follows the table's length: 20 is the last number answered here, and 21 goes on to
    // the switch.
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
    // The option bits are masked to 0 to 3, so four names cover every index; flags of 0x0004 shift
    // down to 2, "fastest".
    static const char *const names[] = {"normal", "maximum", "fastest", "undefined"};
    return names[method_option_bits(flags)];
}

const char *host_system_name(uint8_t host)
{
    if (host < sizeof host_system_names / sizeof host_system_names[0])
        return host_system_names[host];
    return "unknown";
}

struct ListedMethod {
    uint16_t method;
    // Shorter abbreviations are padded with spaces to four characters, as in "xz  ".
    const char *abbreviation;
    const char *report_name;
};

// The text listings keep their own spelling of methods 0 to 8.
static const ListedMethod listed_methods[] = {
    {9, "df64", "deflated (Deflate64)"},
    {10, "dcli", "PKWARE DCL imploded"},
    {12, "bzp2", "bzip2"},
    {14, "lzma", "LZMA"},
    {16, "cmps", "IBM z/OS CMPSC"},
    {18, "ters", "IBM TERSE"},
    {19, "lz77", "IBM LZ77 z Architecture"},
    {20, "zstd", "Zstandard (old number)"},
    {93, "zstd", "Zstandard"},
    {94, "mp3 ", "MP3"},
    {95, "xz  ", "XZ"},
    {96, "jpeg", "JPEG variant"},
    {97, "wavp", "WavPack"},
    {98, "ppmd", "PPMd version I, revision 1"},
    {99, "aes ", "AES encrypted"},
};

// Scans the rows in order and returns a pointer into the static table, or nullptr for numbers
// without a row, such as 8 or 11.
static const ListedMethod *find_listed_method(uint16_t method)
{
    size_t count = sizeof listed_methods / sizeof listed_methods[0];
    for (size_t i = 0; i < count; ++i) {
        if (listed_methods[i].method == method)
            return &listed_methods[i];
    }
    return nullptr;
}

const char *method_abbreviation(uint16_t method)
{
    const ListedMethod *listed = find_listed_method(method);
    return listed != nullptr ? listed->abbreviation : nullptr;
}

// Methods 20 and 93 share an abbreviation, and only this name tells them apart.
const char *method_report_name(uint16_t method)
{
    const ListedMethod *listed = find_listed_method(method);
    return listed != nullptr ? listed->report_name : nullptr;
}
