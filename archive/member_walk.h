// archive/member_walk.h: the members of the archive from its local headers,
// walked forward from the start of the file, to tell whether a position
// lies inside a member's data. An end record found there belongs to an
// archive stored in that member, not to the file.
#pragma once
#include <cstdint>

#include "archive/reader.h"

// Walks the local headers from offset 0 up to position: each member's data
// is its header's compressed size long (or its ZIP64 block's), or, when
// bit 3 is set, runs to the first data descriptor, signed or not, whose
// sizes fit and which a record follows; bytes that begin no member are
// passed to the next plausible local header or directory record. Returns
// true when the data of a member found holds position, with that member's
// local header offset in *header_offset and its name in entry_name; false
// when a directory record, the end of the file or position comes first.
// Reads nothing past position but the headers and descriptors it tests.
bool find_member_holding(const ArchiveInput *in, int64_t position, int64_t *header_offset);
