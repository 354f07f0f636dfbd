// report/verbose.h: the verbose multi-line report of one member.
#pragma once
#include "archive/entry.h"
#include "archive/reader.h"

// Prints the member's report (the walk has printed its heading), passing
// its extra field and printing its comment from the reader on the way.
// Returns RESULT_OK or the field reader's RESULT_READ_FAILED.
int print_entry_report(ArchiveInput *in, const CentralEntry *entry);
