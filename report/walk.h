// report/walk.h: the loop over the central directory: every member is read,
// selected by the filespecs, printed in the chosen format and counted.
#pragma once
#include "archive/layout.h"
#include "archive/reader.h"
#include "report/listing_options.h"

// Walks end->entries_total members from the reader's position, then checks
// that the end record follows and prints the not-found lines or the totals
// line as options ask. Returns RESULT_OK; RESULT_WARNING after a truncated
// name or a missing end signature; RESULT_SEVERE on a wrong header
// signature (message written); RESULT_READ_FAILED when a header could not
// be read; or a printer's code above RESULT_WARNING.
int walk_central_directory(ArchiveInput *in, const EndCentralRecord *end,
                           const ListingOptions *options);
