// archive/extra_blocks.h: the blocks of a member's extra field, one by one,
// and the contents of the kinds that writers commonly put there, decoded
// into plain values. A field comes from whoever made the archive: a block
// may claim more bytes than the field holds, or stop in the middle of a
// value, so every reader here takes only the bytes that are there and says
// which values it found.
#pragma once
#include <cstddef>
#include <cstdint>

#include "archive/layout.h"

// The block IDs decoded here.
enum : uint16_t {
    EXTRA_ZIP64 = 0x0001,
    EXTRA_OS2_ATTRIBUTES = 0x0009,
    EXTRA_NTFS = 0x000a,
    EXTRA_EXTENDED_TIMESTAMP = 0x5455,
    EXTRA_UNIX_ORIGINAL = 0x5855,
    EXTRA_UNIX_NEW = 0x7855,
    EXTRA_UNIX_IDS = 0x7875,
    EXTRA_UNICODE_COMMENT = 0x6375,
    EXTRA_UNICODE_PATH = 0x7075,
    EXTRA_AES = 0x9901,
    EXTRA_JAR_MARKER = 0xcafe,
};

enum { EXTRA_BLOCK_HEADER_SIZE = 4 }; // ID and data size, two bytes each

// One block as the field holds it. A malformed block is the last one: its
// declared size runs past the field, or fewer bytes than a block header are
// left (then has_header is false and id and declared_size are 0). data
// points at the bytes of the block that lie inside the field, data_size of
// them: all declared_size for a sound block, the rest of the field for a
// malformed one (for a short tail, the tail itself).
struct ExtraBlock {
    bool has_header;
    bool malformed;
    uint16_t id;
    uint16_t declared_size;
    const uint8_t *data;
    size_t data_size;
};

// Where a walk over a field stands.
struct ExtraWalk {
    const uint8_t *extra;
    size_t length;
    size_t at;
};

// Starts a walk over the length bytes at extra (which may be nullptr when
// length is 0).
void begin_extra_walk(ExtraWalk *walk, const uint8_t *extra, size_t length);

// Fills *block with the next block and returns true; false when the field
// is used up, and from then on. After a malformed block the walk is over.
// Reads nothing beyond the field.
bool next_extra_block(ExtraWalk *walk, ExtraBlock *block);

// A number read from a block, when its bytes were there.
struct BlockNumber {
    bool present;
    uint64_t value;
};

// A signed 32-bit Unix time read from a block, when its bytes were there.
struct BlockUnixTime {
    bool present;
    int32_t seconds;
};

// ZIP64 extended information (0x0001): the values the block holds for the
// header fields at their sentinels, in the block's order: uncompressed size,
// compressed size, local-header offset, disk. values[i] is meaningful when
// bit i of fields is set, the bits being the Zip64Field values of
// archive/entry.h (1 << i).
struct Zip64BlockValues {
    uint64_t values[4];
    unsigned fields;
    bool too_short;       // the block ended before a value the sentinels ask for
    size_t surplus_bytes; // bytes left behind the values taken
};

// Decodes a ZIP64 block of size bytes by the rule take_zip64_extra_values
// follows: a value is in the block only when its header field holds its
// sentinel, and the first that does not fit ends the decoding. Cannot fail.
void decode_zip64_block(const CentralEntryHeader *header, const uint8_t *data, size_t size,
                        Zip64BlockValues *out);

// OS/2 extended attributes (0x0009): uncompressed EA size (4), compression
// type (2), CRC (4), each when its bytes are there. Cannot fail.
struct Os2Attributes {
    BlockNumber ea_size;
    BlockNumber compression_type;
    BlockNumber crc;
};
void decode_os2_attributes(const uint8_t *data, size_t size, Os2Attributes *out);

// The size of the OS/2 extended attributes that the verbose report
// announces: the four bytes behind the header of an OS/2 block that opens
// the field, whatever size the block declares; 0 when the field does not
// open with one or is shorter than 8 bytes (or extra is nullptr). Reads
// nothing beyond length.
uint32_t os2_ea_size(const uint8_t *extra, size_t length);

// One attribute of an NTFS block (0x000a). holds_times marks the first
// attribute of tag 1 and size 24, the one that carries the three times.
struct NtfsAttribute {
    uint16_t tag;
    uint16_t declared_size;
    const uint8_t *data; // the attribute's bytes inside the block
    size_t data_size;    // declared_size, or fewer when the block is cut
    bool holds_times;
};

struct NtfsWalk {
    const uint8_t *data;
    size_t size;
    size_t at;
    bool times_seen;
};

// Starts a walk over the attributes of an NTFS block of size bytes: behind
// the 4 reserved bytes (none when the block is shorter than that).
void begin_ntfs_walk(NtfsWalk *walk, const uint8_t *data, size_t size);

// Fills *attribute with the next attribute whose tag and size are there and
// returns true; false when the block is used up. An attribute cut by the
// block's end is the last one. Reads nothing beyond the block.
bool next_ntfs_attribute(NtfsWalk *walk, NtfsAttribute *attribute);

// The times of an NTFS block in FILETIME units (100-ns intervals since
// 1601-01-01 UTC): modified, accessed, created, of which the first count
// are complete in the block (0 when no attribute holds times).
struct NtfsTimes {
    uint64_t filetimes[3];
    int count;
};
void decode_ntfs_times(const uint8_t *data, size_t size, NtfsTimes *out);

// Extended timestamp (0x5455): the flags byte, then a time for each of its
// bits 0 (modified), 1 (accessed), 2 (created) that is set, as far as the
// block holds them. Central headers often keep only the modification time
// whatever the flags say; the times missing are not present.
struct ExtendedTimestamp {
    BlockNumber flags;
    BlockUnixTime modified;
    BlockUnixTime accessed;
    BlockUnixTime created;
};
void decode_extended_timestamp(const uint8_t *data, size_t size, ExtendedTimestamp *out);

// Unix, original form (0x5855): access time (4), modification time (4),
// UID (2), GID (2), each when its bytes are there.
struct UnixOriginal {
    BlockUnixTime accessed;
    BlockUnixTime modified;
    BlockNumber uid;
    BlockNumber gid;
};
void decode_unix_original(const uint8_t *data, size_t size, UnixOriginal *out);

// Unix, new form (0x7855): UID (2), GID (2), each when its bytes are there
// (central headers usually hold none).
struct UnixNew {
    BlockNumber uid;
    BlockNumber gid;
};
void decode_unix_new(const uint8_t *data, size_t size, UnixNew *out);

// Unix UID/GID, newer form (0x7875): version (1), then the UID and the GID,
// each as a size byte and that many little-endian bytes. An ID is present
// when all its bytes are in the block and its value fits in 64 bits (bytes
// past the eighth all zero); an ID of size 0 is not present.
struct UnixIds {
    BlockNumber version;
    BlockNumber uid;
    BlockNumber gid;
};
void decode_unix_ids(const uint8_t *data, size_t size, UnixIds *out);

// Unicode path (0x7075) or comment (0x6375): version (1), the CRC-32 of the
// header's own name or comment (4), then the UTF-8 text. has_crc is false
// when the block ends before the CRC; then text_size is 0.
struct UnicodeField {
    BlockNumber version;
    bool has_crc;
    bool crc_matches; // the stored CRC is that of original (see below)
    const uint8_t *text;
    size_t text_size;
};
// original (length bytes) is the header's name or comment, as stored.
void decode_unicode_field(const uint8_t *data, size_t size, const uint8_t *original,
                          size_t original_length, UnicodeField *out);

// AES encryption (0x9901): vendor version (2), vendor ID (2 bytes, "AE";
// vendor is nullptr when they are not there), strength (1), the actual
// compression method (2).
struct AesInfo {
    BlockNumber vendor_version;
    const uint8_t *vendor;
    BlockNumber strength;
    BlockNumber method;
};
void decode_aes(const uint8_t *data, size_t size, AesInfo *out);

// The key length an AES strength code stands for: 128, 192 or 256 for 1, 2
// or 3; 0 for any other code.
unsigned aes_strength_bits(uint64_t strength);

// The key length of a well-formed AES block: every value there and a
// strength of 1, 2 or 3. 0 for any other block.
unsigned aes_key_bits(const AesInfo *aes);

// The key length of the first AES block of extra (length bytes) when it is
// well-formed; 0 when it is not, when there is none, or when a malformed
// block comes first. Reads nothing beyond length.
unsigned aes_key_bits_of_field(const uint8_t *extra, size_t length);
