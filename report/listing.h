// report/listing.h: the one-line "ls -l" style listings (short, medium and
// long), one line a member.
#pragma once
#include "report/format_printers.h"

// The short line; the medium line adds the percentage saved, the long line
// the compressed size. The other steps are the text formats' shared ones.
extern const FormatPrinters short_format;
extern const FormatPrinters medium_format;
extern const FormatPrinters long_format;
