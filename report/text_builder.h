// report/text_builder.h: builds the lines printed for every member in memory,
// to be written with one call; formatted printing costs far more per line
// than the bytes themselves. Each builder gives exactly the text of the
// conversion named beside it.
#pragma once
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "archive/exact_count.h"

// Each appends at `at` and returns the byte behind what it wrote; the caller
// provides the room, and seven bytes more behind a padded number.
inline char *put_bytes(char *at, const char *bytes, size_t count) // literal text
{
    memcpy(at, bytes, count);
    return at + count;
}
inline char *put_text(char *at, const char *text) // %s
{
    return put_bytes(at, text, strlen(text));
}
inline char *put_char(char *at, char c) // %c
{
    *at = c;
    return at + 1;
}
// Two digits, a leading zero included: %02u of 0 to 99.
inline char *put_two_digits(char *at, unsigned value)
{
    at[0] = (char)('0' + value / 10 % 10);
    at[1] = (char)('0' + value % 10);
    return at + 2;
}

// The number of decimal digits of value. Archive values are mostly short:
// a few comparisons find the length of the common ones.
inline int decimal_length(uint64_t value)
{
    if (value < 100000UL) {
        if (value < 100UL)
            return value < 10UL ? 1 : 2;
        return value < 1000UL ? 3 : value < 10000UL ? 4 : 5;
    }
    int length = 6;
    for (uint64_t limit = 1000000UL; value >= limit && length < 20; limit *= 10)
        ++length;
    return length;
}

// "00" to "99": two digits per division halve the work of long numbers.
inline constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The two digits of 0 to 99 from the table, in one copy.
inline char *put_digit_pair(char *at, unsigned value)
{
    memcpy(at, digit_pairs + 2 * (size_t)value, 2);
    return at + 2;
}

// A magnitude right-aligned in width columns: blanks go in front of the
// sign, zeros between the sign and the digits.
inline char *put_decimal(char *at, uint64_t magnitude, int width, char fill, bool negative)
{
    int length = decimal_length(magnitude);
    int pad = width - length - (negative ? 1 : 0);
    if (fill == ' ' && pad > 0) {
        // Eight blanks stored at once, of which the digits overwrite what
        // is not padding, cost less than a loop over the few that are.
        for (int done = 0; done < pad; done += 8)
            memcpy(at + done, "        ", 8);
        at += pad;
        pad = 0;
    }
    if (negative)
        *at++ = '-';
    for (; pad > 0; --pad)
        *at++ = fill;
    char *end = at + length;
    char *p = end;
    while (magnitude > 0xFFFFFFFFUL) {
        unsigned pair = (unsigned)(magnitude % 100);
        magnitude /= 100;
        p -= 2;
        put_digit_pair(p, pair);
    }
    // Below 2^32 (every length, and the sizes and offsets of most
    // archives) a division by 100 in 32 bits takes half the instructions.
    // Four digits per division while more than four are left.
    uint32_t rest = (uint32_t)magnitude;
    while (rest >= 10000) {
        uint32_t four = rest % 10000;
        rest /= 10000;
        p -= 4;
        put_digit_pair(put_digit_pair(p, four / 100), four % 100);
    }
    if (rest >= 100) {
        uint32_t pair = rest % 100;
        rest /= 100;
        p -= 2;
        put_digit_pair(p, pair);
    }
    if (rest >= 10)
        put_digit_pair(p - 2, rest);
    else
        p[-1] = (char)('0' + rest);
    return end;
}

// Right-aligned in width columns, padded with fill: %7lu, %2u (' '), %03u ('0').
inline char *put_unsigned(char *at, uint64_t value, int width, char fill)
{
    return put_decimal(at, value, width, fill, false);
}
// "0000" to "9999" in a row: four digits per copy halve the divisions of
// the sizes and offsets the verbose report and the JSON records write for
// every member. Built at run time by prepare_digit_quads, in memory that a
// run in another format never touches, rather than 40 KB of the program's
// file that every run maps.
extern char digit_quads[4 * 10000];
extern bool digit_quads_ready;
void build_digit_quads(void);
// Before the first put_digit_quad, put_short_count or put_count of a run.
inline void prepare_digit_quads(void)
{
    if (!digit_quads_ready)
        build_digit_quads();
}

// The four digits of value (below 10^4), leading zeros included.
inline char *put_digit_quad(char *at, unsigned value)
{
    assert(digit_quads_ready);
    memcpy(at, digit_quads + 4 * (size_t)value, 4);
    return at + 4;
}
// %u of a value below 10^4: its digits from its quad, the zeros ahead of
// them skipped. Four bytes are stored.
inline char *put_short_count(char *at, unsigned value)
{
    assert(digit_quads_ready);
    size_t skipped = value < 10 ? 3 : value < 100 ? 2 : value < 1000 ? 1 : 0;
    memcpy(at, digit_quads + 4 * (size_t)value + skipped, 4);
    return at + 4 - skipped;
}
// %lu of a size or an offset, without measuring its length first: up to
// 2^32, as nearly all are, from quads; else as put_unsigned. Up to four
// bytes are stored behind a short one.
inline char *put_count(char *at, uint64_t value)
{
    if (value < 10000)
        return put_short_count(at, (unsigned)value);
    if (value > 0xFFFFFFFFUL)
        return put_unsigned(at, value, 0, ' ');
    uint32_t rest = (uint32_t)value;
    if (rest >= 100000000) {
        uint32_t top = rest / 100000000;
        rest -= top * 100000000;
        at = top < 10 ? put_char(at, (char)('0' + top)) : put_digit_pair(at, top);
        return put_digit_quad(put_digit_quad(at, rest / 10000), rest % 10000);
    }
    return put_digit_quad(put_short_count(at, rest / 10000), rest % 10000);
}
char *put_signed(char *at, int64_t value, int width); // %3ld, %d
// An exact count of any size, right-aligned like put_signed.
char *put_exact(char *at, ExactCount value, int width);
// Room for the widest exact count, sign included, and a terminator.
enum { EXACT_TEXT_SIZE = 48 };
// The decimal text of value, terminated; returns text.
const char *format_exact(ExactCount value, char text[EXACT_TEXT_SIZE]);
// The two hexadecimal digits of each byte value, in both cases: a listing
// writes a CRC or an offset in hexadecimal on every line, and a step of two
// digits halves the work.
struct HexPairs {
    char lower[512];
    char upper[512];
    constexpr HexPairs() : lower(), upper()
    {
        for (int value = 0; value < 256; ++value) {
            lower[2 * value] = "0123456789abcdef"[value >> 4];
            lower[2 * value + 1] = "0123456789abcdef"[value & 15];
            upper[2 * value] = "0123456789ABCDEF"[value >> 4];
            upper[2 * value + 1] = "0123456789ABCDEF"[value & 15];
        }
    }
};
inline constexpr HexPairs hex_pairs;

// At least digits digits: %.8lX (upper), %.8lx, %02X.
char *put_hex_digits(char *at, uint64_t value, int digits, bool upper);
inline char *put_hex(char *at, uint64_t value, int digits, bool upper)
{
    // Eight digits of a 32-bit value (CRCs and offsets), four of a 16-bit
    // one (extra-field IDs) and two of a byte (attributes) are every
    // member's: inline, exactly that many digits.
    if ((digits == 8 && value <= 0xFFFFFFFFUL) || (digits == 4 && value <= 0xFFFFUL) ||
        (digits == 2 && value <= 0xFFUL)) {
        const char *pairs = upper ? hex_pairs.upper : hex_pairs.lower;
        for (int i = digits - 2; i >= 0; i -= 2, value >>= 8)
            memcpy(at + i, pairs + 2 * (value & 0xFF), 2);
        return at + digits;
    }
    return put_hex_digits(at, value, digits, upper);
}
// "00" to "77", the two octal digits of six bits.
struct OctalPairs {
    char digits[128];
    constexpr OctalPairs() : digits()
    {
        for (int value = 0; value < 64; ++value) {
            digits[2 * value] = (char)('0' + (value >> 3));
            digits[2 * value + 1] = (char)('0' + (value & 7));
        }
    }
};
inline constexpr OctalPairs octal_pairs;

char *put_octal_digits(char *at, uint64_t value, int digits);
inline char *put_octal(char *at, uint64_t value, int digits) // %06o
{
    // A 16-bit mode is exactly six octal digits, two per step.
    if (digits == 6 && value <= 0xFFFFUL) {
        for (int i = 4; i >= 0; i -= 2, value >>= 6)
            memcpy(at + i, octal_pairs.digits + 2 * (value & 077), 2);
        return at + 6;
    }
    return put_octal_digits(at, value, digits);
}

// A short table text stored at a fixed size and copied whole, the bytes
// behind its end included: a copy of a known size is a few moves, where one
// of a measured length is a call. The caller's room covers the whole size.
enum { PADDED_TEXT_SIZE = 32 };
struct PaddedText {
    char text[PADDED_TEXT_SIZE];
    uint8_t length;
};
template <size_t N>
constexpr PaddedText padded_text(const char (&literal)[N]) noexcept
{
    static_assert(N - 1 <= PADDED_TEXT_SIZE, "a padded text fits its size");
    PaddedText padded = {};
    for (size_t i = 0; i + 1 < N; ++i)
        padded.text[i] = literal[i];
    padded.length = (uint8_t)(N - 1);
    return padded;
}
inline char *put_padded(char *at, const PaddedText &padded)
{
    memcpy(at, padded.text, PADDED_TEXT_SIZE);
    return at + padded.length;
}

// A literal's bytes without the terminating zero.
#define PUT_LITERAL(at, literal) put_bytes((at), (literal), sizeof(literal) - 1)
