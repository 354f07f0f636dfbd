// The JSON records' own decimal numbers: the text put_unsigned writes, at
// every change in the count of digits and at the edges of 32 bits.
#include "report/json/decimal.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>

#include "report/text_builder.h"

namespace
{

std::string json_text(uint64_t value)
{
    char text[32];
    return std::string(text, put_json_unsigned(text, value));
}

std::string general_text(uint64_t value)
{
    char text[32];
    return std::string(text, put_unsigned(text, value, 0, ' '));
}

TEST(JsonDecimal, WritesWhatPutUnsignedWrites)
{
    // Every power of ten and its neighbours, then the edges of 32 and 64 bits.
    for (uint64_t power = 1; power <= 10000000000000000000ULL; power *= 10) {
        for (uint64_t value : {power - 1, power, power + 1, 2 * power - 1, 9 * power + 1})
            EXPECT_EQ(json_text(value), general_text(value)) << value;
        if (power > UINT64_MAX / 10)
            break;
    }
    for (uint64_t value : {(uint64_t)0, (uint64_t)UINT32_MAX - 1, (uint64_t)UINT32_MAX,
                           (uint64_t)UINT32_MAX + 1, UINT64_MAX})
        EXPECT_EQ(json_text(value), general_text(value)) << value;
    // A sweep of values of every length within 32 bits.
    uint64_t value = 1;
    for (int i = 0; i < 100000; ++i) {
        value = value * 6364136223846793005ULL + 1442695040888963407ULL;
        uint32_t sample = (uint32_t)(value >> 32) >> (i % 32);
        ASSERT_EQ(json_text(sample), general_text(sample)) << sample;
    }
}

} // namespace
