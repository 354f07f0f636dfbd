// archive/local_header.h: a member's local header, the record in front of
// its data that an extractor reading the file from the start goes by, and
// the data descriptor that follows the data when flag bit 3 is set.
#pragma once
#include <cstddef>
#include <cstdint>

#include "archive/forward_window.h"

enum {
    LOCAL_HEADER_SIZE = 30, // signature included
    LOCAL_NAME_CAPACITY = 65536,
};

struct LocalHeaderRecord {
    int64_t offset; // file position of the signature
    uint16_t needed;
    uint16_t flags;
    uint16_t method;
    uint16_t dos_time;
    uint16_t dos_date;
    uint32_t crc;
    uint64_t packed_size; // from the ZIP64 block where the fields hold sentinels
    uint64_t unpacked_size;
    bool zip64_block; // the extra field holds a ZIP64 block
    uint16_t name_length;
    uint16_t extra_length;
    bool extra_malformed; // a block of the extra field runs past its end
    int64_t data_offset;  // file position of the data
    // The name as stored, name_present bytes of it (fewer than name_length
    // when the end of the file cuts it).
    uint8_t name[LOCAL_NAME_CAPACITY];
    size_t name_present;
};

// Reads the local header at the file position into *header. Returns false
// when the file holds no local header signature there (or not the 30 bytes
// of its fixed part); a name or extra field cut by the end of the file is
// taken as far as it goes.
bool read_local_header(ForwardWindow *window, int64_t position, LocalHeaderRecord *header);

// A data descriptor: signed (its own signature first) or not, its sizes 4
// or 8 bytes wide.
struct DataDescriptor {
    bool is_signed;
    int width;
    uint32_t crc;
    uint64_t packed_size;
    uint64_t unpacked_size;
    int length; // 12, 16, 20 or 24 bytes
};

// The expected values a descriptor is read against.
struct DescriptorValues {
    uint32_t crc;
    uint64_t packed_size;
    uint64_t unpacked_size;
};

// Reads the descriptor at the file position (right behind the data). Of
// the readings the bytes allow (signed where its signature stands, then
// unsigned; 8-byte sizes first when wide_first, else 4-byte), the first
// whose values equal expected wins; with none equal, the first that a
// record signature or the end of the file follows, else the first.
// Returns false when not even an unsigned descriptor's 12 bytes are there.
bool read_data_descriptor(ForwardWindow *window, int64_t position, bool wide_first,
                          const DescriptorValues *expected, DataDescriptor *descriptor);
