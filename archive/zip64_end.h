// archive/zip64_end.h: the ZIP64 end record, found through the locator
// that stands right before the end record. Archives of more than 65,535
// members, or whose directory lies or reaches past 4 GiB, keep their true
// counts, size and offset there.
#pragma once
#include "archive/layout.h"
#include "archive/reader.h"

// Looks for the locator right before end->end_record_offset and for the
// ZIP64 end record it leads to: first directly before the locator, then
// at the offset the locator gives. Fills end->zip64; when the record is
// found, its values become the values in effect, found_offset its
// position and expected_offset directory_offset + directory_size, and
// offsets are exact 64-bit values from then on. Reads through the block
// reader with no compensation and leaves the reader where it was. A read
// of the locator or the record that fails counts as nothing found.
// Returns RESULT_OK; RESULT_READ_FAILED when the block the reader stood
// in cannot be read again.
int find_zip64_end_record(ArchiveInput *in, EndCentralRecord *end);

// Where the end record should be: behind the directory, or behind the ZIP64
// end record and its locator, which follow the directory.
int64_t expected_end_record_offset(const EndCentralRecord *end);

// Whether a locator was found with no record behind it although it
// plausibly declares one: its record on disk 0, at most one disk, and a
// count, size or offset of the end record at its sentinel.
bool zip64_record_missing(const EndCentralRecord *end);
