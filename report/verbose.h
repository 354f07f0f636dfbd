// report/verbose.h: the verbose multi-line report of one member.
#pragma once
#include <cstddef>
#include <cstdint>

#include "archive/entry.h"
#include "archive/reader.h"

// Prints the member's report (the walk has printed its heading), reading
// its extra field and printing its comment from the reader on the way.
// Returns RESULT_OK or the field reader's RESULT_READ_FAILED.
int print_entry_report(ArchiveInput *in, const CentralEntry *entry);

// The size of the OS/2 extended attributes that an extra field announces
// in its first block (header ID 0x0009), or 0. Reads nothing beyond length.
uint32_t os2_ea_size(const uint8_t *extra, size_t length);
