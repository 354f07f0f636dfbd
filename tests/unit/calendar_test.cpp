// Unit tests of the calendar: which MS-DOS dates name a day (leap years by
// the Gregorian rule) and the ISO 8601 text of a moment.
#include "archive/calendar.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>

namespace
{

// Packs a date into the MS-DOS word: years since 1980 from bit 9, the month from bit 5, the day in
// the low five bits. 1992-08-05 gives 12 << 9 | 8 << 5 | 5 = 0x1905. Nothing is masked or checked,
// so the tests can also build month 0, month 13 or day 0; a month above 15 or a day above 31 would
// spill into the field above it.
uint16_t dos_date(unsigned year, unsigned month, unsigned day)
{
    return (uint16_t)((year - 1980) << 9 | month << 5 | day);
}

// Packs a time of day likewise: 14:03:16 gives 14 << 11 | 3 << 5 | 8 = 0x7068. Seconds are stored
// halved, so an odd second loses one, while 60 becomes 30 and still fits its five bits. Hour 24
// and minute 60 fit their fields too, which lets the refusal cases be written plainly.
uint16_t dos_time(unsigned hour, unsigned minute, unsigned second)
{
    return (uint16_t)(hour << 11 | minute << 5 | second / 2);
}

std::string iso_text(const CivilTime &time)
{
    // The string takes its length from the count that put_iso_datetime returns, so the comparison
    // covers exactly the characters reported as written and needs no terminator.
    char text[ISO_DATETIME_SIZE];
    return std::string(text, put_iso_datetime(text, time));
}

TEST(Calendar, DosFieldsAsStored)
{
    DosDateTime t = dos_date_time(0x1905, 0x7068); // 1992-08-05 14:03:16
    EXPECT_EQ(t.year, 1992u);
    EXPECT_EQ(t.month, 8u);
    EXPECT_EQ(t.day, 5u);
    EXPECT_EQ(t.hour, 14u);
    EXPECT_EQ(t.minute, 3u);
    EXPECT_EQ(t.second, 16u);
    // Out-of-range fields are kept as they are.
    t = dos_date_time(0xFFFF, 0xFFFF);
    // With all bits set each field holds its maximum: 1980 + 127 = 2107 for the year, and 31 * 2 =
    // 62 for the second.
    EXPECT_EQ(t.year, 2107u);
    EXPECT_EQ(t.month, 15u);
    EXPECT_EQ(t.day, 31u);
    EXPECT_EQ(t.hour, 31u);
    EXPECT_EQ(t.minute, 63u);
    EXPECT_EQ(t.second, 62u);
}

TEST(Calendar, DosDateThatNamesADay)
{
    const struct {
        const char *what;
        uint16_t date, time;
        const char *text; // nullptr: no moment
    } cases[] = {
        {"the first moment", dos_date(1980, 1, 1), dos_time(0, 0, 0), "1980-01-01T00:00:00"},
        {"the last moment", dos_date(2107, 12, 31), dos_time(23, 59, 58), "2107-12-31T23:59:58"},
        {"leap day of a leap year", dos_date(2024, 2, 29), dos_time(9, 26, 52),
         "2024-02-29T09:26:52"},
        {"leap day of a year divisible by 400", dos_date(2000, 2, 29), dos_time(12, 0, 0),
         "2000-02-29T12:00:00"},
        {"leap day of a common year", dos_date(2023, 2, 29), dos_time(0, 0, 0), nullptr},
        {"leap day of a year divisible by 100 only", dos_date(2100, 2, 29), dos_time(0, 0, 0),
         nullptr},
        {"February 30", dos_date(2024, 2, 30), dos_time(0, 0, 0), nullptr},
        {"April 30", dos_date(1999, 4, 30), dos_time(0, 0, 0), "1999-04-30T00:00:00"},
        {"April 31", dos_date(1999, 4, 31), dos_time(0, 0, 0), nullptr},
        {"December 31", dos_date(1999, 12, 31), dos_time(0, 0, 0), "1999-12-31T00:00:00"},
        {"day 0", dos_date(1999, 5, 0), dos_time(0, 0, 0), nullptr},
        {"month 0", dos_date(1999, 0, 1), dos_time(0, 0, 0), nullptr},
        {"month 13", dos_date(1999, 13, 1), dos_time(0, 0, 0), nullptr},
        {"hour 24", dos_date(1999, 5, 1), dos_time(24, 0, 0), nullptr},
        {"minute 60", dos_date(1999, 5, 1), dos_time(23, 60, 0), nullptr},
        {"second 60", dos_date(1999, 5, 1), dos_time(23, 59, 60), nullptr},
    };
    for (const auto &c : cases) {
        // The sevens are a marker. A refused date must leave the year at 7, and an accepted one
        // must overwrite the ticks with 0, as the MS-DOS format has no fraction of a second.
        CivilTime time = {7, 7, 7, 7, 7, 7, 7};
        bool named = civil_from_dos(dos_date_time(c.date, c.time), &time);
        EXPECT_EQ(named, c.text != nullptr) << c.what;
        if (c.text != nullptr) {
            EXPECT_EQ(iso_text(time), c.text) << c.what;
            EXPECT_EQ(time.ticks, 0u) << c.what;
        } else {
            EXPECT_EQ(time.year, 7) << c.what << ": untouched";
        }
    }
}

// The inline check of the stored words answers as civil_from_dos: every
// date with the edges of the clock, every time with dates around the leap
// days.
TEST(Calendar, DosWordsNameAMomentExactlyWhenTheCalendarSaysSo)
{
    // The first and last valid times, then one step too far in the second, the minute and the
    // hour, and last all bits set.
    const uint16_t times[] = {
        0,     dos_time(23, 59, 58), dos_time(23, 59, 60), dos_time(23, 60, 0), dos_time(24, 0, 0),
        0xFFFF};
    // The counter is wider than the word it feeds: a uint16_t would wrap from 0xFFFF to 0 and the
    // loop would not end.
    for (uint32_t date = 0; date <= 0xFFFF; ++date) {
        for (uint16_t time : times) {
            CivilTime civil;
            EXPECT_EQ(dos_words_name_moment((uint16_t)date, time),
                      civil_from_dos(dos_date_time((uint16_t)date, time), &civil))
                << "date " << date << ", time " << time;
        }
    }
    // 2000 and 2104 have a February 29 and 2100 has none, so the second date must be refused at
    // all times of day, while February 28 of 2100 is still a day.
    const uint16_t dates[] = {dos_date(2000, 2, 29), dos_date(2100, 2, 29), dos_date(2104, 2, 29),
                              dos_date(2100, 2, 28), dos_date(1999, 12, 31)};
    for (uint16_t date : dates) {
        for (uint32_t time = 0; time <= 0xFFFF; ++time) {
            CivilTime civil;
            EXPECT_EQ(dos_words_name_moment(date, (uint16_t)time),
                      civil_from_dos(dos_date_time(date, (uint16_t)time), &civil))
                << "date " << date << ", time " << time;
        }
    }
}

TEST(Calendar, IsoTextOfAnyYear)
{
    // Years are padded to four digits and grow beyond that when needed; a minus sign comes in
    // front of the padding. The ticks of the last case are dropped, not rounded up to second 11.
    const struct {
        CivilTime time;
        const char *text;
    } cases[] = {
        {{1601, 1, 1, 0, 0, 0, 0}, "1601-01-01T00:00:00"},
        {{999, 3, 4, 5, 6, 7, 0}, "0999-03-04T05:06:07"},
        {{0, 12, 31, 23, 59, 59, 0}, "0000-12-31T23:59:59"},
        {{-1, 1, 1, 0, 0, 0, 0}, "-0001-01-01T00:00:00"},
        {{60056, 5, 28, 5, 36, 10, 9999999}, "60056-05-28T05:36:10"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(iso_text(c.time), c.text);
}

// The block lines of the verbose report part date and time with a space.
TEST(Calendar, DateAndTimeApartByTheSeparatorGiven)
{
    char text[ISO_DATETIME_SIZE];
    const CivilTime time = {2024, 3, 14, 9, 20, 0, 1234567};
    EXPECT_EQ(std::string(text, put_datetime(text, time, ' ')), "2024-03-14 09:20:00");
}

} // namespace
