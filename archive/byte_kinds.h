// archive/byte_kinds.h: one OR over a property of every byte of a short
// text (a name, a comment), the scan behind the hazard and escaping checks
// that every member pays for.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

// Sixteen bytes at once: GCC's and Clang's vectors, SSE2 on x86-64, with
// plain code the compiler writes elsewhere. A comparison gives 0xFF in each
// lane where it holds.
typedef uint8_t ByteVector __attribute__((vector_size(16)));

// Where a 32-bit x86 build has no SSE, GCC notes that a vector passed or
// returned by value is passed differently than with SSE. These vectors
// never leave the program's own inline and internal functions, all built
// with the same flags, so the note does not apply.
#if defined(__GNUC__) && !defined(__clang__) && defined(__i386__) && !defined(__SSE__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

inline ByteVector load_byte_vector(const uint8_t *at)
{
    ByteVector bytes;
    memcpy(&bytes, at, sizeof bytes);
    return bytes;
}

// 0xFF in the lanes of a byte below 0x20 or from 0x7F on: shifted by 0x60,
// the printable bytes 0x20 to 0x7E are the signed bytes below -33, one
// signed comparison where an unsigned range takes several.
typedef int8_t SignedByteVector __attribute__((vector_size(16)));
inline ByteVector outside_printable_ascii(ByteVector bytes)
{
    return (ByteVector)((SignedByteVector)(bytes + 0x60) > -34);
}

// The OR of kind(bytes, neighbours) over every 16-byte block of [bytes,
// bytes + length), where kind returns each lane's kind bits for the block's
// bytes and their neighbours one position on, before them in every block
// but the first, behind them in the first, so that every pair of
// neighbouring bytes meets once: a kind of pair (two dots) must not mind
// which comes first. Blocks a step, where a position a step took a test
// and a branch a byte. The last block overlaps the one before it; a text of
// one block or less is copied out first, behind a zero.
template <typename Kind>
inline uint8_t or_of_vector_kinds(const uint8_t *bytes, size_t length, Kind kind)
{
    enum { BLOCK = 16 };
    ByteVector lanes;
    if (length <= BLOCK) {
        uint8_t padded[BLOCK + 1] = {};
        if (length != 0) // an empty text may have no bytes at all
            memcpy(padded + 1, bytes, length);
        const ByteVector index = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
        ByteVector inside = (ByteVector)(index < (uint8_t)length);
        lanes = kind(load_byte_vector(padded + 1), load_byte_vector(padded)) & inside;
    } else {
        lanes = kind(load_byte_vector(bytes), load_byte_vector(bytes + 1));
        for (size_t start = BLOCK; start < length; start += BLOCK) {
            if (start > length - BLOCK)
                start = length - BLOCK;
            lanes |= kind(load_byte_vector(bytes + start), load_byte_vector(bytes + start - 1));
        }
    }
    uint64_t words[2];
    memcpy(words, &lanes, sizeof words);
    uint64_t all = words[0] | words[1];
    all |= all >> 32;
    all |= all >> 16;
    all |= all >> 8;
    return (uint8_t)all;
}
