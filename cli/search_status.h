// cli/search_status.h: the status line that shows how far a long search for
// the end record has come.
#pragma once
#include "archive/end_locator.h"
#include "archive/reader.h"

// The progress to give find_end_record for in: on a terminal, a search that
// has run for more than a second says how far it has come, a few times a
// second, on one line of the error stream, blanked when the search ends.
// nullptr when the error stream is not a terminal (files and pipes never get
// those bytes) or the archive name is too long to show.
const SearchProgress *search_status_line(const ArchiveInput *in);
