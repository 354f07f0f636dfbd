// report/datetime.cpp: the date fields are decoded as stored, out-of-range
// values included, so a damaged date shows what the archive holds.
#include "report/datetime.h"

#include "archive/calendar.h"
#include "report/text_builder.h"

static const char *const month_names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// One-line style "%2u-%s-%u %02u:%02u", verbose "%u %s %u %02u:%02u:%02u".
char *put_entry_datetime(char *at, uint16_t dos_date, uint16_t dos_time, DateStyle style)
{
    if (style == DATE_ONE_LINE)
        return put_one_line_datetime(at, dos_date, dos_time);
    DosDateTime t = dos_date_time(dos_date, dos_time);
    // Months 0 and 13 to 15 are outside the table.
    const char *month_name = t.month >= 1 && t.month <= 12 ? month_names[t.month - 1] : "???";
    at = put_unsigned(at, t.day, 0, ' ');
    at = put_char(at, ' ');
    at = put_bytes(at, month_name, 3);
    at = put_char(at, ' ');
    at = put_unsigned(at, t.year, 0, ' ');
    // Hours, minutes and seconds are five or six bits: at most 63 and 62,
    // always two digits with "%02u".
    at = put_char(at, ' ');
    at = put_two_digits(at, t.hour);
    at = put_char(at, ':');
    at = put_two_digits(at, t.minute);
    at = put_char(at, ':');
    return put_two_digits(at, t.second);
}

void format_entry_datetime(uint16_t dos_date, uint16_t dos_time, DateStyle style,
                           char text[DATETIME_SIZE])
{
    *put_entry_datetime(text, dos_date, dos_time, style) = 0;
}
