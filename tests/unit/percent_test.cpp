// Unit tests of percent_saved, the rounded percentage shared by the totals
// line and the medium listing: tenths of a percent, rounded by adding 5 and
// truncating toward zero, and exact 64-bit figures where a 32-bit sum or
// product would not hold them.
#include "report/percent.h"

#include <cstdint>

#include "report/text_builder.h"

#include <gtest/gtest.h>

struct PercentCase {
    uint32_t uncompressed;
    uint32_t compressed;
    int64_t expected;
};

static const PercentCase percent_cases[] = {
    // The rule within 32-bit figures.
    {1000, 550, 45},
    {1000, 545, 46},
    {3, 1, 67},
    {5000000, 1000000, 80},
    {100, 110, -9},
    {100, 0, 100},
    {1000, 1000, 0},
    {1000, 1006, 0},  // -6 tenths: the added 5 moves toward zero
    {1000, 1014, 0},  // -14 tenths
    {1000, 1015, -1}, // -15 tenths
    {0, 0, 0},
    {0, 5, 0},
    {0, 4294967295u, 0},

    // Up to 2,000,000 bytes the difference is scaled by 1000 first; above,
    // the uncompressed count is divided by 1000 first. 10000 bytes saved of
    // 2,000,001 count as 5 tenths, not the 4 of the exact quotient.
    {2000000, 1990000, 1},
    {2000001, 1990001, 1},
    {2000000, 1000001, 50},
    {2000001, 1000001, 50},

    // Out of the 32-bit range: exact in 64 bits with the true difference.
    {1, 4294967295u, -429496729399},
    {4294967295u, 0, 100},
    {4294967295u, 1, 100},
    {4294967295u, 4294967295u, 0},
    {2147483648u, 0, 100},
    {3000000000u, 1000000000u, 67},
    {1, 3000000, -299999899},       // the difference times 1000 leaves 32 bits
    {2000000, 2147483647, -107273}, // likewise, below 2^31 on both sides
    {2000000, 4294967295u, -214647},
    {2500000, 4294967295u, -171698},
    {5, 4294967289u, -85899345679}, // far more compressed than uncompressed
};

TEST(PercentSaved, RoundsTenthsTowardZeroAndNeverOverflows)
{
    for (const PercentCase &c : percent_cases) {
        EXPECT_EQ(percent_saved(c.uncompressed, c.compressed), c.expected)
            << "uncompressed " << c.uncompressed << ", compressed " << c.compressed;
    }
}

// The inline rule of 32-bit sizes, which the listings take for nearly every
// member, gives what percent_saved gives: the table's edges and a sweep
// over the edges of the scaling limit and of 32 bits.
TEST(PercentSaved, ThirtyTwoBitRuleAgreesWithTheGeneralOne)
{
    for (const PercentCase &c : percent_cases)
        EXPECT_EQ(percent_saved_of_32_bits(c.uncompressed, c.compressed), c.expected)
            << "uncompressed " << c.uncompressed << ", compressed " << c.compressed;
    const uint32_t edges[] = {0,          1,          2,          9,          10,
                              999,        1000,       1999999,    2000000,    2000001,
                              2147483647, 2147483648, 4294966295, 4294967294, 4294967295};
    for (uint32_t u : edges) {
        for (uint32_t c : edges) {
            EXPECT_EQ((ExactCount)percent_saved_of_32_bits(u, c), percent_saved(u, c))
                << "uncompressed " << u << ", compressed " << c;
        }
    }
}

// Beyond 32 bits: 64-bit member sizes, totals past 2^64 and negative
// compressed counts (encrypted members recording less than their header),
// computed exactly.
struct WideCase {
    ExactCount uncompressed;
    ExactCount compressed;
    ExactCount expected;
};

static ExactCount exact(const char *digits)
{
    bool negative = *digits == '-';
    ExactCount value = 0;
    for (const char *p = digits + (negative ? 1 : 0); *p != 0; ++p)
        value = value * 10 + (*p - '0');
    return negative ? -value : value;
}

TEST(PercentSaved, IsExactForAnySizesAndSums)
{
    const ExactCount max64 = UINT64_MAX;
    const ExactCount two64 = max64 + 1;
    const WideCase cases[] = {
        {max64, max64, 0},
        {max64, 0, 100},
        {1, max64, exact("-1844674407370955161399")},
        {5, -7, 240},
        {0, -7, 0},
        {two64 * 64, two64 * 32, 50},
        {max64, -12, 100},
        {two64 * 3, two64, 67},
        {12, exact("-12000000000000000000"), exact("100000000000000000100")},
        {1, -(two64 * 65536), exact("120892581961462917470617700")},
    };
    for (const WideCase &c : cases) {
        char u[EXACT_TEXT_SIZE], k[EXACT_TEXT_SIZE], e[EXACT_TEXT_SIZE], got[EXACT_TEXT_SIZE];
        EXPECT_STREQ(format_exact(percent_saved(c.uncompressed, c.compressed), got),
                     format_exact(c.expected, e))
            << "uncompressed " << format_exact(c.uncompressed, u) << ", compressed "
            << format_exact(c.compressed, k);
    }
}

// The decimal text of exact counts, the widest included.
TEST(FormatExact, WritesEveryDigitAndTheSign)
{
    const ExactCount max64 = UINT64_MAX;
    // -2^127, built without overflow: -(2^64 (2^63 - 1)) - 2^64.
    const ExactCount min128 = -((max64 + 1) * INT64_MAX) - (max64 + 1);
    struct {
        ExactCount value;
        const char *text;
    } cases[] = {
        {0, "0"},
        {-7, "-7"},
        {max64, "18446744073709551615"},
        {max64 + 1, "18446744073709551616"},
        {-(max64 + 1), "-18446744073709551616"},
        {min128, "-170141183460469231731687303715884105728"},
    };
    for (const auto &c : cases) {
        char text[EXACT_TEXT_SIZE];
        EXPECT_STREQ(format_exact(c.value, text), c.text);
    }
    char padded[EXACT_TEXT_SIZE + 8];
    *put_exact(padded, -(max64 + 1), 24) = 0;
    EXPECT_STREQ(padded, "   -18446744073709551616");
}
