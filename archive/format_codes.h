// archive/format_codes.h: the numbers the format gives meaning to (flag
// bits, host systems, compression methods), named once so that a printer
// reads as the rule it applies, and the lookups every printer shares.
#pragma once
#include <cstdint>

// General-purpose flag bits.
enum : uint16_t {
    FLAG_ENCRYPTED = 0x0001,
    // Bits 1 and 2: imploding's dictionary and tree count, or deflating's
    // level taken as a number.
    FLAG_OPTION_SHIFT = 1,
    FLAG_OPTION_MASK = 0x0003,
    FLAG_IMPLODE_8K_DICTIONARY = 0x0002,
    FLAG_IMPLODE_THREE_TREES = 0x0004,
    FLAG_DATA_DESCRIPTOR = 0x0008,
    FLAG_UTF8 = 0x0800, // the name and comment are UTF-8
};

// A Unix mode (the upper half of the external attributes): its file type
// in the top four bits, then the set-ID and sticky bits.
enum : uint16_t {
    UNIX_TYPE_MASK = 0xF000,
    UNIX_TYPE_SHIFT = 12,
    UNIX_FIFO = 0x1000,
    UNIX_CHARACTER_DEVICE = 0x2000,
    UNIX_DIRECTORY = 0x4000,
    UNIX_BLOCK_DEVICE = 0x6000,
    UNIX_REGULAR_FILE = 0x8000,
    UNIX_SYMBOLIC_LINK = 0xA000,
    UNIX_SOCKET = 0xC000,
    UNIX_SET_UID = 0x0800,
    UNIX_SET_GID = 0x0400,
    UNIX_STICKY = 0x0200,
};

// MS-DOS attributes, the low byte of the external attributes.
enum : uint8_t {
    DOS_READ_ONLY = 0x01,
    DOS_HIDDEN = 0x02,
    DOS_SYSTEM = 0x04,
    DOS_VOLUME_LABEL = 0x08,
    DOS_DIRECTORY = 0x10,
    DOS_ARCHIVE = 0x20,
};

// Every encrypted member's data begins with this many bytes of encryption
// header, which are not compressed data.
enum { ENCRYPTION_HEADER_SIZE = 12 };

// An AES-encrypted member (method 99, its real method in an AES block)
// instead begins with a salt of half the key's bytes and a 2-byte password
// verifier, and ends with a 10-byte authentication code.
enum {
    METHOD_AES = 99,
    AES_VERIFIER_SIZE = 2,
    AES_AUTHENTICATION_SIZE = 10,
};
inline unsigned aes_salt_size(unsigned key_bits)
{
    return key_bits / 16U;
}

// Host systems, the upper byte of "version made by". From 10 on, one index
// stands for every system whose attributes the listings do not decode.
enum HostSystem {
    HOST_FAT = 0,
    HOST_AMIGA = 1,
    HOST_VMS = 2,
    HOST_UNIX = 3,
    HOST_VM_CMS = 4,
    HOST_ATARI_ST = 5,
    HOST_HPFS = 6,
    HOST_MACINTOSH = 7,
    HOST_Z_SYSTEM = 8,
    HOST_CPM = 9,
    HOST_UNKNOWN = 10,
};

// Compression methods. From 9 on, one index stands for every method the
// listings name through format_names.h, or not at all.
enum CompressionMethod {
    METHOD_STORED = 0,
    METHOD_SHRUNK = 1,
    METHOD_REDUCED_1 = 2,
    METHOD_REDUCED_4 = 5,
    METHOD_IMPLODED = 6,
    METHOD_TOKENIZED = 7,
    METHOD_DEFLATED = 8,
    METHOD_UNKNOWN = 9,
};

// The lookups are inline: every printer takes them for every member.
// The index that chooses how attributes are shown: the host itself, or
// HOST_UNKNOWN.
inline int host_index(uint8_t host)
{
    return host < HOST_UNKNOWN ? (int)host : (int)HOST_UNKNOWN;
}
// The index into the text listings' host names: the host itself, or
// HOST_NAMED_LIMIT for a host they have no name for.
enum { HOST_NAMED_LIMIT = 20 };
inline int host_name_index(uint8_t host)
{
    return host < HOST_NAMED_LIMIT ? (int)host : (int)HOST_NAMED_LIMIT;
}
// The index into the method tables: the method itself, or METHOD_UNKNOWN.
inline int method_index(uint16_t method)
{
    return method < METHOD_UNKNOWN ? (int)method : (int)METHOD_UNKNOWN;
}

// Hosts whose external attributes hold MS-DOS attribute bits only.
inline bool has_dos_attributes_only(int host)
{
    return host == HOST_FAT || host == HOST_HPFS;
}

// The option bits of a member's flags (0 to 3): see FLAG_OPTION_SHIFT.
inline unsigned method_option_bits(uint16_t flags)
{
    return (unsigned)(flags >> FLAG_OPTION_SHIFT) & FLAG_OPTION_MASK;
}
