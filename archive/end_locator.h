// archive/end_locator.h: the backward search for the end-of-central-directory
// record. The record sits behind an archive comment of unknown length, so it
// can only be found by looking for its signature from the end of the file.
#pragma once
#include "archive/reader.h"

// Searches the archive backward, one block at a time, for the signature
// nearest its end. Returns RESULT_OK with the reader's cursor on the
// signature's first byte, buffer_offset the position of the area held and
// remaining the bytes loaded from the signature on. Returns RESULT_ERROR
// after writing its message when no signature is found (also when a read
// delivers fewer bytes than asked); the reader is then of no further use.
// When the error stream is a terminal, a search that runs for more than a
// second shows its progress there, on a line blanked before it returns.
int find_end_record(ArchiveInput *in);
