// Unit tests of the extra-field list's times: the 32-bit conversion gives
// the calendar's text for every day a 32-bit Unix time reaches.
#include "report/extra_report.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>

#include "archive/calendar.h"
#include "report/text_builder.h"

static std::string general_text(int32_t seconds)
{
    char text[64];
    char *end = PUT_LITERAL(put_datetime(text, civil_from_unix_time(seconds), ' '), " UTC");
    return std::string(text, (size_t)(end - text));
}

static std::string block_text(int32_t seconds)
{
    char text[64];
    return std::string(text, (size_t)(put_block_unix_time(text, seconds) - text));
}

TEST(BlockUnixTime, WrittenOutForSomeMoments)
{
    const struct {
        int32_t seconds;
        const char *expected;
    } cases[] = {
        {0, "1970-01-01 00:00:00 UTC"},         {-1, "1969-12-31 23:59:59 UTC"},
        {INT32_MIN, "1901-12-13 20:45:52 UTC"}, {INT32_MAX, "2038-01-19 03:14:07 UTC"},
        {951782400, "2000-02-29 00:00:00 UTC"}, // a leap day of a year divisible by 400
        {382140000, "1982-02-09 22:00:00 UTC"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(block_text(c.seconds), c.expected) << c.seconds;
}

// Every day from the earliest to the latest 32-bit time, at its first and
// last second and at a second in between, and both ends of the range.
TEST(BlockUnixTime, MatchesTheCalendarOnEveryDay)
{
    const int64_t day = 86400;
    for (int64_t start = (INT32_MIN / day - 1) * day; start <= INT32_MAX; start += day) {
        for (int64_t offset : {(int64_t)0, (int64_t)45296, day - 1}) {
            int64_t seconds = start + offset;
            if (seconds < INT32_MIN || seconds > INT32_MAX)
                continue;
            ASSERT_EQ(block_text((int32_t)seconds), general_text((int32_t)seconds)) << seconds;
        }
    }
    EXPECT_EQ(block_text(INT32_MIN), general_text(INT32_MIN));
    EXPECT_EQ(block_text(INT32_MAX), general_text(INT32_MAX));
}
