// report/check_report.h: the messages of -c. The checks themselves
// (archive/member_check.h) compare and place; this file words what they
// found, as messages on standard error and diagnostic records in -j, each
// where the listing reaches what it is about.
#pragma once
#include <cstdint>

#include "archive/entry.h"
#include "archive/layout.h"
#include "archive/reader.h"

// Allocates the window and the name table that checking needs. Returns
// RESULT_OK or RESULT_NO_MEMORY (no message written).
int allocate_check_memory(void);
void release_check_memory(void);

// The findings about the archive as a whole that the end record already
// tells: bytes after it and its comment, another archive in the bytes in
// front. Written right after the end record's own messages. Returns
// RESULT_OK or RESULT_WARNING.
int report_archive_surroundings(ArchiveInput *in, const EndCentralRecord *end);

// Starts the checks of a walk over the directory at the reader's position.
void begin_member_checks(ArchiveInput *in);

// Checks one walked member and writes what was found about it: the
// comparisons with its local header and of its name only when it is
// selected, its place among the records always. Returns RESULT_OK,
// RESULT_WARNING or RESULT_ERROR.
int check_walked_member(const CentralEntry *entry, uint64_t index, bool selected);

// Writes what the records walked tell about the whole archive: bytes
// between the last one and the directory, records adding up to more than
// the bytes they lie in. Returns RESULT_OK, RESULT_WARNING or RESULT_ERROR.
int report_layout_findings(void);
