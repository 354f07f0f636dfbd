// platform/input.h: the files, memory and environment the program reads.
// Each call may fail as a test plans it, so every failure runs the
// production path.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// 1 makes the next call of that kind fail, 2 the one after, and so on; a
// normal run leaves every countdown at zero.
struct PlatformFaults {
    int alloc_fails_at;
    int open_fails_at;
    int read_fails_at;
    // After this many successful reads the open archive reads as if cut to
    // shrink_to_size bytes, as when another process rewrites it mid-run;
    // the file itself is never written.
    int shrink_after_reads;
    int64_t shrink_to_size;
};
extern PlatformFaults platform_faults;

struct PathStatus {
    bool is_directory;
    int64_t size;
};

// Fills status and returns true when the path exists; false when it does not.
bool platform_stat(const char *path, PathStatus *status);

// Opens path read-only, binary; every read is a positioned read of the
// reader's own block. A FIFO or device opens without waiting for a writer. Returns nullptr
// when it cannot be opened.
FILE *platform_open(const char *path);

// Reads up to count bytes from the absolute position; returns the count
// delivered, less only at the end of the file or on a read error (0 when
// nothing could be read, also for a negative position). One system call
// positions and reads; a regular file is read in 64 KiB-aligned pieces, of
// which the one last read is kept, so reading it block by block, forward or
// backward, takes one system call per 64 KiB. Each call counts as one read
// for the planned faults, however it is served.
size_t platform_read_at(FILE *file, int64_t position, void *destination, size_t count);

// The read system calls made so far, for tests of how a file is read.
extern long platform_system_reads;

void platform_close(FILE *file);

// Whether the open file can be positioned: false for a pipe, a FIFO or a
// terminal, whose bytes can only be read in order.
bool platform_is_positionable(FILE *file);

// The value of an environment variable, or nullptr when it is not set.
const char *platform_getenv(const char *name);

void *platform_alloc(size_t size);
void platform_free(void *block);
