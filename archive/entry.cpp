// archive/entry.cpp: the values in effect of one member.
#include "archive/entry.h"

#include "archive/field_reader.h"
#include "archive/format_codes.h"

void take_recorded_values(CentralEntry *entry)
{
    const CentralEntryHeader *header = &entry->header;
    entry->unpacked_size = (uint32_t)header->unpacked_size;
    entry->packed_size = (uint32_t)header->packed_size;
    entry->local_offset = (uint32_t)header->local_offset;
    entry->first_disk = header->first_disk;
    entry->zip64_fields = 0;
    entry->extra_read = false;
}

void set_zip64_value(CentralEntry *entry, unsigned field, uint64_t value)
{
    switch (field) {
    case ZIP64_UNCOMPRESSED_SIZE:
        entry->unpacked_size = value;
        break;
    case ZIP64_COMPRESSED_SIZE:
        entry->packed_size = value;
        break;
    case ZIP64_LOCAL_OFFSET:
        entry->local_offset = value;
        break;
    case ZIP64_DISK_NUMBER:
        entry->first_disk = (uint32_t)value;
        break;
    default:
        return;
    }
    entry->zip64_fields |= field;
}

ExactCount compressed_data_size(const CentralEntry *entry)
{
    ExactCount packed = entry->packed_size;
    if (entry->header.flags & FLAG_ENCRYPTED)
        packed -= ENCRYPTION_HEADER_SIZE;
    return packed;
}

int skip_rest_of_entry(ArchiveInput *in, const CentralEntry *entry)
{
    uint16_t extra_length = entry->extra_read ? 0 : entry->header.extra_length;
    return skip_extra_and_comment(in, extra_length, entry->header.comment_length);
}
