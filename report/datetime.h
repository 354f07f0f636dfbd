// report/datetime.h: a member's MS-DOS date and time in the two styles the
// listings print.
#pragma once
#include <cstdint>
#include <cstring>

#include "report/text_builder.h"

enum DateStyle {
    DATE_ONE_LINE, // " 5-Aug-92 14:03": day, month, years since 1900
    DATE_VERBOSE,  // "5 Aug 1992 14:03:08"
};

enum { DATETIME_SIZE = 32 }; // room for either style, terminator included

// Appends the date and time at `at`, as the text builders do; returns its end.
char *put_entry_datetime(char *at, uint16_t dos_date, uint16_t dos_time, DateStyle style);

// The same text, terminated.
void format_entry_datetime(uint16_t dos_date, uint16_t dos_time, DateStyle style,
                           char text[DATETIME_SIZE]);

// The pieces of the one-line style, each stored whole at a fixed width:
// the one-line listings print a date on every line.
struct OneLineDateTables {
    char day[32][2];   // " 0" to "31"
    char month[16][8]; // "-Jan-" to "-Dec-", "-???-" outside the table; 5 bytes used
    char year[128][4]; // years since 1900 and the blank behind: "80 " to "207 "
    constexpr OneLineDateTables() : day(), month(), year()
    {
        const char names[] = "???JanFebMarAprMayJunJulAugSepOctNovDec??????????????????";
        for (int d = 0; d < 32; ++d) {
            day[d][0] = d < 10 ? ' ' : (char)('0' + d / 10);
            day[d][1] = (char)('0' + d % 10);
        }
        for (int m = 0; m < 16; ++m) {
            month[m][0] = '-';
            for (int i = 0; i < 3; ++i)
                month[m][1 + i] = names[3 * m + i];
            month[m][4] = '-';
        }
        for (int y = 0; y < 128; ++y) {
            int since_1900 = 80 + y;
            char *text = year[y];
            if (since_1900 >= 100)
                *text++ = (char)('0' + since_1900 / 100);
            *text++ = (char)('0' + since_1900 / 10 % 10);
            *text++ = (char)('0' + since_1900 % 10);
            *text = ' ';
        }
    }
};
inline constexpr OneLineDateTables one_line_date_tables;

// The one-line style, as put_entry_datetime writes it; writes nothing
// behind the end it returns.
inline char *put_one_line_datetime(char *at, uint16_t dos_date, uint16_t dos_time)
{
    const OneLineDateTables &tables = one_line_date_tables;
    unsigned year = (unsigned)dos_date >> 9;
    memcpy(at, tables.day[dos_date & 0x1FU], 2);
    memcpy(at + 2, tables.month[(dos_date >> 5) & 0x0FU], 8); // the year overwrites 3 bytes
    memcpy(at + 7, tables.year[year], 4);
    at += year < 20 ? 10 : 11; // a third digit from 2000 on
    memcpy(at, digit_pairs + 2 * ((dos_time >> 11) & 0x1FU), 2);
    at[2] = ':';
    memcpy(at + 3, digit_pairs + 2 * ((dos_time >> 5) & 0x3FU), 2);
    return at + 5;
}
