// cli/run.h: one archive from opening to the exit code.
#pragma once

#include "archive/reader.h"
#include "report/format_printers.h"
#include "report/listing_options.h"

// Opens in->archive_name, finds and reports the end record, checks the
// disk, compensates bytes missing or added in front, places the reader on
// the central directory and walks it, as options ask, printing through
// printers. Returns the run's result code (the exit code); closes the
// archive on every path that opened it.
int run_archive(ArchiveInput *in, const ListingOptions *options, const FormatPrinters *printers);
