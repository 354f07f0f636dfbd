// report/name_text.h: member names run to 65,535 bytes, far more than the
// room a line is built in; a short name is built in place with its line,
// a long one is written on its own between the line's two parts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "archive/entry.h"
#include "archive/field_reader.h"
#include "platform/output.h"

enum { NAME_IN_PLACE_LIMIT = 1024 }; // names up to this long are built in place

// Appends name at `at`, within a reservation that has room for
// NAME_IN_PLACE_LIMIT bytes here. A longer name commits what was built,
// writes the name, and opens a new reservation of rest bytes for what
// follows. Returns where the line goes on.
char *put_long_name(char *at, const char *name, size_t length, size_t rest);

// Sixteen bytes as one vector of the compiler's (SSE2 on x86-64). Only
// ever a local: a vector passed or returned would change the ABI of a
// 32-bit build without SSE.
typedef uint8_t NameBytes __attribute__((vector_size(16)));

// Copies length bytes, 16 to 64 of them, as two or four overlapping
// vectors; true when one of the bytes is zero. Most names are this long,
// and a copy of a fixed width takes no call.
inline bool copy_name_bytes(void *to, const void *from, size_t length)
{
    auto *out = (uint8_t *)to;
    const auto *in = (const uint8_t *)from;
    NameBytes first, last;
    __builtin_memcpy(&first, in, 16);
    __builtin_memcpy(&last, in + length - 16, 16);
    NameBytes least = first < last ? first : last;
    if (length > 32) {
        NameBytes second, before_last;
        __builtin_memcpy(&second, in + 16, 16);
        __builtin_memcpy(&before_last, in + length - 32, 16);
        __builtin_memcpy(out + 16, &second, 16);
        __builtin_memcpy(out + length - 32, &before_last, 16);
        NameBytes lesser = second < before_last ? second : before_last;
        least = least < lesser ? least : lesser;
    }
    __builtin_memcpy(out, &first, 16);
    __builtin_memcpy(out + length - 16, &last, 16);
    auto zeros = least == 0;
#ifdef __SSE2__
    return _mm_movemask_epi8((__m128i)zeros) != 0;
#else
    uint64_t halves[2];
    __builtin_memcpy(halves, &zeros, sizeof halves);
    return (halves[0] | halves[1]) != 0;
#endif
}

// A name of size bytes, 16 to 64, copied inline by its size and looked at
// for a zero byte in the same pass: only a name that holds one is
// measured, as it ends there.
inline char *put_sized_name(char *at, const char *name, size_t size)
{
    if (copy_name_bytes(at, name, size))
        return at + strlen(name);
    return at + size;
}

inline char *put_name(char *at, const char *name, size_t rest)
{
    // Inline: a listing puts a name, nearly always a short one, on every
    // line. The member's name as read has its size at hand: no measure.
    if (name == entry_name && entry_name_length >= 16 && entry_name_length <= 64)
        return put_sized_name(at, name, entry_name_length);
    size_t length = strlen(name);
    if (length <= NAME_IN_PLACE_LIMIT) {
        memcpy(at, name, length);
        return at + length;
    }
    return put_long_name(at, name, length, rest);
}

// The name as it may be shown on standard output (see displayed_name),
// kept in a buffer of this file's.
const char *name_for_output(const char *name);

// The member's name as shown on standard output: its text on a terminal
// that shows UTF-8 (see archive/member_text.h), else its bytes, filtered
// on a terminal.
inline const char *entry_name_for_output(const CentralEntry *entry)
{
    const char *name = out_shows_utf8 ? entry->text : entry->name;
    // Files and pipes get every byte: no call to filter the name.
    return out_is_terminal ? name_for_output(name) : name;
}

// put_name of the member's name for output (entry_name_for_output), the
// name as read copied by its size.
inline char *put_entry_name(char *at, const CentralEntry *entry, const char *name, size_t rest)
{
    size_t size = entry->name_size;
    if (name != entry->name || size < 16 || size > 64)
        return put_name(at, name, rest);
    return put_sized_name(at, name, size);
}
