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

// The date of a day within an era of 400 Gregorian years whose years start
// in March, so the leap day ends a year: day_of_era 0 is March 1st of the
// era's first year. The one rule for every width of day count (Int: a
// signed or unsigned type wide enough for the year).
template <typename Int>
struct EraDate {
    Int year;
    Int month; // 1 to 12
    Int day;   // 1 to 31
};
template <typename Int>
inline EraDate<Int> date_in_era(Int era, Int day_of_era)
{
    Int year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    Int day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    Int month_from_march = (5 * day_of_year + 2) / 153;
    Int day = day_of_year - (153 * month_from_march + 2) / 5 + 1;
    Int month = month_from_march < 10 ? month_from_march + 3 : month_from_march - 9;
    return {year_of_era + era * 400 + (month <= 2 ? Int(1) : Int(0)), month, day};
}
enum : uint32_t { DAYS_PER_ERA = 146097 }; // 400 Gregorian years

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

// civil_from_dos's answer from the two words as stored, without the
// moment: inline and without a branch, for the JSON listing's every member.
// An MS-DOS year is 1980 to 2107, where every fourth year is a leap year
// but 2100.
inline bool dos_words_name_moment(uint16_t dos_date, uint16_t dos_time)
{
    static constexpr uint8_t month_days[16] = {0,  31, 28, 31, 30, 31, 30, 31,
                                               31, 30, 31, 30, 31, 0,  0,  0};
    unsigned years = (unsigned)dos_date >> 9; // since 1980
    unsigned month = ((unsigned)dos_date >> 5) & 0x0FU;
    unsigned day = (unsigned)dos_date & 0x1FU;
    unsigned leap_day = (unsigned)((years % 4 == 0) & (years != 2100 - 1980) & (month == 2));
    unsigned hour = (unsigned)dos_time >> 11;
    unsigned minute = ((unsigned)dos_time >> 5) & 0x3FU;
    unsigned half_seconds = (unsigned)dos_time & 0x1FU;
    return (day >= 1) & (day <= month_days[month] + leap_day) & (hour <= 23) & (minute <= 59) &
           (half_seconds <= 29);
}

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
