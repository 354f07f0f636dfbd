// report/end_report.h: the archive header line and, in the verbose format,
// the report on the end record and the archive comment.
#pragma once
#include "archive/layout.h"
#include "archive/reader.h"
#include "report/listing_options.h"

// Reads the 22-byte record at the reader's position into end (found_offset
// already set), prints the header line when asked and, in the verbose
// format, the end-record report and comment. Returns RESULT_OK;
// RESULT_WARNING when the comment runs past the end of the file;
// RESULT_READ_FAILED, nothing printed, when no byte of the record could be
// read. Outside the verbose format the reader stays behind the record.
int report_end_record(ArchiveInput *in, EndCentralRecord *end, const ListingOptions *options);
