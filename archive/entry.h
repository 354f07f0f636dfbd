// archive/entry.h: one member as the printers receive it: its central
// header as recorded, its name, and the values in effect, which are the
// header's own unless a wider source supplies them.
#pragma once
#include <cstdint>

#include "archive/layout.h"

struct CentralEntry {
    CentralEntryHeader header; // the 46 bytes as recorded
    const char *name;          // the name as read, terminated
    // The values in effect, unsigned and exact.
    uint64_t unpacked_size;
    uint64_t packed_size;
    uint64_t local_offset;
    uint32_t first_disk;
};

// Sets the values in effect from the header as recorded.
void take_recorded_values(CentralEntry *entry);

// The size of the member's compressed data: its compressed size, less the
// encryption header of an encrypted member, in 32 bits as the totals and
// the medium listing count it.
uint32_t compressed_data_size(const CentralEntry *entry);
