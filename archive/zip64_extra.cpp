// archive/zip64_extra.cpp: the blocks are walked from the field's start;
// surplus bytes at a block's end and any later ZIP64 block are ignored.
#include "archive/zip64_extra.h"

#include "archive/extra_blocks.h"
#include "archive/layout.h"

bool has_zip64_sentinel(const CentralEntryHeader *header)
{
    return (uint32_t)header->unpacked_size == SENTINEL_32 ||
           (uint32_t)header->packed_size == SENTINEL_32 ||
           (uint32_t)header->local_offset == SENTINEL_32 || header->first_disk == SENTINEL_16;
}

// The first well-formed ZIP64 block, its data and size; false when a
// malformed block, or the end of the field, comes first. The walk of
// next_extra_block, flat: most members that need it have the block first.
static bool find_zip64_block(const uint8_t *extra, size_t length, const uint8_t **data,
                             size_t *size)
{
    size_t at = 0;
    while (length - at >= EXTRA_BLOCK_HEADER_SIZE) {
        size_t declared = get_u16_le(extra + at + 2);
        if (declared > length - at - EXTRA_BLOCK_HEADER_SIZE)
            return false;
        if (get_u16_le(extra + at) == EXTRA_ZIP64) {
            *data = extra + at + EXTRA_BLOCK_HEADER_SIZE;
            *size = declared;
            return true;
        }
        at += EXTRA_BLOCK_HEADER_SIZE + declared;
    }
    return false;
}

Zip64ExtraOutcome take_zip64_extra_values(CentralEntry *entry, const uint8_t *extra, size_t length)
{
    if (extra == nullptr || !has_zip64_sentinel(&entry->header))
        return ZIP64_EXTRA_ABSENT;
    const uint8_t *data;
    size_t size;
    if (!find_zip64_block(extra, length, &data, &size))
        return ZIP64_EXTRA_ABSENT;
    Zip64BlockValues decoded;
    decode_zip64_block(&entry->header, data, size, &decoded);
    if (decoded.fields & ZIP64_UNCOMPRESSED_SIZE)
        entry->unpacked_size = decoded.values[0];
    if (decoded.fields & ZIP64_COMPRESSED_SIZE)
        entry->packed_size = decoded.values[1];
    if (decoded.fields & ZIP64_LOCAL_OFFSET)
        entry->local_offset = decoded.values[2];
    if (decoded.fields & ZIP64_DISK_NUMBER)
        entry->first_disk = (uint32_t)decoded.values[3];
    entry->zip64_fields |= decoded.fields;
    return decoded.too_short ? ZIP64_EXTRA_TOO_SHORT : ZIP64_EXTRA_TAKEN;
}
