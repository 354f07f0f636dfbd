// archive/zip64_extra.h: a member's ZIP64 extended-information block (ID
// 0x0001 in its extra field), which holds the values its central header
// could not: each field of the header that holds its sentinel has its
// value there, in a fixed order.
#pragma once
#include <cstddef>
#include <cstdint>

#include "archive/entry.h"
#include "archive/extra_blocks.h"
#include "archive/layout.h"

// Whether the header holds a sentinel that a ZIP64 block may resolve.
// Inline: the walk asks it of every member.
inline bool has_zip64_sentinel(const CentralEntryHeader *header)
{
    return (uint32_t)header->unpacked_size == SENTINEL_32 ||
           (uint32_t)header->packed_size == SENTINEL_32 ||
           (uint32_t)header->local_offset == SENTINEL_32 || header->first_disk == SENTINEL_16;
}

enum Zip64ExtraOutcome {
    ZIP64_EXTRA_ABSENT,    // no sentinel, or no well-formed ZIP64 block
    ZIP64_EXTRA_TAKEN,     // every value the sentinels ask for was there
    ZIP64_EXTRA_TOO_SHORT, // the block ended before a value it should hold
};

// Takes from the first well-formed ZIP64 block of extra (length bytes) the
// values whose header fields hold their sentinels, in block order, into
// entry's values in effect, and notes them in entry->zip64_fields. A block
// whose declared size runs past the field, and every block behind it, is
// not looked at. Reads nothing beyond length.
Zip64ExtraOutcome take_zip64_values_from_blocks(CentralEntry *entry, const uint8_t *extra,
                                                size_t length);

// The next 8-byte value of a ZIP64 block, when its room holds one.
inline bool take_block_value(const uint8_t **at, size_t *room, uint64_t *value)
{
    if (*room < 8)
        return false;
    *value = get_u64_le(*at);
    *at += 8;
    *room -= 8;
    return true;
}

// The values of a ZIP64 block that stands first in the field and holds
// every value the sentinels ask for: the shape of nearly every ZIP64
// member, taken inline. False for any other field, and for a member
// without a sentinel; what it took, the rule of the blocks takes again.
inline bool take_from_leading_zip64_block(CentralEntry *entry, const uint8_t *extra, size_t length)
{
    if (length < EXTRA_BLOCK_HEADER_SIZE || get_u16_le(extra) != EXTRA_ZIP64)
        return false;
    size_t room = get_u16_le(extra + 2);
    if (room > length - EXTRA_BLOCK_HEADER_SIZE)
        return false;
    const CentralEntryHeader *header = &entry->header;
    const uint8_t *at = extra + EXTRA_BLOCK_HEADER_SIZE;
    unsigned fields = 0;
    if ((uint32_t)header->unpacked_size == SENTINEL_32) {
        if (!take_block_value(&at, &room, &entry->unpacked_size))
            return false;
        fields |= ZIP64_UNCOMPRESSED_SIZE;
    }
    if ((uint32_t)header->packed_size == SENTINEL_32) {
        if (!take_block_value(&at, &room, &entry->packed_size))
            return false;
        fields |= ZIP64_COMPRESSED_SIZE;
    }
    if ((uint32_t)header->local_offset == SENTINEL_32) {
        if (!take_block_value(&at, &room, &entry->local_offset))
            return false;
        fields |= ZIP64_LOCAL_OFFSET;
    }
    if (header->first_disk == SENTINEL_16) {
        if (room < 4)
            return false;
        entry->first_disk = get_u32_le(at);
        fields |= ZIP64_DISK_NUMBER;
    }
    entry->zip64_fields |= fields;
    return fields != 0;
}

inline Zip64ExtraOutcome take_zip64_extra_values(CentralEntry *entry, const uint8_t *extra,
                                                 size_t length)
{
    if (extra != nullptr && take_from_leading_zip64_block(entry, extra, length))
        return ZIP64_EXTRA_TAKEN;
    return take_zip64_values_from_blocks(entry, extra, length);
}
