// report/walk.h: the loop over the central directory: every member is read,
// selected by the filespecs, printed in the chosen format and counted.
#pragma once
#include <cstdint>

// Walks end_central_record.entries_total members from the reader's
// position, then checks that the end record follows and prints the
// not-found lines or the totals line. Returns RESULT_OK; RESULT_WARNING
// after a truncated name or a missing end signature; RESULT_SEVERE on a
// wrong header signature (message written); RESULT_READ_FAILED when a
// header could not be read; or a printer's code above RESULT_WARNING.
int walk_central_directory(void);

// The rounded percentage of uncompressed saved by storing it in compressed
// bytes; 0 when uncompressed is 0, negative when the data grew.
int64_t percent_saved(uint32_t uncompressed, uint32_t compressed);
