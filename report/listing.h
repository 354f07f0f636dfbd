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

enum { PERMISSIONS_SIZE = 24 }; // room for the longest permission text

// The permission text of the one-line listings, without the blanks that
// pad it: the MS-DOS attributes ("arc,,rw,"), the VMS protection groups
// ("RWED,RE,R") or the Unix mode string ("-rw-r--r--"), as the member's
// host decides. Appends at `at`; returns its end.
char *put_permissions(char *at, const CentralEntryHeader *header);
