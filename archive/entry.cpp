// archive/entry.cpp: the values in effect of one member.
#include "archive/entry.h"

#include "archive/format_codes.h"

void take_recorded_values(CentralEntry *entry)
{
    const CentralEntryHeader *header = &entry->header;
    entry->unpacked_size = (uint32_t)header->unpacked_size;
    entry->packed_size = (uint32_t)header->packed_size;
    entry->local_offset = (uint32_t)header->local_offset;
    entry->first_disk = header->first_disk;
}

uint32_t compressed_data_size(const CentralEntry *entry)
{
    uint32_t packed = (uint32_t)entry->packed_size;
    if (entry->header.flags & FLAG_ENCRYPTED)
        packed -= ENCRYPTION_HEADER_SIZE;
    return packed;
}
