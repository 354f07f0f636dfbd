// report/text_builder.cpp: the signed, hexadecimal and octal forms. Digits
// go straight to their place, last digit first.
#include "report/text_builder.h"

#include <cstdint>

char digit_quads[4 * 10000];
bool digit_quads_ready = false;

void build_digit_quads(void)
{
    char *at = digit_quads;
    for (unsigned high = 0; high < 100; ++high) {
        for (unsigned low = 0; low < 100; ++low)
            at = put_digit_pair(put_digit_pair(at, high), low);
    }
    digit_quads_ready = true;
}

char *put_signed(char *at, int64_t value, int width)
{
    // The magnitude of the most negative value is taken unsigned.
    uint64_t magnitude = value < 0 ? (uint64_t)0 - (uint64_t)value : (uint64_t)value;
    return put_decimal(at, magnitude, width, ' ', value < 0);
}

char *put_exact(char *at, ExactCount value, int width)
{
    if (value >= INT64_MIN && value <= INT64_MAX)
        return put_signed(at, (int64_t)value, width);
    bool negative = value < 0;
    // Digits from the signed value itself, whose remainders then carry its
    // sign: negating the most negative value would overflow.
    char digits[40]; // 2^127 has 39 digits
    int length = 0;
    do {
        int digit = (int)(value % 10);
        digits[length++] = (char)('0' + (negative ? -digit : digit));
        value /= 10;
    } while (value != 0);
    for (int pad = width - length - (negative ? 1 : 0); pad > 0; --pad)
        *at++ = ' ';
    if (negative)
        *at++ = '-';
    while (length > 0)
        *at++ = digits[--length];
    return at;
}

const char *format_exact(ExactCount value, char text[EXACT_TEXT_SIZE])
{
    *put_exact(text, value, 0) = 0;
    return text;
}

// Hexadecimal and octal: a power of two, so shifts and masks.
static char *put_power_of_two(char *at, uint64_t value, unsigned shift, int digits, bool upper)
{
    const char *symbols = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    uint64_t mask = ((uint64_t)1 << shift) - 1;
    int length = 1;
    for (uint64_t rest = value >> shift; rest != 0; rest >>= shift)
        ++length;
    if (length < digits)
        length = digits;
    char *end = at + length;
    for (char *p = end; p > at; value >>= shift)
        *--p = symbols[value & mask];
    return end;
}

char *put_hex_digits(char *at, uint64_t value, int digits, bool upper)
{
    const char *pairs = upper ? hex_pairs.upper : hex_pairs.lower;
    int length = value == 0 ? 1 : (64 - __builtin_clzll(value) + 3) / 4;
    if (length < digits)
        length = digits;
    char *end = at + length;
    char *p = end;
    for (; p - at >= 2; value >>= 8) {
        p -= 2;
        p[0] = pairs[2 * (value & 0xFF)];
        p[1] = pairs[2 * (value & 0xFF) + 1];
    }
    if (p > at)
        *--p = pairs[2 * (value & 0xF) + 1];
    return end;
}

char *put_octal_digits(char *at, uint64_t value, int digits)
{
    return put_power_of_two(at, value, 3, digits, false);
}
