// report/json/records.h: the -j listing: JSON Lines on standard output, one
// record for the archive, one per selected member, one per diagnostic and
// per filespec that selected nothing, and one for the totals. Standard
// error and the result codes are those of the text formats.
#pragma once
#include <cstddef>
#include <cstdint>

#include "archive/entry.h"
#include "archive/exact_count.h"
#include "archive/layout.h"
#include "archive/reader.h"

// From here on every diagnostic of the run is also a record.
void json_listen_to_diagnostics(void);
// Stops listening and forgets that the archive record was written.
void json_stop_listening(void);

// Reads the archive comment behind the end record from the reader, then
// writes the archive record. Cannot fail: a comment cut short by the end
// of the file is given as far as it goes, and said to be cut.
void json_print_archive(ArchiveInput *in, const EndCentralRecord *end);

// Writes the archive record of a run that ended before its end record
// was read, when none was written yet, and the record of a read that
// delivered nothing when rc says so.
void json_finish_run(const ArchiveInput *in, int rc);

// Writes the member's record, reading its extra field (unless the walk read
// it ahead) and its comment from the reader. Returns RESULT_OK or
// RESULT_READ_FAILED.
int json_print_member(ArchiveInput *in, const CentralEntry *entry, uint64_t index);

void json_print_not_found(const char *filespec);
void json_print_totals(uint64_t files, ExactCount uncompressed, ExactCount compressed);
