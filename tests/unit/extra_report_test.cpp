// Unit tests of the extra-field list: the 32-bit conversion of its times
// gives the calendar's text for every day a 32-bit Unix time reaches, and
// the commonest fields are listed as the walk lists them.
#include "report/extra_report.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "archive/calendar.h"
#include "platform/output.h"
#include "report/text_builder.h"
#include "test_support.h"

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

// The list of a member's whole extra field, built through the real output
// stream as the verbose report builds it.
static std::string block_list_text(const std::vector<uint8_t> &field)
{
    CapturedStreams streams;
    CentralEntry entry = {};
    char *at = out_reserve(EXTRA_LIST_HEADING_SIZE);
    out_commit(put_extra_block_list(at, &entry, field.data(), field.size(), nullptr, 0));
    return streams.out_text();
}

// 382140000 is 1982-02-09 22:00:00 UTC.
static const std::vector<uint8_t> modified_stamp = {0x55, 0x54, 5, 0, 1, 0x60, 0xFE, 0xC6, 0x16};

static std::vector<uint8_t> joined(std::vector<uint8_t> first, const std::vector<uint8_t> &second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The commonest fields are listed from literals, without a walk: exactly as
// the walk lists them, and the fields just outside their form as well.
TEST(BlockList, CommonFieldsAndTheirNeighbours)
{
    const std::string one = "\n  The extra field holds 1 block:\n";
    const std::string two = "\n  The extra field holds 2 blocks:\n";
    const std::string stamp_line =
        "    ID 0x5455, extended timestamp, 5 bytes: modified 1982-02-09 22:00:00 UTC\n";
    const std::vector<uint8_t> ids = {0x75, 0x78, 11, 0, 1, 4, 0x04, 0x04, 0, 0, 4, 107, 0, 0, 0};
    const std::vector<uint8_t> ids_version_2 = {0x75, 0x78, 11, 0,   2, 4, 0x04, 0x04,
                                                0,    0,    4,  107, 0, 0, 0};
    const std::vector<uint8_t> short_ids = {0x75, 0x78, 7, 0, 1, 2, 0x04, 0x04, 2, 107, 0};
    std::vector<uint8_t> stamp_all_flags = modified_stamp;
    stamp_all_flags[4] = 7; // a central header's stamp holds the first time only
    std::vector<uint8_t> stamp_accessed = modified_stamp;
    stamp_accessed[4] = 2;
    const struct {
        const char *what;
        std::vector<uint8_t> field;
        std::string expected;
    } cases[] = {
        {"the modification time", modified_stamp, one + stamp_line},
        {"three flags, one time", stamp_all_flags, one + stamp_line},
        {"the access time alone", stamp_accessed,
         one + "    ID 0x5455, extended timestamp, 5 bytes: accessed 1982-02-09 22:00:00 UTC\n"},
        {"the time and four-byte IDs", joined(modified_stamp, ids),
         two + stamp_line + "    ID 0x7875, Unix UID/GID, 11 bytes: UID 1028, GID 107\n"},
        {"IDs of version 2", joined(modified_stamp, ids_version_2),
         two + stamp_line + "    ID 0x7875, Unix UID/GID, 11 bytes\n"},
        {"two-byte IDs", joined(modified_stamp, short_ids),
         two + stamp_line + "    ID 0x7875, Unix UID/GID, 7 bytes: UID 1028, GID 107\n"},
        {"a byte of padding behind the time", joined(modified_stamp, {0}),
         one + stamp_line + "    1 byte of padding\n"},
        {"the IDs first", joined(ids, modified_stamp),
         two + "    ID 0x7875, Unix UID/GID, 11 bytes: UID 1028, GID 107\n" + stamp_line},
    };
    for (const auto &c : cases)
        EXPECT_EQ(block_list_text(c.field), c.expected) << c.what;
}
