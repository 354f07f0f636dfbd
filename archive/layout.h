// archive/layout.h: the two ZIP records this program reads, their signatures
// and the little-endian decoders.
#pragma once
#include <cstddef>
#include <cstdint>

struct ArchiveInput;

// Little-endian fields as fixed-width loads: the copy becomes one move, where
// assembling bytes took a shift and an or for each; any alignment will do.
inline uint16_t get_u16_le(const uint8_t *p)
{
    uint16_t value;
    __builtin_memcpy(&value, p, sizeof value);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    value = __builtin_bswap16(value);
#endif
    return value;
}

inline uint32_t get_u32_le(const uint8_t *p)
{
    uint32_t value;
    __builtin_memcpy(&value, p, sizeof value);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    value = __builtin_bswap32(value);
#endif
    return value;
}

inline uint64_t get_u64_le(const uint8_t *p)
{
    uint64_t value;
    __builtin_memcpy(&value, p, sizeof value);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    value = __builtin_bswap64(value);
#endif
    return value;
}

enum {
    SIGNATURE_SIZE = 4,
    END_RECORD_SIZE = 22,
    ENTRY_HEADER_SIZE = 46, // signature included
    ZIP64_RECORD_SIZE = 56, // the fixed part, signature included
    ZIP64_LOCATOR_SIZE = 20,
    // The part of a ZIP64 record that its size field does not count.
    ZIP64_RECORD_LEAD = 12,
};

// A classic field too narrow for its value holds all ones; the value is
// then in the ZIP64 structures, where there are any.
enum : uint32_t {
    SENTINEL_16 = 0xFFFF,
    SENTINEL_32 = 0xFFFFFFFF,
};

// Joined at start-up from the letter P and the three bytes kept apart from
// it, so that no signature stands whole in the program file.
extern uint8_t end_signature[SIGNATURE_SIZE];
extern uint8_t central_signature[SIGNATURE_SIZE];
extern uint8_t zip64_end_signature[SIGNATURE_SIZE];
extern uint8_t zip64_locator_signature[SIGNATURE_SIZE];
extern uint8_t local_signature[SIGNATURE_SIZE];
extern uint8_t descriptor_signature[SIGNATURE_SIZE]; // before a data descriptor
void assemble_signatures(void);

// The end record's own fields, as stored.
struct ClassicEndFields {
    uint16_t this_disk;
    uint16_t directory_disk;
    uint16_t entries_here;
    uint16_t entries_total;
    uint32_t directory_size;
    uint32_t directory_offset;
};

// The ZIP64 end record and the locator that names it.
struct Zip64End {
    bool locator_found;   // the locator signature stands right before the end record
    bool record_found;    // and a ZIP64 end record was found where it leads
    uint32_t record_disk; // the locator's fields
    uint64_t locator_offset;
    uint32_t total_disks;
    int64_t record_offset; // file position of the record found
    uint64_t record_size;  // its size field: the record is 12 bytes longer
    uint8_t made_by[2];
    uint8_t needed[2];
};

// The end of the central directory: the values in effect (the end
// record's, or the ZIP64 end record's where one was found) and where the
// records stand.
struct EndCentralRecord {
    uint32_t this_disk;
    uint32_t directory_disk;
    uint64_t entries_here;
    uint64_t entries_total;
    int64_t directory_size;
    int64_t directory_offset;
    uint16_t comment_length;
    // The record that the displacement checks hold against the directory
    // (the ZIP64 end record where one was found): where it should be,
    // directory_offset + directory_size, and where it is.
    int64_t expected_offset;
    int64_t found_offset;
    int64_t end_record_offset; // where the search found the end record
    ClassicEndFields recorded;
    Zip64End zip64;
};

// Decodes bytes 4 to 21 of an end record (signature first) into the stored
// fields and the values in effect, and sets expected_offset. Cannot fail.
void decode_end_record(const uint8_t *raw, EndCentralRecord *end);

// Reads the 22-byte end record at the reader's position and decodes it.
// Returns RESULT_OK, also when the end of the file cut it short (the
// missing bytes decode as zero); RESULT_READ_FAILED when none could be
// read. The reader stays behind the record.
int read_end_record(ArchiveInput *in, EndCentralRecord *end);

struct CentralEntryHeader {
    uint8_t made_by[2]; // version times ten, host system
    uint8_t needed[2];
    uint16_t flags;
    uint16_t method;
    uint16_t dos_time;
    uint16_t dos_date;
    int32_t crc;
    int32_t packed_size;
    int32_t unpacked_size;
    uint16_t name_length;
    uint16_t extra_length;
    uint16_t comment_length;
    uint16_t first_disk;
    uint16_t internal_attributes;
    int32_t external_attributes;
    int32_t local_offset;
};

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// The header's fields up to the external attributes lie in the struct as in
// the record, so on a little-endian host one copy decodes them.
static_assert(offsetof(CentralEntryHeader, made_by) == 0 &&
                  offsetof(CentralEntryHeader, crc) == 12 &&
                  offsetof(CentralEntryHeader, internal_attributes) == 32 &&
                  sizeof(CentralEntryHeader) == 44,
              "the header struct follows the record's layout");
enum { HEADER_COPIED = 34 }; // bytes 4 to 37 of the record
#endif

// Decodes a central header lying whole in memory (record: its signature
// first) as read_entry_header decodes the bytes it reads: the walk's way
// when the header lies in the block held, with no copy. Inline: the walk
// decodes every member's.
inline void decode_central_header(const uint8_t *record, CentralEntryHeader *header)
{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    __builtin_memcpy(header, record + SIGNATURE_SIZE, HEADER_COPIED);
    header->external_attributes = (int32_t)get_u32_le(record + 38);
    header->local_offset = (int32_t)get_u32_le(record + 42);
#else
    header->made_by[0] = record[4];
    header->made_by[1] = record[5];
    header->needed[0] = record[6];
    header->needed[1] = record[7];
    header->flags = get_u16_le(record + 8);
    header->method = get_u16_le(record + 10);
    header->dos_time = get_u16_le(record + 12);
    header->dos_date = get_u16_le(record + 14);
    header->crc = (int32_t)get_u32_le(record + 16);
    header->packed_size = (int32_t)get_u32_le(record + 20);
    header->unpacked_size = (int32_t)get_u32_le(record + 24);
    header->name_length = get_u16_le(record + 28);
    header->extra_length = get_u16_le(record + 30);
    header->comment_length = get_u16_le(record + 32);
    header->first_disk = get_u16_le(record + 34);
    header->internal_attributes = get_u16_le(record + 36);
    header->external_attributes = (int32_t)get_u32_le(record + 38);
    header->local_offset = (int32_t)get_u32_le(record + 42);
#endif
}

// Reads the 42 bytes behind a central header's signature and decodes them.
// Returns RESULT_OK, also when the end of the file cut them short (the
// missing bytes decode as zero); RESULT_READ_FAILED when none could be read.
int read_entry_header(ArchiveInput *in, CentralEntryHeader *header);
