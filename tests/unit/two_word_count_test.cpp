// Unit tests of TwoWordCount, the exact count of targets without a 128-bit
// integer, against the compiler's own 128-bit integer where there is one:
// every operation over every pair of a table of edge values.
#include "archive/two_word_count.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#if defined(__SIZEOF_INT128__)

namespace
{

// __extension__ keeps GCC and Clang from warning about the non-standard type in pedantic builds.
__extension__ typedef __int128 Wide;
__extension__ typedef unsigned __int128 UnsignedWide;

// Splits the unsigned pattern, where the shift brings in zeros whatever the sign; -1 gives two
// words with all bits set.
TwoWordCount words_of(Wide value)
{
    UnsignedWide pattern = (UnsignedWide)value;
    return TwoWordCount::from_words((uint64_t)(pattern >> 64), (uint64_t)pattern);
}

// printf has no 128-bit conversion, so the halves are printed apart: 2^64 is
// 0000000000000001:0000000000000000. That takes 33 characters and the zero byte, within the 40.
std::string hex(UnsignedWide pattern)
{
    char text[40];
    snprintf(text, sizeof text, "%016llx:%016llx", (unsigned long long)(pattern >> 64),
             (unsigned long long)pattern);
    return text;
}

// The words, compared with the pattern of the built-in result.
::testing::AssertionResult same(TwoWordCount got, Wide expected)
{
    // Compares the words themselves, so the verdict does not rest on the comparison operators
    // under test.
    UnsignedWide pattern = (UnsignedWide)expected;
    if (got.high_word() == (uint64_t)(pattern >> 64) && got.low_word() == (uint64_t)pattern)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got " << hex(((UnsignedWide)got.high_word() << 64) | got.low_word()) << ", expected "
           << hex(pattern);
}

const UnsignedWide TWO_64 = (UnsignedWide)1 << 64;
// 2^127 does not fit the signed type, so the shift and the subtraction are done unsigned and only
// the result is converted.
const Wide MAX_128 = (Wide)(((UnsignedWide)1 << 127) - 1);
// Reached from -MAX_128, because the positive 2^127 it would otherwise negate cannot be
// represented.
const Wide MIN_128 = -MAX_128 - 1;

// Many values lie next to the border between the two words, where a carry or borrow must cross, or
// at the ends of the signed range. The product of the two 10^19 factors is -10^38, which still
// fits.
const Wide edge_values[] = {
    0,
    1,
    -1,
    2,
    -2,
    7,
    10,
    -10,
    1000,
    UINT32_MAX,
    (Wide)UINT32_MAX + 1,
    INT64_MAX,
    INT64_MIN,
    (Wide)INT64_MIN - 1,
    UINT64_MAX,
    (Wide)TWO_64,
    (Wide)TWO_64 + 1,
    -(Wide)TWO_64,
    -(Wide)TWO_64 - 1,
    (Wide)TWO_64 * 3 + 5,
    ((Wide)1 << 96) + 12345,
    (Wide)10000000000000000000u * 10, // 10^20
    -(Wide)10000000000000000000u * 10000000000000000000u,
    MAX_128,
    MAX_128 - 1,
    MIN_128,
    MIN_128 + 1,
};

// Sums, differences and products wrap as the unsigned pattern does; the
// signed built-in type would overflow there.
Wide wrapped(UnsignedWide pattern)
{
    // GCC and Clang keep the bits in this conversion, so a pattern above the signed maximum
    // becomes a negative number.
    return (Wide)pattern;
}

} // namespace

TEST(TwoWordCount, AgreesWithTheBuiltInTypeOnEveryOperation)
{
    for (Wide a : edge_values) {
        TwoWordCount x = words_of(a);
        // Negating MIN_128 wraps back to MIN_128, which the unsigned subtraction gives without
        // overflow.
        EXPECT_TRUE(same(-x, wrapped(0 - (UnsignedWide)a))) << "-" << hex((UnsignedWide)a);
        for (Wide b : edge_values) {
            TwoWordCount y = words_of(b);
            std::string pair = hex((UnsignedWide)a) + " and " + hex((UnsignedWide)b);
            EXPECT_TRUE(same(x + y, wrapped((UnsignedWide)a + (UnsignedWide)b))) << "+ " << pair;
            EXPECT_TRUE(same(x - y, wrapped((UnsignedWide)a - (UnsignedWide)b))) << "- " << pair;
            EXPECT_TRUE(same(x * y, wrapped((UnsignedWide)a * (UnsignedWide)b))) << "* " << pair;
            // Division by zero and MIN_128 / -1, whose quotient 2^127 does not fit, are undefined
            // for the built-in type, so there is nothing to compare with.
            if (b != 0 && !(a == MIN_128 && b == -1)) {
                // Quotients round towards zero and remainders take the sign of the dividend: -10
                // by 7 gives -1 and -3.
                EXPECT_TRUE(same(x / y, a / b)) << "/ " << pair;
                EXPECT_TRUE(same(x % y, a % b)) << "% " << pair;
            }
            EXPECT_EQ(x == y, a == b) << "== " << pair;
            EXPECT_EQ(x != y, a != b) << "!= " << pair;
            EXPECT_EQ(x < y, a < b) << "< " << pair;
            EXPECT_EQ(x <= y, a <= b) << "<= " << pair;
            EXPECT_EQ(x > y, a > b) << "> " << pair;
            EXPECT_EQ(x >= y, a >= b) << ">= " << pair;
            // The compound operators work on copies, since x is used again with the next b.
            TwoWordCount sum = x;
            sum += y;
            EXPECT_TRUE(same(sum, wrapped((UnsignedWide)a + (UnsignedWide)b))) << "+= " << pair;
            TwoWordCount difference = x;
            difference -= y;
            EXPECT_TRUE(same(difference, wrapped((UnsignedWide)a - (UnsignedWide)b)))
                << "-= " << pair;
        }
    }
}

TEST(TwoWordCount, TakesAndGivesBuiltInIntegersAsTheBuiltInTypeDoes)
{
    // Negative sources must fill the high word with ones and unsigned ones with zeros: -1L and
    // ULLONG_MAX share a low word and differ only in the high one.
    EXPECT_TRUE(same(TwoWordCount(INT_MIN), INT_MIN));
    EXPECT_TRUE(same(TwoWordCount(-1L), -1));
    EXPECT_TRUE(same(TwoWordCount(LLONG_MIN), LLONG_MIN));
    EXPECT_TRUE(same(TwoWordCount(UINT_MAX), UINT_MAX));
    EXPECT_TRUE(same(TwoWordCount(ULONG_MAX), ULONG_MAX));
    EXPECT_TRUE(same(TwoWordCount(ULLONG_MAX), ULLONG_MAX));
    EXPECT_TRUE(same(TwoWordCount((uint16_t)65535), 65535));
    for (Wide a : edge_values) {
        TwoWordCount x = words_of(a);
        // Narrowing keeps the low bits, so 2^64 + 1 becomes 1.
        EXPECT_EQ((int64_t)x, (int64_t)a) << hex((UnsignedWide)a);
        EXPECT_EQ((uint64_t)x, (uint64_t)a) << hex((UnsignedWide)a);
        EXPECT_EQ((uint32_t)x, (uint32_t)a) << hex((UnsignedWide)a);
        // A remainder by 10 lies between -9 and 9, so it fits an int with its sign.
        EXPECT_EQ((int)(x % 10), (int)(a % 10)) << hex((UnsignedWide)a);
    }
}

#else

// Bears the name of the real test, so a target without the type reports it as skipped instead of
// lacking it.
TEST(TwoWordCount, AgreesWithTheBuiltInTypeOnEveryOperation)
{
    GTEST_SKIP() << "no built-in 128-bit integer to compare with on this target";
}

#endif
