// report/listing.h: the one-line "ls -l" style listings, and the pieces of
// text (host, method, date, permissions) the verbose report shares.
#pragma once
#include <cstdint>

enum {
    HOST_UNKNOWN = 10,  // host numbers from 10 up
    METHOD_UNKNOWN = 9, // method numbers from 9 up
    DATETIME_SIZE = 32, // room for either date style, terminator included
    MODE_STRING_SIZE = 11,
    VMS_GROUP_SIZE = 5,
};

// Prints the current member's line in the short, medium or long format,
// then steps over its extra field and comment. Returns RESULT_OK or the
// field reader's RESULT_READ_FAILED.
int print_entry_line(void);

int host_index(uint8_t host);
int method_index(uint16_t method);

// The member's date and time in the one-line style (" 5-Aug-92 14:03") or,
// when the format is verbose, the verbose style ("5 Aug 1992 14:03:08").
void format_entry_datetime(uint16_t dos_date, uint16_t dos_time, char text[DATETIME_SIZE]);
// The same text appended at `at`, as the text builders do; returns its end.
char *put_entry_datetime(char *at, uint16_t dos_date, uint16_t dos_time);

// The ten characters of "ls -l" for a Unix mode, terminated.
void unix_mode_string(uint16_t mode, char text[MODE_STRING_SIZE]);

// The three VMS protection groups (R, W, E, D letters) of a mode.
void vms_protection_groups(uint16_t mode, char groups[3][VMS_GROUP_SIZE]);
