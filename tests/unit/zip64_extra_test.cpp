// The values a member's ZIP64 extra block supplies: only for the header
// fields at their sentinels, in the block's fixed order, from the first
// well-formed ZIP64 block; a block that ends early supplies what it holds.
#include "archive/zip64_extra.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace
{

// Writes the value least significant byte first and drops whatever does not fit the width:
// le(0x01020304, 5) gives 04 03 02 01 00. The width must not exceed 8, since shifting a 64-bit
// value by 64 or more is undefined.
std::vector<uint8_t> le(uint64_t value, int width)
{
    std::vector<uint8_t> bytes;
    for (int i = 0; i < width; ++i)
        bytes.push_back((uint8_t)(value >> (8 * i)));
    return bytes;
}

// A block: ID, declared size (by default its data's), data.
std::vector<uint8_t> block(uint16_t id, const std::vector<std::vector<uint8_t>> &values,
                           int declared = -1)
{
    std::vector<uint8_t> data;
    // The values follow each other without padding, so their widths alone decide where each one
    // starts: le(11, 8) and le(12, 4) make 12 bytes, enough for one 8-byte value but not for two.
    for (const auto &v : values)
        data.insert(data.end(), v.begin(), v.end());
    std::vector<uint8_t> out = le(id, 2);
    // A declared size changes only the header, never the data: block(1, {le(33, 8)}, 9) announces
    // 9 bytes but carries 8. Only a negative number selects the real size, so 0 can be declared as
    // well.
    auto size = le(declared >= 0 ? (uint64_t)declared : data.size(), 2);
    out.insert(out.end(), size.begin(), size.end());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// Nothing separates the parts, so a second block can be found only through the declared size of
// the one before it.
std::vector<uint8_t> join(const std::vector<std::vector<uint8_t>> &parts)
{
    std::vector<uint8_t> out;
    for (const auto &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// In the input columns these mark a field as asking for its ZIP64 value; in the effect columns
// they mean that the field kept what the header recorded.
const uint32_t S32 = 0xFFFFFFFFu;
const uint16_t S16 = 0xFFFF;
const uint64_t MAX64 = UINT64_MAX;

// The rows fill this by position, so members must stay in this order; swapping neighbours of the
// same type would still compile and silently change the cases.
struct ExtraCase {
    const char *what;
    uint32_t unpacked, packed, offset; // header fields as recorded
    uint16_t disk;
    std::vector<uint8_t> extra;
    Zip64ExtraOutcome outcome;
    uint64_t unpacked_effect, packed_effect, offset_effect;
    // Wider than the header's 16 bits because a block can supply a larger number, such as 70000.
    uint32_t disk_effect;
    // Flags for the fields the block really supplied, not for those at a sentinel: with three
    // sentinels and 12 bytes of data, only ZIP64_UNCOMPRESSED_SIZE is expected.
    unsigned fields;
};

const ExtraCase extra_cases[] = {
    {"sizes only", S32, S32, 100, 0, block(1, {le(5000000000u, 8), le(4000000000u, 8)}),
     ZIP64_EXTRA_TAKEN, 5000000000u, 4000000000u, 100, 0,
     ZIP64_UNCOMPRESSED_SIZE | ZIP64_COMPRESSED_SIZE},
    {"offset only", 10, 20, S32, 0, block(1, {le(6000000000u, 8)}), ZIP64_EXTRA_TAKEN, 10, 20,
     6000000000u, 0, ZIP64_LOCAL_OFFSET},
    {"uncompressed size only", S32, 20, 30, 0, block(1, {le(7, 8)}), ZIP64_EXTRA_TAKEN, 7, 20, 30,
     0, ZIP64_UNCOMPRESSED_SIZE},
    {"all four", S32, S32, S32, S16, block(1, {le(1, 8), le(2, 8), le(3, 8), le(4, 4)}),
     ZIP64_EXTRA_TAKEN, 1, 2, 3, 4, 15},
    {"the compressed size alone is first in the block", 10, S32, 30, 0, block(1, {le(9, 8)}),
     ZIP64_EXTRA_TAKEN, 10, 9, 30, 0, ZIP64_COMPRESSED_SIZE},
    {"24 bytes, two sentinels: the surplus is ignored", S32, S32, 30, 0,
     block(1, {le(11, 8), le(12, 8), le(13, 8)}), ZIP64_EXTRA_TAKEN, 11, 12, 30, 0,
     ZIP64_UNCOMPRESSED_SIZE | ZIP64_COMPRESSED_SIZE},
    {"too short: the first value taken, the rest classic", S32, S32, S32, 0,
     block(1, {le(11, 8), le(12, 4)}), ZIP64_EXTRA_TOO_SHORT, 11, S32, S32, 0,
     ZIP64_UNCOMPRESSED_SIZE},
    {"empty block", S32, 20, 30, 0, block(1, {}), ZIP64_EXTRA_TOO_SHORT, S32, 20, 30, 0, 0},
    {"two ZIP64 blocks: the second is ignored", S32, 20, 30, 0,
     join({block(1, {le(21, 8)}), block(1, {le(22, 8)})}), ZIP64_EXTRA_TAKEN, 21, 20, 30, 0,
     ZIP64_UNCOMPRESSED_SIZE},
    {"after another block", S32, 20, 30, 0,
     join({block(0x5455, {le(0x01020304, 5)}), block(1, {le(31, 8)})}), ZIP64_EXTRA_TAKEN, 31, 20,
     30, 0, ZIP64_UNCOMPRESSED_SIZE},
    {"before another block", S32, 20, 30, 0,
     join({block(1, {le(32, 8)}), block(0x7875, {le(0x04E80401, 4)})}), ZIP64_EXTRA_TAKEN, 32, 20,
     30, 0, ZIP64_UNCOMPRESSED_SIZE},
    {"a block overrunning the field is not one", S32, 20, 30, 0, block(1, {le(33, 8)}, 9),
     ZIP64_EXTRA_ABSENT, S32, 20, 30, 0, 0},
    {"a block after an overrunning one is not looked at", S32, 20, 30, 0,
     join({block(0x5455, {le(1, 4)}, 200), block(1, {le(34, 8)})}), ZIP64_EXTRA_ABSENT, S32, 20, 30,
     0, 0},
    {"a ZIP64 block without a sentinel changes nothing", 10, 20, 30, 0, block(1, {le(35, 8)}),
     ZIP64_EXTRA_ABSENT, 10, 20, 30, 0, 0},
    {"sentinels without a ZIP64 block are real values", S32, S32, S32, S16,
     block(0x5455, {le(1, 5)}), ZIP64_EXTRA_ABSENT, S32, S32, S32, S16, 0},
    {"three bytes cannot hold a block header",
     S32,
     20,
     30,
     0,
     {1, 0, 8},
     ZIP64_EXTRA_ABSENT,
     S32,
     20,
     30,
     0,
     0},
    {"values of 2^64 - 1", S32, S32, S32, 0, block(1, {le(MAX64, 8), le(MAX64, 8), le(MAX64, 8)}),
     ZIP64_EXTRA_TAKEN, MAX64, MAX64, MAX64, 0, 7},
    {"the disk alone", 10, 20, 30, S16, block(1, {le(70000, 4)}), ZIP64_EXTRA_TAKEN, 10, 20, 30,
     70000, ZIP64_DISK_NUMBER},
    {"all four asked for, the disk missing: the three sizes taken", S32, S32, S32, S16,
     block(1, {le(41, 8), le(42, 8), le(43, 8)}), ZIP64_EXTRA_TOO_SHORT, 41, 42, 43, S16, 7},
    {"the block first, then a second ZIP64 block that would hold more", S32, S32, 30, 0,
     join({block(1, {le(44, 8)}), block(1, {le(45, 8), le(46, 8)})}), ZIP64_EXTRA_TOO_SHORT, 44,
     S32, 30, 0, ZIP64_UNCOMPRESSED_SIZE},
};

TEST(Zip64Extra, TakesTheValuesTheSentinelsAskFor)
{
    for (const ExtraCase &c : extra_cases) {
        // A fresh zeroed entry for each row keeps values and flags of the previous row out of the
        // comparison.
        CentralEntry entry = {};
        // The cast turns 0xFFFFFFFF into -1, yet rows that keep it expect 4294967295, so a
        // sign-extending conversion to 64 bits would fail here.
        entry.header.unpacked_size = (int32_t)c.unpacked;
        entry.header.packed_size = (int32_t)c.packed;
        entry.header.local_offset = (int32_t)c.offset;
        entry.header.first_disk = c.disk;
        // Comes before the block is applied, as the block's values must win over the recorded
        // ones.
        take_recorded_values(&entry);
        // A copy of exactly the field's length: a read beyond it shows
        // under the address sanitizer.
        std::vector<uint8_t> extra(c.extra);
        // EXPECT lets the remaining fields and rows run after a mismatch, and the row's text tells
        // which case failed.
        EXPECT_EQ(take_zip64_extra_values(&entry, extra.data(), extra.size()), c.outcome) << c.what;
        EXPECT_EQ(entry.unpacked_size, c.unpacked_effect) << c.what;
        EXPECT_EQ(entry.packed_size, c.packed_effect) << c.what;
        EXPECT_EQ(entry.local_offset, c.offset_effect) << c.what;
        EXPECT_EQ(entry.first_disk, c.disk_effect) << c.what;
        EXPECT_EQ(entry.zip64_fields, c.fields) << c.what;
    }
}

} // namespace
