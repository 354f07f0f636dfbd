// report/listing.h: the one-line "ls -l" style listings (short, medium and
// long) of one member.
#pragma once
#include "archive/entry.h"
#include "archive/reader.h"
#include "report/listing_options.h"

// Prints the member's line in options->format (short, medium or long), then
// steps the reader over the member's extra field and comment. Returns
// RESULT_OK or RESULT_READ_FAILED from the step.
int print_entry_line(ArchiveInput *in, const CentralEntry *entry, const ListingOptions *options);
