// report/extra_report.h: the verbose report's list of the blocks of a
// member's extra field, each named, with what it holds where its form is
// known, so that the common blocks of modern archives (timestamps, Unix
// IDs, Unicode names, AES) read as what they are.
#pragma once
#include <cstddef>
#include <cstdint>

#include "archive/entry.h"

// Appends "\n  The extra field holds N blocks:\n" at `at`, within a
// reservation of EXTRA_LIST_HEADING_SIZE bytes there, and a line for each
// block of extra (length bytes, the member's whole extra field), each in a
// reservation of its own as out_reserve_more gives it; a block whose size
// runs past the field comes last, then a line for 1 to 3 bytes of padding
// at the end. comment (comment_length bytes) is the member's comment as
// stored, which a Unicode comment block is checked against. Reads nothing
// beyond either. Returns the end of the last line, its reservation open.
enum { EXTRA_LIST_HEADING_SIZE = 64 };
char *put_extra_block_list(char *at, const CentralEntry *entry, const uint8_t *extra, size_t length,
                           const uint8_t *comment, size_t comment_length);

// "YYYY-MM-DD HH:MM:SS UTC" of a 32-bit Unix time, the years 1901 to 2038:
// exactly the calendar's put_datetime of civil_from_unix_time with a blank
// between, in 32-bit arithmetic, since most timestamp blocks hold one.
char *put_block_unix_time(char *at, int32_t seconds);
