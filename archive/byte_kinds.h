// archive/byte_kinds.h: one OR over a property of every byte of a short
// text (a name, a comment), the scan behind the hazard and escaping checks
// that every member pays for.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

// The OR of kind(at) over every position at of [bytes, bytes + length);
// kind reads the byte at `at` and may read the one before it when
// at > first, which the caller provides. Blocks of 16 positions, whose count
// the compiler knows and turns into a few vector instructions; the last
// block overlaps the one before it, so that no byte-by-byte tail follows
// (an OR does not mind seeing a position twice).
template <typename Kind>
inline uint8_t or_of_byte_kinds(const uint8_t *bytes, size_t length, Kind kind)
{
    enum { BLOCK = 16 };
    uint8_t lanes[BLOCK] = {};
    if (length < BLOCK) {
        for (size_t i = 0; i < length; ++i)
            lanes[0] |= kind(bytes + i);
        return lanes[0];
    }
    for (size_t start = 0;; start += BLOCK) {
        if (start > length - BLOCK)
            start = length - BLOCK;
        for (size_t i = 0; i < BLOCK; ++i)
            lanes[i] |= kind(bytes + start + i);
        if (start == length - BLOCK)
            break;
    }
    // The lanes folded: two words, then each word's halves onto each other.
    uint64_t words[2];
    memcpy(words, lanes, sizeof words);
    uint64_t all = words[0] | words[1];
    all |= all >> 32;
    all |= all >> 16;
    all |= all >> 8;
    return (uint8_t)all;
}
