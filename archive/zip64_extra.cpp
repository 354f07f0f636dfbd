// archive/zip64_extra.cpp: the blocks are walked from the field's start;
// surplus bytes at a block's end and any later ZIP64 block are ignored.
#include "archive/zip64_extra.h"

#include "archive/layout.h"

enum {
    BLOCK_HEADER_SIZE = 4, // ID and data size, two bytes each
    ZIP64_BLOCK_ID = 0x0001,
};

bool has_zip64_sentinel(const CentralEntryHeader *header)
{
    return (uint32_t)header->unpacked_size == SENTINEL_32 ||
           (uint32_t)header->packed_size == SENTINEL_32 ||
           (uint32_t)header->local_offset == SENTINEL_32 || header->first_disk == SENTINEL_16;
}

// The data of the first well-formed ZIP64 block, or nullptr.
static const uint8_t *find_zip64_block(const uint8_t *extra, size_t length, size_t *data_size)
{
    size_t at = 0;
    while (length - at >= BLOCK_HEADER_SIZE) {
        uint16_t id = get_u16_le(extra + at);
        size_t size = get_u16_le(extra + at + 2);
        if (size > length - at - BLOCK_HEADER_SIZE)
            return nullptr;
        if (id == ZIP64_BLOCK_ID) {
            *data_size = size;
            return extra + at + BLOCK_HEADER_SIZE;
        }
        at += BLOCK_HEADER_SIZE + size;
    }
    return nullptr;
}

struct BlockReader {
    const uint8_t *data;
    size_t size;
    size_t at;
};

// The next value of width bytes, when the block still holds it.
static bool take_value(BlockReader *block, size_t width, uint64_t *value)
{
    if (block->size - block->at < width)
        return false;
    *value = width == 8 ? get_u64_le(block->data + block->at) : get_u32_le(block->data + block->at);
    block->at += width;
    return true;
}

Zip64ExtraOutcome take_zip64_extra_values(CentralEntry *entry, const uint8_t *extra, size_t length)
{
    const CentralEntryHeader *header = &entry->header;
    if (extra == nullptr || !has_zip64_sentinel(header))
        return ZIP64_EXTRA_ABSENT;
    BlockReader block = {nullptr, 0, 0};
    block.data = find_zip64_block(extra, length, &block.size);
    if (block.data == nullptr)
        return ZIP64_EXTRA_ABSENT;
    struct Wanted {
        size_t width;
        unsigned field;
        bool sentinel;
    };
    const Wanted wanted[] = {
        {8, ZIP64_UNCOMPRESSED_SIZE, (uint32_t)header->unpacked_size == SENTINEL_32},
        {8, ZIP64_COMPRESSED_SIZE, (uint32_t)header->packed_size == SENTINEL_32},
        {8, ZIP64_LOCAL_OFFSET, (uint32_t)header->local_offset == SENTINEL_32},
        {4, ZIP64_DISK_NUMBER, header->first_disk == SENTINEL_16},
    };
    for (const Wanted &w : wanted) {
        if (!w.sentinel)
            continue;
        uint64_t value;
        if (!take_value(&block, w.width, &value))
            return ZIP64_EXTRA_TOO_SHORT;
        set_zip64_value(entry, w.field, value);
    }
    return ZIP64_EXTRA_TAKEN;
}
