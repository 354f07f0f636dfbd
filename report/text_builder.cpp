// report/text_builder.cpp: the length of a number is found first, so its
// digits go straight to their place, last digit first. Decimal divides by a
// constant, which the compiler turns into a multiplication.
#include "report/text_builder.h"

#include <cstdint>

static int decimal_length(unsigned long value)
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
static char *put_padding(char *at, int length, int width, char fill, bool negative)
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
static const char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

char *put_decimal(char *at, unsigned long value, int width, char fill, bool negative)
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

char *put_signed(char *at, long value, int width)
{
    // The magnitude of the most negative value is taken unsigned.
    unsigned long magnitude = value < 0 ? 0UL - (unsigned long)value : (unsigned long)value;
    return put_decimal(at, magnitude, width, ' ', value < 0);
}

// Hexadecimal and octal: a power of two, so shifts and masks.
static char *put_power_of_two(char *at, unsigned long value, unsigned shift, int digits, bool upper)
{
    const char *symbols = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    unsigned long mask = (1UL << shift) - 1;
    int length = 1;
    for (unsigned long rest = value >> shift; rest != 0; rest >>= shift)
        ++length;
    at = put_padding(at, length, digits, '0', false);
    char *end = at + length;
    for (char *p = end; p > at; value >>= shift)
        *--p = symbols[value & mask];
    return end;
}

char *put_hex(char *at, unsigned long value, int digits, bool upper)
{
    // Eight digits of a 32-bit value, the common case (CRCs and offsets).
    if (digits == 8 && value <= 0xFFFFFFFFUL) {
        const char *symbols = upper ? "0123456789ABCDEF" : "0123456789abcdef";
        for (int i = 7; i >= 0; --i, value >>= 4)
            at[i] = symbols[value & 0xF];
        return at + 8;
    }
    return put_power_of_two(at, value, 4, digits, upper);
}

char *put_octal(char *at, unsigned long value, int digits)
{
    return put_power_of_two(at, value, 3, digits, false);
}
