// archive/zip64_extra.cpp: the blocks are walked from the field's start;
// surplus bytes at a block's end and any later ZIP64 block are ignored.
#include "archive/zip64_extra.h"

#include "archive/extra_blocks.h"
#include "archive/layout.h"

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

// The block's values read in turn, each from where the last ended.
struct Zip64Values {
    const uint8_t *data;
    size_t size;
    size_t at;
    unsigned fields;
};

// Takes the next value, of width bytes, into *value when the header field
// holds its sentinel (wanted). False when the block ends before the value,
// which ends the block as decode_zip64_block ends it.
static bool take_if_wanted(Zip64Values *values, bool wanted, size_t width, unsigned field,
                           uint64_t *value)
{
    if (!wanted)
        return true;
    if (values->size - values->at < width)
        return false;
    const uint8_t *at = values->data + values->at;
    *value = width == 8 ? get_u64_le(at) : get_u32_le(at);
    values->at += width;
    values->fields |= field;
    return true;
}

// The rule of decode_zip64_block, written into the entry directly.
Zip64ExtraOutcome take_zip64_values_from_blocks(CentralEntry *entry, const uint8_t *extra,
                                                size_t length)
{
    const CentralEntryHeader *header = &entry->header;
    if (extra == nullptr || !has_zip64_sentinel(header))
        return ZIP64_EXTRA_ABSENT;
    Zip64Values values = {nullptr, 0, 0, 0};
    if (!find_zip64_block(extra, length, &values.data, &values.size))
        return ZIP64_EXTRA_ABSENT;
    uint64_t disk = 0;
    bool whole =
        take_if_wanted(&values, (uint32_t)header->unpacked_size == SENTINEL_32, 8,
                       ZIP64_UNCOMPRESSED_SIZE, &entry->unpacked_size) &&
        take_if_wanted(&values, (uint32_t)header->packed_size == SENTINEL_32, 8,
                       ZIP64_COMPRESSED_SIZE, &entry->packed_size) &&
        take_if_wanted(&values, (uint32_t)header->local_offset == SENTINEL_32, 8,
                       ZIP64_LOCAL_OFFSET, &entry->local_offset) &&
        take_if_wanted(&values, header->first_disk == SENTINEL_16, 4, ZIP64_DISK_NUMBER, &disk);
    if (values.fields & ZIP64_DISK_NUMBER)
        entry->first_disk = (uint32_t)disk;
    entry->zip64_fields |= values.fields;
    return whole ? ZIP64_EXTRA_TAKEN : ZIP64_EXTRA_TOO_SHORT;
}
