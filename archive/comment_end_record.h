// archive/comment_end_record.h: an end record inside the archive comment.
// The backward search takes the record nearest the end of the file, which
// may be the text of the comment of the archive's own record in front of
// it (a comment that holds a whole archive's end, or a record of zeros).
#pragma once
#include <cstdint>

#include "archive/reader.h"

// Looks in front of the end record found at found_offset, as far as a
// comment reaches, for an earlier end record whose comment ends exactly at
// the end of the file and holds the found one, and whose central directory
// stands where the record says (a central header there, or no entries and
// an empty directory). Returns the earliest such record's file position,
// each holding the next, or -1 when there is none. Leaves the reader alone.
int64_t find_enclosing_end_record(const ArchiveInput *in, int64_t found_offset);
