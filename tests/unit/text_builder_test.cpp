// The per-member lines are built without formatted printing; every builder
// must give exactly the text of the conversion it stands for, which the C
// library's snprintf shows.
#include "report/text_builder.h"

#include <climits>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace
{

std::string built(char *end, const char *start)
{
    return std::string(start, (size_t)(end - start));
}

const unsigned long unsigned_values[] = {0,
                                         1,
                                         9,
                                         10,
                                         99,
                                         100,
                                         999,
                                         1000,
                                         65535,
                                         999999,
                                         1000000,
                                         9999999,
                                         10000000,
                                         2147483647UL,
                                         2147483648UL,
                                         4294967295UL,
                                         4294967296UL,
                                         10000000000UL,
                                         9999999999999999999UL,
                                         10000000000000000000UL,
                                         ULONG_MAX};
const long signed_values[] = {
    0,        1,       -1, 9, -9, 67, -100, 100, 1000, -429496729399L, 2147483647L, -2147483648L,
    LONG_MAX, LONG_MIN};

struct UnsignedForm {
    const char *conversion; // as printf spells it, with the width as a star
    int width;
    char fill;
};
const UnsignedForm unsigned_forms[] = {{"%*lu", 0, ' '}, {"%*lu", 1, ' '},  {"%*lu", 2, ' '},
                                       {"%*lu", 7, ' '}, {"%0*lu", 2, '0'}, {"%0*lu", 3, '0'},
                                       {"%*lu", 25, ' '}};

TEST(TextBuilder, UnsignedMatchesPrintf)
{
    for (const UnsignedForm &form : unsigned_forms) {
        for (unsigned long value : unsigned_values) {
            char expected[64];
            if (form.fill == '0')
                snprintf(expected, sizeof expected, "%0*lu", form.width, value);
            else
                snprintf(expected, sizeof expected, "%*lu", form.width, value);
            char text[64];
            EXPECT_EQ(built(put_unsigned(text, value, form.width, form.fill), text), expected)
                << form.conversion << " width " << form.width << " of " << value;
        }
    }
}

TEST(TextBuilder, SignedMatchesPrintf)
{
    for (int width : {0, 3, 9, 25}) {
        for (long value : signed_values) {
            char expected[64];
            snprintf(expected, sizeof expected, "%*ld", width, value);
            char text[64];
            EXPECT_EQ(built(put_signed(text, value, width), text), expected)
                << "%" << width << "ld of " << value;
        }
    }
}

TEST(TextBuilder, HexAndOctalMatchPrintf)
{
    for (unsigned long value : unsigned_values) {
        for (int digits : {2, 6, 8}) {
            char expected[64];
            char text[64];
            snprintf(expected, sizeof expected, "%.*lX", digits, value);
            EXPECT_EQ(built(put_hex(text, value, digits, true), text), expected)
                << "%." << digits << "lX of " << value;
            snprintf(expected, sizeof expected, "%.*lx", digits, value);
            EXPECT_EQ(built(put_hex(text, value, digits, false), text), expected)
                << "%." << digits << "lx of " << value;
            snprintf(expected, sizeof expected, "%0*lo", digits, value);
            EXPECT_EQ(built(put_octal(text, value, digits), text), expected)
                << "%0" << digits << "lo of " << value;
        }
    }
}

TEST(TextBuilder, TwoDigitsMatchPrintf)
{
    for (unsigned value = 0; value < 100; ++value) {
        char expected[8];
        snprintf(expected, sizeof expected, "%02u", value);
        char text[8];
        EXPECT_EQ(built(put_two_digits(text, value), text), expected) << value;
    }
}

} // namespace
