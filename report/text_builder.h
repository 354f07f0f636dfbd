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
// The pieces of a decimal number, inline so that each call site with its
// constant width and fill compiles to a few instructions.
inline int decimal_length(unsigned long value)
{
    // Archive values are 32-bit: a few comparisons find their length.
    if (value < 100000UL) {
        if (value < 100UL)
            return value < 10UL ? 1 : 2;
        return value < 1000UL ? 3 : value < 10000UL ? 4 : 5;
    }
    if (value < 10000000UL)
        return value < 1000000UL ? 6 : 7;
    int length = 8;
    for (unsigned long limit = 100000000UL; value >= limit && length < 20; limit *= 10)
        ++length;
    return length;
}

// Zeros go between the sign and the digits; blanks go in front of both.
inline char *put_padding(char *at, int length, int width, char fill, bool negative)
{
    int pad = width - length - (negative ? 1 : 0);
    if (pad > 0 && fill == ' ') {
        // Listing widths are short: a fixed store of eight blanks, of which
        // the digits overwrite what is not padding, costs no call.
        for (int done = 0; done < pad; done += 8)
            memcpy(at + done, "        ", 8);
        at += pad;
    }
    if (negative)
        *at++ = '-';
    for (; pad > 0 && fill != ' '; --pad)
        *at++ = '0';
    return at;
}

// "00" to "99": two digits per division halve the work of long numbers.
inline constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline char *put_decimal(char *at, unsigned long value, int width, char fill, bool negative)
{
    int length = decimal_length(value);
    at = put_padding(at, length, width, fill, negative);
    char *end = at + length;
    char *p = end;
    while (value >= 100) {
        size_t pair = (size_t)(value % 100);
        value /= 100;
        p -= 2;
        p[0] = digit_pairs[2 * pair];
        p[1] = digit_pairs[2 * pair + 1];
    }
    if (value >= 10) {
        p -= 2;
        size_t pair = (size_t)value;
        p[0] = digit_pairs[2 * pair];
        p[1] = digit_pairs[2 * pair + 1];
    } else {
        *--p = (char)('0' + value);
    }
    return end;
}

// Right-aligned in width columns, padded with fill: %7lu, %2u (' '), %02u (0).
inline char *put_unsigned(char *at, unsigned long value, int width, char fill)
{
    // Versions, counts and most fields are one digit wide.
    if (value < 10 && width <= 1)
        return put_char(at, (char)('0' + value));
    return put_decimal(at, value, width, fill, false);
}
char *put_signed(char *at, long value, int width); // %3ld, %9ld, %d
// At least digits digits: %.8lX (upper), %.8lx, %02X.
char *put_hex_digits(char *at, unsigned long value, int digits, bool upper);
inline char *put_hex(char *at, unsigned long value, int digits, bool upper)
{
    // Eight digits of a 32-bit value (CRCs and offsets) and two of a byte
    // (attributes) are the common cases: exactly that many digits.
    if ((digits == 8 && value <= 0xFFFFFFFFUL) || (digits == 2 && value <= 0xFFUL)) {
        const char *symbols = upper ? "0123456789ABCDEF" : "0123456789abcdef";
        for (int i = digits - 1; i >= 0; --i, value >>= 4)
            at[i] = symbols[value & 0xF];
        return at + digits;
    }
    return put_hex_digits(at, value, digits, upper);
}
char *put_octal_digits(char *at, unsigned long value, int digits);
inline char *put_octal(char *at, unsigned long value, int digits) // %06o
{
    // A 16-bit mode is exactly six octal digits.
    if (digits == 6 && value <= 0xFFFFUL) {
        for (int i = 5; i >= 0; --i, value >>= 3)
            at[i] = (char)('0' + (value & 7));
        return at + 6;
    }
    return put_octal_digits(at, value, digits);
}

// A literal's bytes without the terminating zero.
#define PUT_LITERAL(at, literal) put_bytes((at), (literal), sizeof(literal) - 1)
