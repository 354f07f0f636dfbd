// archive/calendar.cpp: days are counted from 1970-01-01 and turned into
// dates on eras of 400 years, so no moment a field can hold needs a table.
#include "archive/calendar.h"

#include <cstring>

enum : int64_t {
    SECONDS_PER_DAY = 86400,
    TICKS_PER_SECOND = 10000000,
    DAYS_1601_TO_1970 = 134774,
    DAYS_0000_03_01_TO_1970 = 719468, // from the start of a March-based year 0
};

// The date of a day counted from 1970-01-01 (negative before): its era
// counted down for a day before 0000-03-01.
static void set_civil_date(int64_t days, CivilTime *time)
{
    int64_t z = days + DAYS_0000_03_01_TO_1970;
    int64_t era = (z >= 0 ? z : z - (DAYS_PER_ERA - 1)) / DAYS_PER_ERA;
    EraDate<int64_t> date = date_in_era<int64_t>(era, z - era * DAYS_PER_ERA);
    time->year = date.year;
    time->month = (unsigned)date.month;
    time->day = (unsigned)date.day;
}

static void set_clock(int64_t second_of_day, CivilTime *time)
{
    time->hour = (unsigned)(second_of_day / 3600);
    time->minute = (unsigned)(second_of_day / 60 % 60);
    time->second = (unsigned)(second_of_day % 60);
}

CivilTime civil_from_filetime(uint64_t filetime)
{
    CivilTime time = {};
    uint64_t seconds = filetime / (uint64_t)TICKS_PER_SECOND;
    time.ticks = (uint32_t)(filetime % (uint64_t)TICKS_PER_SECOND);
    set_civil_date((int64_t)(seconds / (uint64_t)SECONDS_PER_DAY) - DAYS_1601_TO_1970, &time);
    set_clock((int64_t)(seconds % (uint64_t)SECONDS_PER_DAY), &time);
    return time;
}

CivilTime civil_from_unix_time(int64_t seconds)
{
    CivilTime time = {};
    int64_t days = seconds / SECONDS_PER_DAY;
    int64_t second_of_day = seconds % SECONDS_PER_DAY;
    if (second_of_day < 0) {
        second_of_day += SECONDS_PER_DAY;
        --days;
    }
    set_civil_date(days, &time);
    set_clock(second_of_day, &time);
    return time;
}

static bool is_leap_year(int64_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

bool civil_from_dos(const DosDateTime &dos, CivilTime *time)
{
    static const unsigned month_days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (dos.month < 1 || dos.month > 12 || dos.day < 1 || dos.hour > 23 || dos.minute > 59 ||
        dos.second > 59)
        return false;
    unsigned days = month_days[dos.month - 1] + (dos.month == 2 && is_leap_year(dos.year) ? 1 : 0);
    if (dos.day > days)
        return false;
    *time = CivilTime{dos.year, dos.month, dos.day, dos.hour, dos.minute, dos.second, 0};
    return true;
}

// Every field but the year is below 100: two digits by one lookup, since
// the JSON listing writes a date for every member.
static char *put_two(char *at, unsigned value)
{
    static const char pairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    memcpy(at, pairs + 2 * (size_t)value, 2);
    return at + 2;
}

// A year beyond four digits, in as many as it takes.
static char *put_long_year(char *at, uint64_t year)
{
    char digits[20];
    int count = 0;
    do {
        digits[count++] = (char)('0' + year % 10);
        year /= 10;
    } while (year != 0);
    while (count > 0)
        *at++ = digits[--count];
    return at;
}

char *put_datetime(char *at, const CivilTime &time, char separator)
{
    if (time.year < 0)
        *at++ = '-';
    uint64_t year = time.year < 0 ? 0 - (uint64_t)time.year : (uint64_t)time.year;
    if (year < 10000) {
        // Every year an MS-DOS date holds, and nearly every other.
        at = put_two(at, (unsigned)(year / 100));
        at = put_two(at, (unsigned)(year % 100));
    } else {
        at = put_long_year(at, year);
    }
    *at++ = '-';
    at = put_two(at, time.month);
    *at++ = '-';
    at = put_two(at, time.day);
    *at++ = separator;
    at = put_two(at, time.hour);
    *at++ = ':';
    at = put_two(at, time.minute);
    *at++ = ':';
    return put_two(at, time.second);
}
