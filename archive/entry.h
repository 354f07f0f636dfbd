// archive/entry.h: one member as the printers receive it: its central
// header as recorded, its name, and the values in effect, which are the
// header's own unless its ZIP64 extra field supplies them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "archive/exact_count.h"
#include "archive/layout.h"
#include "archive/reader.h"

// The values a ZIP64 extra field can supply, in the order it holds them.
enum Zip64Field : unsigned {
    ZIP64_UNCOMPRESSED_SIZE = 1,
    ZIP64_COMPRESSED_SIZE = 2,
    ZIP64_LOCAL_OFFSET = 4,
    ZIP64_DISK_NUMBER = 8,
};

struct CentralEntry {
    CentralEntryHeader header; // the 46 bytes as recorded
    const char *name;          // the name as read, terminated
    size_t name_size;          // the bytes of the name read (it may hold a zero byte)
    // The values in effect, unsigned and exact.
    uint64_t unpacked_size;
    uint64_t packed_size;
    uint64_t local_offset;
    uint32_t first_disk;
    unsigned zip64_fields; // the Zip64Field values taken from the extra field
    bool extra_read;       // the extra field was read ahead (see field_reader.h)
};

// Sets the values in effect from the header as recorded; nothing taken
// from the extra field, which is not read yet.
void take_recorded_values(CentralEntry *entry);

// Sets one value in effect from the ZIP64 extra field and notes it.
void set_zip64_value(CentralEntry *entry, unsigned field, uint64_t value);

// The size of the member's compressed data: its compressed size, less the
// encryption header of an encrypted member. Negative when a damaged
// encrypted member records fewer bytes than its header takes.
ExactCount compressed_data_size(const CentralEntry *entry);

// Steps the reader over what is left of the member's fields: its extra
// field (unless it was read ahead) and its comment. Returns RESULT_OK or
// RESULT_READ_FAILED.
int skip_rest_of_entry(ArchiveInput *in, const CentralEntry *entry);
