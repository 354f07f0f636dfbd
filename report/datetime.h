// report/datetime.h: a member's MS-DOS date and time in the two styles the
// listings print.
#pragma once
#include <cstdint>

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
