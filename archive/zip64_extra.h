// archive/zip64_extra.h: a member's ZIP64 extended-information block (ID
// 0x0001 in its extra field), which holds the values its central header
// could not: each field of the header that holds its sentinel has its
// value there, in a fixed order.
#pragma once
#include <cstddef>
#include <cstdint>

#include "archive/entry.h"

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
Zip64ExtraOutcome take_zip64_extra_values(CentralEntry *entry, const uint8_t *extra, size_t length);
