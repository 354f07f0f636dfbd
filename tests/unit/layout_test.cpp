// Unit tests of the little-endian decoders, the offset arithmetic and the
// decoding of the two records.
#include "archive/layout.h"

#include <cinttypes>
#include <climits>
#include <cstdio>
#include <gtest/gtest.h>

#include "archive/offsets.h"

// Runs the little-endian decoders, the offset helpers and the end-record decoder on fixed bytes
// and edge values, and compares the results with written-out numbers. The offset helpers follow
// the global wide_offsets, so the tests that depend on it set it first, and the one that turns it
// on turns it off again before it ends.
struct DecodeCase {
    uint8_t bytes[4];
    uint16_t u16;
    uint32_t u32;
};
static const DecodeCase decode_cases[] = {
    {{0x02, 0x01, 0x00, 0x00}, 258, 258},
    {{0x04, 0x03, 0x02, 0x01}, 0x0304, 0x01020304},
    {{0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFF, 0xFFFFFFFF},
    {{0x00, 0x80, 0x00, 0x80}, 0x8000, 0x80008000},
};

TEST(LittleEndian, DecodesByteByByte)
{
    for (const DecodeCase &c : decode_cases) {
        EXPECT_EQ(get_u16_le(c.bytes), c.u16) << "u16 of " << c.u32;
        EXPECT_EQ(get_u32_le(c.bytes), c.u32) << "u32 of " << c.u32;
    }
    EXPECT_EQ((int32_t)get_u32_le(decode_cases[2].bytes), -1);
}

struct Print32Case {
    int32_t value;
    const char *expected; // signed, unsigned and hexadecimal (eight digits)
};
static const Print32Case print32_cases[] = {
    {-1, "-1 4294967295 FFFFFFFF"},
    {INT32_MIN, "-2147483648 2147483648 80000000"},
    {INT32_MAX, "2147483647 2147483647 7FFFFFFF"},
    {0, "0 0 00000000"},
};

TEST(Print32, WidensThroughTheRightType)
{
    // With narrow offsets, -1 has to print as 4294967295. A plain sign extension to 64 bits would
    // print 18446744073709551615 instead.
    wide_offsets = false;
    for (const Print32Case &c : print32_cases) {
        char text[64];
        snprintf(text, sizeof text, "%" PRId64 " %" PRIu64 " %.8" PRIX64, (int64_t)c.value,
                 offset_digits(c.value), offset_digits(c.value));
        EXPECT_STREQ(text, c.expected) << "value " << c.value;
        snprintf(text, sizeof text, "%" PRId32 " %" PRIu32 " %.8" PRIX32, c.value,
                 as_uint32(c.value), as_uint32(c.value));
        EXPECT_STREQ(text, c.expected) << "value " << c.value;
    }
}

TEST(OffsetArithmetic, WrapsOnSmallArchivesAndNotOnWideOnes)
{
    wide_offsets = false;
    EXPECT_EQ(add_offsets(INT32_MAX, 1), INT32_MIN);
    EXPECT_EQ(sub_offsets(INT32_MIN, 1), INT32_MAX);
    // The exact result, 2147483648, does not fit in 32 signed bits and wraps back to INT32_MIN.
    EXPECT_EQ(sub_offsets(0, INT32_MIN), INT32_MIN);
    EXPECT_EQ(offset_field(0xFFFFFFFFu), -1);
    wide_offsets = true;
    EXPECT_EQ(add_offsets(INT32_MAX, 1), (int64_t)INT32_MAX + 1);
    EXPECT_EQ(offset_field(0xFFFFFFFFu), 4294967295LL);
    wide_offsets = false;
}

TEST(EndRecord, DecodesEveryFieldAndTheExpectedOffset)
{
    wide_offsets = false;
    // Bytes 12 to 15 hold the size 0x7FFFFFFF and bytes 16 to 19 the offset 1. Their sum is one
    // past INT32_MAX, so expected_offset wraps.
    const uint8_t raw[22] = {'P',  'K',  5,    6,    0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04,
                             0x00, 0xFF, 0xFF, 0xFF, 0x7F, 0x01, 0x00, 0x00, 0x00, 0x09, 0x01};
    EndCentralRecord end = {};
    decode_end_record(raw, &end);
    EXPECT_EQ(end.this_disk, 1);
    EXPECT_EQ(end.directory_disk, 2);
    EXPECT_EQ(end.entries_here, 3);
    EXPECT_EQ(end.entries_total, 4);
    EXPECT_EQ(end.directory_size, INT32_MAX);
    EXPECT_EQ(end.directory_offset, 1);
    EXPECT_EQ(end.comment_length, 0x0109);
    EXPECT_EQ(end.expected_offset, INT32_MIN); // wrapped, and no error
}
