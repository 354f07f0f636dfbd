// archive/end_locator.h: the backward search for the end-of-central-directory
// record. The record sits behind an archive comment of unknown length, so it
// can only be found by looking for its signature from the end of the file.
#pragma once
#include "archive/reader.h"

// A file with no end record is searched to its first byte, which can take
// a while; whoever shows the user how far it has come is told as it goes.
struct SearchProgress {
    // After every 64 KiB searched (of a file longer than one block): from
    // searched_from on, to the end of the file, everything was searched.
    void (*advanced)(const ArchiveInput *in, int64_t searched_from);
    // Once the search of a file longer than one block is over, found or
    // not, before its message is written.
    void (*ended)(void);
};

// Searches the archive backward, one block at a time, for the signature
// nearest its end, telling progress (when not nullptr) how far it came.
// Returns RESULT_OK with the reader's cursor on the signature's first
// byte, buffer_offset the position of the area held and remaining the
// bytes loaded from the signature on. Returns RESULT_ERROR after writing
// its message when no signature is found (also when a read delivers fewer
// bytes than asked); the reader is then of no further use.
int find_end_record(ArchiveInput *in, const SearchProgress *progress);
