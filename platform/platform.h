// platform/platform.h: the only calls to files, memory, environment and
// streams. Keeping them behind one seam lets a test plan a failure (a read
// that delivers nothing, an allocation refused) and run the production path.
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

// The streams every printer writes to; a test may point them elsewhere.
extern FILE *platform_out;
extern FILE *platform_err;

// Sets standard output to 4096-byte blocks (lines on a terminal) and
// standard error to unbuffered, once per process.
void platform_setup_streams(void);

int out_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Room for up to OUT_RESERVE_LIMIT bytes of output to be built in place,
// where they are gathered when possible, saving a copy; out_commit with the
// end of what was built then writes it. One reservation at a time.
enum { OUT_RESERVE_LIMIT = 8192 };
char *out_reserve(size_t length);
void out_commit(const char *end);
// Writes length bytes of output, gathered when possible, however many.
void out_write(const char *bytes, size_t length);

// While on, out_printf and out_commit gather their bytes and hand them to the
// output stream in large pieces, always before anything is written to the
// error stream and at platform_flush_out. Meant for output that is not a terminal, where
// each line need not appear as soon as it is complete.
void platform_gather_output(bool on);
int err_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Writes text, a colon, a blank and the description of errno, then a line
// break, to the error stream.
void err_report_errno(const char *text);

// Milliseconds of a clock that only moves forward (not the time of day).
int64_t platform_clock_ms(void);

// A status line on the error stream, meant for a terminal: each call
// rewrites it in place (a carriage return, the text, no line break, blanks
// over what a longer one left). err_clear_status blanks it and puts the
// cursor back at its start, so what follows begins on a clean line; without
// a line shown it writes nothing.
void err_show_status(const char *format, ...) __attribute__((format(printf, 1, 2)));
void err_clear_status(void);

// True when the stream is a terminal.
bool platform_is_terminal(FILE *stream);

// Whether the two streams were terminals when the run started.
extern bool out_is_terminal;
extern bool err_is_terminal;
void platform_note_terminals(void);

// Flushes the output stream. Returns 0, or the errno of a failed write
// (also one that failed earlier, while the block was being filled).
int platform_flush_out(void);

// The system's description of an error number.
const char *platform_error_text(int error_number);
