// report/end_report.h: the archive header line and, in the verbose format,
// the report on the end record and the archive comment.
#pragma once
#include "archive/layout.h"
#include "archive/reader.h"
#include "report/listing_options.h"

// Prints the header line when options ask for it. Reads nothing; returns
// RESULT_OK.
int report_header_line(ArchiveInput *in, const EndCentralRecord *end,
                       const ListingOptions *options);

// The header line of a listing recovered without an end record, when
// options ask for it: with the count of *entries (a directory found
// without its end record), or "listed from local headers" when entries is
// nullptr.
void report_recovered_header(const ArchiveInput *in, const uint64_t *entries,
                             const ListingOptions *options);

// Prints the header line when options ask for it, then the end-record
// report (with the ZIP64 end record's, where one was found) and the
// archive comment, read from the reader, which stands behind the end
// record. Returns RESULT_OK; RESULT_WARNING when the comment runs past the
// end of the file.
int report_end_record(ArchiveInput *in, const EndCentralRecord *end, const ListingOptions *options);
