// platform/direct_read.h: when the local headers a check visits all over a
// file are read by short positioned reads that bypass the 32 KiB piece
// platform_read_at keeps: a read of the few hundred bytes a header needs
// costs less than reading the whole gap to the next one, and leaves the
// directory walk's piece alone.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

enum {
    // Below this size reading a file through, gaps and all, costs little.
    DIRECT_READ_MINIMUM = 8 * 1024 * 1024,
};

// Whether file (file_size bytes) may be read by platform_read_direct
// (platform/input.h): a
// regular file of at least DIRECT_READ_MINIMUM bytes, of that size (a
// pipe's copy is one; parts joined to it are not), with no failure of its
// reads planned by a test (those the read path serves).
bool platform_reads_directly(FILE *file, int64_t file_size);

// Tells the system that the length bytes from position on are to be read
// soon, so that a cold file is read ahead in long pieces while the short
// reads go on.
void platform_advise_reading(FILE *file, int64_t position, int64_t length);
