// archive/offsets.h: the arithmetic of archive offsets, and how they are
// printed, in the width the archive's size calls for.
#pragma once
#include <cstdint>

// Archives below 2 GiB keep the 32-bit offsets of the format, wrapping like
// two's complement, so a damaged record shows the same figures as it would
// on any 32-bit reader. From 2 GiB on a 32-bit position cannot reach the
// data, so offsets are exact 64-bit values and the record's fields unsigned.
extern bool wide_offsets;
void choose_offset_width(int64_t archive_size);

inline int64_t archive_offset(int64_t value)
{
    if (wide_offsets)
        return value;
    return (int32_t)(uint32_t)(uint64_t)value;
}
inline int64_t add_offsets(int64_t a, int64_t b)
{
    return archive_offset((int64_t)((uint64_t)a + (uint64_t)b));
}
inline int64_t sub_offsets(int64_t a, int64_t b)
{
    return archive_offset((int64_t)((uint64_t)a - (uint64_t)b));
}
// A stored 32-bit size or offset: signed on small archives, unsigned on wide.
inline int64_t offset_field(uint32_t raw)
{
    return wide_offsets ? (int64_t)raw : (int64_t)(int32_t)raw;
}

// Printing: PRId64 of the offset gives the signed figure; the unsigned and
// hexadecimal forms (PRIu64, PRIX64) of offset_digits show the 32-bit
// pattern of a small archive's offset (-1 as FFFFFFFF) and the whole value
// of a wide one.
inline uint32_t as_uint32(int32_t value)
{
    return (uint32_t)value;
}
inline uint64_t offset_digits(int64_t value)
{
    return wide_offsets ? (uint64_t)value : (uint64_t)(uint32_t)(uint64_t)value;
}
