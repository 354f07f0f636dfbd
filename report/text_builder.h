// report/text_builder.h: builds the lines printed for every member in memory,
// to be written with one call. Formatted printing costs thousands of
// instructions a line, which made a long listing ten times slower than
// writing the same bytes; these produce the same text as the conversions
// named beside them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

// Each appends at `at` and returns the byte behind what it wrote; the caller
// provides the room, and seven bytes more behind a padded number (its
// blanks are stored eight at a time).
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
// Right-aligned in width columns, padded with fill: %7lu, %2u (' '), %02u (0).
char *put_decimal(char *at, unsigned long value, int width, char fill, bool negative);
inline char *put_unsigned(char *at, unsigned long value, int width, char fill)
{
    // Versions, counts and most fields are one digit wide.
    if (value < 10 && width <= 1)
        return put_char(at, (char)('0' + value));
    return put_decimal(at, value, width, fill, false);
}
char *put_signed(char *at, long value, int width); // %3ld, %9ld, %d
// At least digits digits: %.8lX (upper), %.8lx, %02X.
char *put_hex(char *at, unsigned long value, int digits, bool upper);
char *put_octal(char *at, unsigned long value, int digits); // %06o

// A literal's bytes without the terminating zero.
#define PUT_LITERAL(at, literal) put_bytes((at), (literal), sizeof(literal) - 1)
