// report/verbose.h: the verbose format: the end-record report and the
// archive comment, then a multi-line report of each member.
#pragma once
#include "archive/entry.h"
#include "archive/reader.h"
#include "report/format_printers.h"

// A heading and a report for each member, which passes its extra field and
// prints its comment from the reader on the way; a blank line closes the
// directory. The other steps are the text formats' shared ones.
extern const FormatPrinters verbose_format;

// The values of every member's report, from tables: each appends exactly
// the text of the builder named beside it, at less cost, and may write up
// to 32 bytes of room.
char *put_report_method_name(char *at, uint16_t method); // put_method_report_name
char *put_report_datetime(char *at, uint16_t dos_date,
                          uint16_t dos_time);   // put_entry_datetime, DATE_VERBOSE
char *put_report_mode(char *at, uint16_t mode); // the ten characters of unix_mode_string
