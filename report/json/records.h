// report/json/records.h: the -j listing: JSON Lines on standard output, one
// record for the archive, one per selected member, one per diagnostic and
// per filespec that selected nothing, and one for the totals. Standard
// error and the result codes are those of the text formats.
#pragma once
#include "report/format_printers.h"

// Every step of the run as its records; each diagnostic is a record too.
// A run that ends before its end record was read still gets an archive
// record, and a read that delivered nothing a diagnostic.
extern const FormatPrinters json_format;

// Forgets that the archive record was written, and stops listening to
// diagnostics.
void json_stop_listening(void);
