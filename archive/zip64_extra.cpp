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

// The first well-formed ZIP64 block; false when a malformed block, or the
// end of the field, comes first.
static bool find_zip64_block(const uint8_t *extra, size_t length, ExtraBlock *block)
{
    ExtraWalk walk;
    begin_extra_walk(&walk, extra, length);
    while (next_extra_block(&walk, block)) {
        if (block->malformed)
            return false;
        if (block->id == EXTRA_ZIP64)
            return true;
    }
    return false;
}

Zip64ExtraOutcome take_zip64_extra_values(CentralEntry *entry, const uint8_t *extra, size_t length)
{
    if (extra == nullptr || !has_zip64_sentinel(&entry->header))
        return ZIP64_EXTRA_ABSENT;
    ExtraBlock block;
    if (!find_zip64_block(extra, length, &block))
        return ZIP64_EXTRA_ABSENT;
    Zip64BlockValues decoded;
    decode_zip64_block(&entry->header, block.data, block.data_size, &decoded);
    // The values come in the order of the Zip64Field bits.
    for (unsigned i = 0; i < 4; ++i) {
        if (decoded.fields & (1U << i))
            set_zip64_value(entry, 1U << i, decoded.values[i]);
    }
    return decoded.too_short ? ZIP64_EXTRA_TOO_SHORT : ZIP64_EXTRA_TAKEN;
}
