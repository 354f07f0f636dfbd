// archive/calendar.h: the moments the format stores (an MS-DOS date and
// time, a Windows FILETIME, a Unix time) on one calendar, and their ISO
// 8601 text.
#pragma once
#include <cstdint>

// A moment in UTC on the proleptic Gregorian calendar.
struct CivilTime {
    int64_t year;
    unsigned month; // 1 to 12
    unsigned day;   // 1 to 31
    unsigned hour;
    unsigned minute;
    unsigned second;
    uint32_t ticks; // 100-ns intervals into the second, 0 to 9,999,999
};

// The moment a FILETIME stands for (100-ns intervals since 1601-01-01 UTC):
// 0 is 1601-01-01 00:00:00, the largest value falls in the year 60056.
CivilTime civil_from_filetime(uint64_t filetime);

// The moment of a Unix time (seconds since 1970-01-01 UTC, negative
// before), with no ticks.
CivilTime civil_from_unix_time(int64_t seconds);

// The fields of an MS-DOS date and time as stored, unchecked: a damaged
// date shows what the archive holds (month 0 or 13, day 0, hour 31).
struct DosDateTime {
    unsigned year; // 1980 to 2107
    unsigned month;
    unsigned day;
    unsigned hour;
    unsigned minute;
    unsigned second; // twice the stored value: 0 to 62
};
inline DosDateTime dos_date_time(uint16_t dos_date, uint16_t dos_time)
{
    return DosDateTime{
        1980U + ((dos_date >> 9) & 0x7FU), (dos_date >> 5) & 0x0FU, dos_date & 0x1FU,
        (dos_time >> 11) & 0x1FU,          (dos_time >> 5) & 0x3FU, (dos_time & 0x1FU) * 2U};
}

// The moment of the fields when they name one on the calendar (the month
// has that day, the clock that time); false otherwise, *time untouched.
bool civil_from_dos(const DosDateTime &dos, CivilTime *time);

enum { ISO_DATETIME_SIZE = 32 }; // the longest text below, with room to spare

// "YYYY-MM-DD" separator "HH:MM:SS" at `at`, the year in four digits at
// least and a '-' in front of a negative one; returns the end (no
// terminator).
char *put_datetime(char *at, const CivilTime &time, char separator);
// "YYYY-MM-DDTHH:MM:SS", as ISO 8601 writes it.
inline char *put_iso_datetime(char *at, const CivilTime &time)
{
    return put_datetime(at, time, 'T');
}
