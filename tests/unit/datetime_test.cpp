// Unit tests of the member's date and time as the one-line listings and
// the verbose report show them.
#include "report/datetime.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>

struct DatetimeCase {
    DateStyle style;
    uint16_t dos_date;
    uint16_t dos_time;
    const char *expected;
};
static const DatetimeCase datetime_cases[] = {
    // day 5, month 8, year offset 12; 14:03:16
    {DATE_ONE_LINE, 0x1905, 0x7068, " 5-Aug-92 14:03"},
    {DATE_VERBOSE, 0x1905, 0x7068, "5 Aug 1992 14:03:16"},
    // the first day the format can hold, midnight
    {DATE_ONE_LINE, 0x0021, 0x0000, " 1-Jan-80 00:00"},
    {DATE_VERBOSE, 0x0021, 0x0000, "1 Jan 1980 00:00:00"},
    // 2000-01-01: the one-line year counts from 1900 and so has three digits
    {DATE_ONE_LINE, 0x2821, 0x0000, " 1-Jan-100 00:00"},
    {DATE_VERBOSE, 0x2821, 0x0000, "1 Jan 2000 00:00:00"},
    // 2007-07-14 06:30:02
    {DATE_ONE_LINE, 0x36EE, 0x33C1, "14-Jul-107 06:30"},
    {DATE_VERBOSE, 0x36EE, 0x33C1, "14 Jul 2007 06:30:02"},
    // 2107-12-31 23:59:58, the last year offset (127)
    {DATE_ONE_LINE, 0xFF9F, 0xBF7D, "31-Dec-207 23:59"},
    {DATE_VERBOSE, 0xFF9F, 0xBF7D, "31 Dec 2107 23:59:58"},
    // month 0 and months 13 to 15 lie outside the month table
    {DATE_ONE_LINE, 0x0000, 0x0000, " 0-\?\?\?-80 00:00"},
    {DATE_VERBOSE, 0x0000, 0x0000, "0 ??? 1980 00:00:00"},
    {DATE_ONE_LINE, 0x19A5, 0x0000, " 5-\?\?\?-92 00:00"},
    {DATE_VERBOSE, 0x19A5, 0x0000, "5 ??? 1992 00:00:00"},
    {DATE_ONE_LINE, 0x01CA, 0x0000, "10-\?\?\?-80 00:00"},
    {DATE_VERBOSE, 0x01EA, 0x0000, "10 ??? 1980 00:00:00"},
    // month 12 is still in the table
    {DATE_ONE_LINE, 0x1981, 0x0000, " 1-Dec-92 00:00"},
    // no field is held to its range: day 0 and 31, hour 31, minute 63,
    // second 62 are printed as they are stored
    {DATE_ONE_LINE, 0xFFFF, 0xFFFF, "31-\?\?\?-207 31:63"},
    {DATE_VERBOSE, 0xFFFF, 0xFFFF, "31 ??? 2107 31:63:62"},
    {DATE_ONE_LINE, 0x1900, 0xC7A0, " 0-Aug-92 24:61"},
    {DATE_VERBOSE, 0x1900, 0xC7BF, "0 Aug 1992 24:61:62"},
};

TEST(FormatEntryDatetime, RendersBothStylesWithoutRangeChecks)
{
    for (const DatetimeCase &c : datetime_cases) {
        char text[DATETIME_SIZE];
        memset(text, 'Z', sizeof text);
        format_entry_datetime(c.dos_date, c.dos_time, c.style, text);
        EXPECT_STREQ(text, c.expected) << "style " << c.style << " date 0x" << std::hex
                                       << c.dos_date << " time 0x" << c.dos_time;
    }
}

TEST(FormatEntryDatetime, NamesEveryMonth)
{
    static const char *const one_line[] = {" 9-Jan-92 00:00", " 9-Feb-92 00:00", " 9-Mar-92 00:00",
                                           " 9-Apr-92 00:00", " 9-May-92 00:00", " 9-Jun-92 00:00",
                                           " 9-Jul-92 00:00", " 9-Aug-92 00:00", " 9-Sep-92 00:00",
                                           " 9-Oct-92 00:00", " 9-Nov-92 00:00", " 9-Dec-92 00:00"};
    static const char *const verbose[] = {
        "9 Jan 1992 00:00:00", "9 Feb 1992 00:00:00", "9 Mar 1992 00:00:00", "9 Apr 1992 00:00:00",
        "9 May 1992 00:00:00", "9 Jun 1992 00:00:00", "9 Jul 1992 00:00:00", "9 Aug 1992 00:00:00",
        "9 Sep 1992 00:00:00", "9 Oct 1992 00:00:00", "9 Nov 1992 00:00:00", "9 Dec 1992 00:00:00"};
    for (unsigned month = 1; month <= 12; ++month) {
        uint16_t date = (uint16_t)(12u << 9 | month << 5 | 9u);
        char text[DATETIME_SIZE];
        format_entry_datetime(date, 0, DATE_ONE_LINE, text);
        EXPECT_STREQ(text, one_line[month - 1]) << "month " << month;
        format_entry_datetime(date, 0, DATE_VERBOSE, text);
        EXPECT_STREQ(text, verbose[month - 1]) << "month " << month;
    }
}

// The one-line style of every date the field holds, and of every hour and
// minute, against the same conversions done by snprintf; nothing is written
// behind the terminator.
static void expect_one_line(uint16_t dos_date, uint16_t dos_time)
{
    static const char *const months[] = {"???", "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul",
                                         "Aug", "Sep", "Oct", "Nov", "Dec", "???", "???", "???"};
    char expected[DATETIME_SIZE];
    snprintf(expected, sizeof expected, "%2u-%s-%u %02u:%02u", dos_date & 0x1Fu,
             months[(dos_date >> 5) & 0x0Fu], 80u + (dos_date >> 9), (dos_time >> 11) & 0x1Fu,
             (dos_time >> 5) & 0x3Fu);
    char text[DATETIME_SIZE];
    memset(text, 'Z', sizeof text);
    format_entry_datetime(dos_date, dos_time, DATE_ONE_LINE, text);
    ASSERT_STREQ(text, expected) << "date 0x" << std::hex << dos_date << " time 0x" << dos_time;
    size_t length = strlen(expected);
    for (size_t i = length + 1; i < sizeof text; ++i)
        ASSERT_EQ(text[i], 'Z') << "date 0x" << std::hex << dos_date << " byte " << std::dec << i;
}

TEST(FormatEntryDatetime, OneLineStyleOfEveryDateAndEveryTime)
{
    for (unsigned date = 0; date <= 0xFFFF && !HasFatalFailure(); ++date)
        expect_one_line((uint16_t)date, 0x7068);
    // The seconds are not shown.
    for (unsigned time = 0; time <= 0xFFFF && !HasFatalFailure(); time += 0x20)
        expect_one_line(0x36EE, (uint16_t)time);
}
