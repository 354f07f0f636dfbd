// The per-member lines are built without formatted printing; every builder
// must give exactly the text of the conversion it stands for, which the C
// library's snprintf shows.
#include "report/text_builder.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

// A builder returns the position behind its last character, so the text is taken by length and
// needs no terminating zero.
std::string built(char *end, const char *start)
{
    return std::string(start, (size_t)(end - start));
}

// Both sides of several powers of ten, where the digit count changes, and the limits of 16, 31, 32
// and 64 bits.
const uint64_t unsigned_values[] = {0,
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
                                    UINT64_MAX};
// INT64_MIN has no positive counterpart in 64 bits, so a builder that simply negated it as a
// signed value would overflow.
const int64_t signed_values[] = {0,          1,           -1,        9,        -9,
                                 67,         -100,        100,       1000,     -429496729399,
                                 2147483647, -2147483648, INT64_MAX, INT64_MIN};

// The test picks its format by fill; conversion appears only in the failure message, so a new row
// must keep the two in step.
struct UnsignedForm {
    const char *conversion; // as printf spells it, with the width as a star
    int width;
    char fill;
};
// Widths 0 to 7 show that a longer number is not cut; width 25 exceeds the 20 digits of
// UINT64_MAX, so it pads every value.
const UnsignedForm unsigned_forms[] = {
    {"%*" PRIu64, 0, ' '},  {"%*" PRIu64, 1, ' '},  {"%*" PRIu64, 2, ' '}, {"%*" PRIu64, 7, ' '},
    {"%0*" PRIu64, 2, '0'}, {"%0*" PRIu64, 3, '0'}, {"%*" PRIu64, 25, ' '}};

TEST(TextBuilder, UnsignedMatchesPrintf)
{
    for (const UnsignedForm &form : unsigned_forms) {
        for (uint64_t value : unsigned_values) {
            char expected[64];
            if (form.fill == '0')
                snprintf(expected, sizeof expected, "%0*" PRIu64, form.width, value);
            else
                snprintf(expected, sizeof expected, "%*" PRIu64, form.width, value);
            char text[64];
            EXPECT_EQ(built(put_unsigned(text, value, form.width, form.fill), text), expected)
                << form.conversion << " width " << form.width << " of " << value;
        }
    }
}

// The digits go in steps of four, two and one: every value below a
// million, and both sides of each power of ten and of 2^32.
TEST(TextBuilder, UnsignedMatchesPrintfAtEveryStep)
{
    std::vector<uint64_t> values;
    for (uint64_t value = 0; value < 1000000; ++value)
        values.push_back(value);
    // The last power used is 10^18. The step after it gives 10^19, which still fits in 64 bits and
    // ends the loop; with a bound of 10^19 the next product would wrap and the loop would go on.
    for (uint64_t power = 10; power <= 1000000000000000000UL; power *= 10) {
        values.push_back(power - 1);
        values.push_back(power);
        values.push_back(power + 1);
    }
    // Around 2^32, and ten times 4294967295, which needs more than 32 bits.
    for (uint64_t value : {UINT64_C(4294967294), UINT64_C(4294967295), UINT64_C(4294967296),
                           UINT64_C(4294967297), UINT64_C(42949672950)})
        values.push_back(value);
    for (uint64_t value : values) {
        char expected[32], text[32];
        snprintf(expected, sizeof expected, "%" PRIu64, value);
        // Fatal, so a broken builder stops at its first wrong value instead of reporting up to a
        // million.
        ASSERT_EQ(built(put_unsigned(text, value, 0, ' '), text), expected) << value;
    }
}

// put_count takes four paths: below 10^4, to 10^8, from 10^8 to 2^32, and
// the rest; the first two skip the zeros ahead of a quad's digits.
TEST(TextBuilder, CountMatchesPrintfOnEachPath)
{
    // Comes before the first put_count; the tests of the other builders do without this call.
    prepare_digit_quads();
    std::vector<uint64_t> values;
    for (uint64_t value = 0; value < 100000; ++value)
        values.push_back(value);
    // Each start opens a run of 20001 values across a border: 990000 runs to 1010000 and so passes
    // 10^6, the next three pass 10^7, 10^8 and 10^9, and the last reaches 4294967295 after 10000
    // steps and goes on beyond 32 bits.
    for (uint64_t start : {UINT64_C(990000), UINT64_C(9990000), UINT64_C(99990000),
                           UINT64_C(999990000), UINT64_C(4294957295)}) {
        for (uint64_t value = start; value < start + 20001; ++value)
            values.push_back(value);
    }
    // The step shares no factor with 10, so the last four digits keep changing: 100000, 109973,
    // 119946.
    for (uint64_t value = 100000; value < 100000000; value += 9973)
        values.push_back(value);
    // The counter has 64 bits, so the step past 4294967295 ends the loop instead of wrapping to a
    // small value.
    for (uint64_t value = 100000000; value <= 4294967295UL; value += 7654321)
        values.push_back(value);
    for (uint64_t value : unsigned_values)
        values.push_back(value);
    for (uint64_t value : values) {
        char expected[32], text[32];
        snprintf(expected, sizeof expected, "%" PRIu64, value);
        ASSERT_EQ(built(put_count(text, value), text), expected) << value;
    }
}

TEST(TextBuilder, SignedMatchesPrintf)
{
    // The sign counts towards the width: -9 in width 3 is one space and then -9. INT64_MIN takes
    // 20 characters, so only width 25 pads it.
    for (int width : {0, 3, 9, 25}) {
        for (int64_t value : signed_values) {
            char expected[64];
            snprintf(expected, sizeof expected, "%*" PRId64, width, value);
            char text[64];
            EXPECT_EQ(built(put_signed(text, value, width), text), expected)
                << "%" << width << PRId64 << " of " << value;
        }
    }
}

TEST(TextBuilder, HexAndOctalMatchPrintf)
{
    for (uint64_t value : unsigned_values) {
        // The digit count is a minimum, not a limit: 65535 with two digits is still FFFF, and 0
        // becomes 00.
        for (int digits : {2, 4, 6, 8}) {
            char expected[64];
            char text[64];
            snprintf(expected, sizeof expected, "%.*" PRIX64, digits, value);
            EXPECT_EQ(built(put_hex(text, value, digits, true), text), expected)
                << "%." << digits << PRIX64 << " of " << value;
            snprintf(expected, sizeof expected, "%.*" PRIx64, digits, value);
            EXPECT_EQ(built(put_hex(text, value, digits, false), text), expected)
                << "%." << digits << PRIx64 << " of " << value;
            // Octal is padded by a zero flag and a width instead of a precision; for these
            // unsigned values the text is the same, such as 00177777 for 65535 in eight digits.
            snprintf(expected, sizeof expected, "%0*" PRIo64, digits, value);
            EXPECT_EQ(built(put_octal(text, value, digits), text), expected)
                << "%0" << digits << PRIo64 << " of " << value;
        }
    }
}

TEST(TextBuilder, TwoDigitsMatchPrintf)
{
    // Covers 0 to 99, the values that fit in two digits; 7 must give 07.
    for (unsigned value = 0; value < 100; ++value) {
        char expected[8];
        snprintf(expected, sizeof expected, "%02u", value);
        char text[8];
        EXPECT_EQ(built(put_two_digits(text, value), text), expected) << value;
    }
}

// A padded text copies its whole size and goes on behind its own length.
TEST(TextBuilder, PaddedTextEndsAtItsLength)
{
    // The empty text, a short one and one of 32 bytes. Being constexpr, they also show that
    // padded_text works at compile time.
    static constexpr PaddedText texts[] = {padded_text(""), padded_text("Unix"),
                                           padded_text("exactly thirty-two bytes of text")};
    const char *expected[] = {"", "Unix", "exactly thirty-two bytes of text"};
    for (size_t i = 0; i < sizeof texts / sizeof texts[0]; ++i) {
        char text[PADDED_TEXT_SIZE + 8];
        // The marker fills the buffer and eight bytes beyond the padded size, so a copy that runs
        // on would overwrite the one checked below.
        memset(text, '#', sizeof text);
        char *end = put_padded(text, texts[i]);
        EXPECT_EQ(built(end, text), expected[i]) << i;
        EXPECT_EQ(text[PADDED_TEXT_SIZE], '#') << "nothing written past the size, " << i;
    }
}

} // namespace
