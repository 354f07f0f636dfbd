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
    // The copy of a pipe: creating its temporary file fails (EACCES), or
    // one of its writes does (ENOSPC, as on a full disk).
    int temporary_fails_at = 0;
    int copy_write_fails_at = 0;
};
extern PlatformFaults platform_faults;

struct PathStatus {
    bool is_directory;
    int64_t size;
};

// Fills status and returns true when the path exists; false when it does not.
bool platform_stat(const char *path, PathStatus *status);

// Opens path read-only, binary; every read is a positioned read of the
// reader's own block. A device opens without waiting for a carrier; a FIFO
// waits for a writer, as any reader of one does. Returns nullptr
// when it cannot be opened.
FILE *platform_open(const char *path);

// Standard input, opened as platform_open opens a path (a descriptor of its
// own, so closing it leaves standard input alone). nullptr when it is closed.
FILE *platform_open_standard_input(void);

// The size of the open file, -1 when it cannot be told.
int64_t platform_file_size(FILE *file);

// Where temporary files go: $TMPDIR when set and not empty, else /tmp.
const char *platform_temporary_directory(void);

// Copies what source delivers, up to its end, into a file created in
// directory and unlinked at once, so nothing is left behind whatever
// happens. Returns the copy, open for reading like a file of platform_open,
// with *size its length; nullptr with errno set when the file cannot be
// created or a read or write fails. *created tells the two failures apart:
// when the file could not be created, source is left open and unread, so
// it can still be read in order; otherwise it is closed. The bytes are read
// once, in order, in large pieces, through a buffer of fixed size.
FILE *platform_copy_to_temporary(FILE *source, const char *directory, int64_t *size, bool *created);

// Reads up to count bytes of a stream in order, from where the last read
// ended; fewer only at its end or on a read error.
size_t platform_read_stream(FILE *file, void *destination, size_t count);

// Several files read as one: the parts of a split archive (disk k of
// NAME.zip is NAME.z01 for k = 0, NAME.z02 for k = 1, ..., in the case of
// the given extension, and the last disk is the file itself), or numbered
// volumes (NAME.001, NAME.002, ... as long as they exist). Once joined,
// every read of file sees the parts laid end to end, from position 0 on;
// one part is open at a time besides file, and nothing is kept per part.
//
// Joins disks first_disk to last_disk - 1 of the split archive name, open
// as file, in front of it. Returns false, leaving file alone, when a part
// is missing or the name does not end in .zip; else true, with *front_size
// the bytes of the parts in front of file.
bool platform_join_split_parts(FILE *file, const char *name, uint32_t first_disk,
                               uint32_t last_disk, int64_t *front_size);
// Joins NAME.002 and the volumes after it behind file, open as NAME.001.
// Returns false, leaving file alone, when the name does not end in .001 or
// NAME.002 does not exist; else true, with *joined_size the total.
bool platform_join_volumes(FILE *file, const char *name, int64_t *joined_size);

// Reads up to count bytes from the absolute position; returns the count
// delivered, less only at the end of the file or on a read error (0 when
// nothing could be read, also for a negative position). One system call
// positions and reads; a regular file is read in 32 KiB-aligned pieces, of
// which the one last read is kept, so reading it block by block, forward or
// backward, takes one system call per 32 KiB. Each call counts as one read
// for the planned faults, however it is served.
enum { PLATFORM_READ_WINDOW = 32768 };
size_t platform_read_at(FILE *file, int64_t position, void *destination, size_t count);

// Reads up to count bytes from the absolute position straight into
// destination, past the 32 KiB piece and the planned faults (for the files
// platform_reads_directly allows, platform/direct_read.h); returns the count
// delivered, less only at the end of the file or on a read error. Counts in
// platform_system_reads.
size_t platform_read_direct(FILE *file, int64_t position, void *destination, size_t count);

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
