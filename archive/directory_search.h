// archive/directory_search.h: a central directory whose end record is lost
// (a copy cut before or inside its end record or directory) still reaches
// the end of the file. It is found backwards: the last central header that
// ends at the end of the file or runs past it, then each header whose
// lengths lead exactly to the one found before it.
#pragma once
#include <cstdint>

#include "archive/reader.h"

struct DirectoryWithoutEnd {
    int64_t offset;             // where the run of headers starts
    uint64_t entries;           // its whole headers
    bool last_header_cut;       // the last header runs past the end of the file
    bool offsets_increase;      // the whole headers' local offsets, in order
    uint32_t last_local_offset; // that of the last whole header
};

// Searches the file's last 46 + 3 * 65535 bytes, then as far back as the
// run goes; reads the run and at most that much more. Returns true with
// *found filled when there is such a run; false otherwise (also when a
// read fails). Uses the file's own positions (no compensation).
bool find_directory_without_end(ArchiveInput *in, DirectoryWithoutEnd *found);
