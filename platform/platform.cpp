// platform/platform.cpp: thin wrappers over the C library, each with the
// failure a test may plan through platform_faults.
#include "platform/platform.h"

#include <cassert>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

PlatformFaults platform_faults;
FILE *platform_out = stdout;
FILE *platform_err = stderr;

// A write can fail while the block is being filled, long before the flush
// that would show it; the first error is kept for the end of the run.
static int out_write_error = 0;

// Output is gathered here and handed to the output stream in large pieces,
// of which the stream writes the whole 4096-byte blocks at once: a long
// listing then costs a few system calls where it cost one a block. The
// gathered bytes are handed over before anything reaches the error stream,
// so each descriptor receives the same bytes, in the same order relative to
// the other, as with no gathering at all. A larger area would show in the
// peak memory of a long listing against a short one.
static char out_gathered[16384];
static size_t out_gathered_length = 0;
static bool out_gathering = false;

static void record_out_error(void)
{
    if (out_write_error == 0)
        out_write_error = errno != 0 ? errno : EIO;
}

static void write_out(const char *bytes, size_t length)
{
    if (fwrite_unlocked(bytes, 1, length, platform_out) != length)
        record_out_error();
}

static void hand_over_gathered(void)
{
    if (out_gathered_length == 0)
        return;
    write_out(out_gathered, out_gathered_length);
    out_gathered_length = 0;
}

static bool fault_now(int *countdown)
{
    return *countdown > 0 && --*countdown == 0;
}

bool platform_stat(const char *path, PathStatus *status)
{
    struct stat info;
    if (stat(path, &info) != 0)
        return false;
    status->is_directory = S_ISDIR(info.st_mode);
    status->size = (int64_t)info.st_size;
    return true;
}

// Set once the planned shrink has happened: from then on the open file
// reads as if it ended at shrink_to_size.
static bool shrunk = false;

// A backward search asks for one 2048-byte block after the other, from the
// end of the file to its start; a system call for each was most of what
// such a search cost. The window holds the
// 64 KiB-aligned piece of the open file around the block asked for, so a
// scan in either direction makes one system call per 64 KiB. Only a regular
// file is read this way: a FIFO or a device may deliver less than asked, and
// position means nothing to it. The window holds what the file held when it
// was loaded, like the reader's own block, and is forgotten when a file is
// opened or closed.
enum { WINDOW_SIZE = 65536 };
static uint8_t window[WINDOW_SIZE];
static const FILE *window_file = nullptr; // the open regular file, or none
static int64_t window_start = 0;
static size_t window_length = 0;        // bytes loaded
static bool window_reaches_end = false; // the load stopped at the end of the file

long platform_system_reads = 0;

static void forget_window(void)
{
    window_file = nullptr;
    window_length = 0;
    window_reaches_end = false;
}

FILE *platform_open(const char *path)
{
    if (fault_now(&platform_faults.open_fails_at)) {
        errno = EACCES;
        return nullptr;
    }
    // Opening a FIFO for reading would wait for a writer; without delay
    // the open returns at once, and the reads then block as usual.
    int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return nullptr;
    int status_flags = fcntl(descriptor, F_GETFL);
    if (status_flags >= 0)
        fcntl(descriptor, F_SETFL, status_flags & ~O_NONBLOCK);
    FILE *file = fdopen(descriptor, "rb");
    if (file == nullptr) {
        close(descriptor);
        return nullptr;
    }
    shrunk = false;
    struct stat info;
    bool regular = fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode);
    forget_window();
    if (regular)
        window_file = file;
    return file;
}

// What a file cut to the planned size still holds at position, at most count.
static size_t clamp_to_shrunk_size(int64_t position, size_t count)
{
    if (!shrunk)
        return count;
    if (position >= platform_faults.shrink_to_size)
        return 0;
    uint64_t left = (uint64_t)(platform_faults.shrink_to_size - position);
    return left < count ? (size_t)left : count;
}

// Reads up to count bytes from position on: less only at the end of the file
// (then *at_end is set) or on a read error.
static size_t read_fully(int descriptor, int64_t position, void *destination, size_t count,
                         bool *at_end)
{
    size_t delivered = 0;
    *at_end = false;
    // A FIFO or a signal may deliver less than asked before the end.
    while (delivered < count) {
        ++platform_system_reads;
        ssize_t got = pread(descriptor, (char *)destination + delivered, count - delivered,
                            (off_t)(position + (int64_t)delivered));
        if (got < 0 && errno == EINTR)
            continue;
        *at_end = got == 0;
        if (got <= 0)
            break;
        delivered += (size_t)got;
    }
    return delivered;
}

// Serves a request that lies inside one 64 KiB-aligned piece of the file.
static size_t read_through_window(int descriptor, int64_t position, uint8_t *destination,
                                  size_t count)
{
    int64_t start = position - position % WINDOW_SIZE;
    size_t offset = (size_t)(position - start);
    bool loaded_now = false;
    if (start != window_start || (!window_reaches_end && offset + count > window_length)) {
        window_start = start;
        window_length = read_fully(descriptor, start, window, WINDOW_SIZE, &window_reaches_end);
        loaded_now = true;
    }
    size_t there = window_length > offset ? window_length - offset : 0;
    size_t taken = there < count ? there : count;
    memcpy(destination, window + offset, taken);
    if (taken == count || (loaded_now && window_reaches_end))
        return taken;
    // Behind the end the window saw (the file may have grown since), or
    // behind a read error in it: those bytes are read afresh.
    bool at_end = false;
    return taken + read_fully(descriptor, position + (int64_t)taken, destination + taken,
                              count - taken, &at_end);
}

size_t platform_read_at(FILE *file, int64_t position, void *destination, size_t count)
{
    if (fault_now(&platform_faults.read_fails_at) || position < 0)
        return 0;
    count = clamp_to_shrunk_size(position, count);
    size_t delivered;
    bool at_end = false;
    if (count > 0 && file == window_file && count <= WINDOW_SIZE - (size_t)(position % WINDOW_SIZE))
        delivered = read_through_window(fileno(file), position, (uint8_t *)destination, count);
    else
        delivered = read_fully(fileno(file), position, destination, count, &at_end);
    if (fault_now(&platform_faults.shrink_after_reads))
        shrunk = true;
    return delivered;
}

bool platform_is_positionable(FILE *file)
{
    return lseek(fileno(file), 0, SEEK_CUR) >= 0;
}

void platform_close(FILE *file)
{
    forget_window();
    fclose(file);
    shrunk = false;
}

const char *platform_getenv(const char *name)
{
    return getenv(name);
}

void *platform_alloc(size_t size)
{
    if (fault_now(&platform_faults.alloc_fails_at)) {
        errno = ENOMEM;
        return nullptr;
    }
    // A zero-byte request still yields a block, so a null result always
    // means the memory was refused.
    return malloc(size == 0 ? 1 : size);
}

void platform_free(void *block)
{
    free(block);
}

void platform_setup_streams(void)
{
    static bool done = false;
    static char out_block[4096]; // with a null buffer the size would be ignored
    if (done)
        return;
    done = true;
    setvbuf(stdout, out_block, isatty(fileno(stdout)) ? _IOLBF : _IOFBF, sizeof out_block);
    setvbuf(stderr, nullptr, _IONBF, 0);
}

// Formats into what is gathered, when it fits; returns -1 when it does not.
__attribute__((format(printf, 1, 0))) static int gather_formatted(const char *format,
                                                                  va_list arguments)
{
    size_t room = sizeof out_gathered - out_gathered_length;
    int length = vsnprintf(out_gathered + out_gathered_length, room, format, arguments);
    if (length < 0 || (size_t)length >= room)
        return -1;
    out_gathered_length += (size_t)length;
    return length;
}

int out_printf(const char *format, ...)
{
    va_list arguments;
    if (out_gathering) {
        va_start(arguments, format);
        int gathered = gather_formatted(format, arguments);
        va_end(arguments);
        if (gathered >= 0)
            return gathered;
    }
    hand_over_gathered();
    va_start(arguments, format);
    int written = vfprintf(platform_out, format, arguments);
    va_end(arguments);
    if (written < 0)
        record_out_error();
    return written;
}

int err_printf(const char *format, ...)
{
    hand_over_gathered();
    va_list arguments;
    va_start(arguments, format);
    int written = vfprintf(platform_err, format, arguments);
    va_end(arguments);
    return written;
}

// Built in place when nothing is gathered (a terminal), then written.
static char out_scratch[OUT_RESERVE_LIMIT];
static bool reserved_scratch = false;
static const char *reserved_start = nullptr;
static size_t reserved_length = 0;

char *out_reserve(size_t length)
{
    assert(length <= OUT_RESERVE_LIMIT);
    reserved_scratch = !out_gathering;
    reserved_length = length;
    char *start = out_scratch;
    if (!reserved_scratch) {
        if (length > sizeof out_gathered - out_gathered_length)
            hand_over_gathered();
        start = out_gathered + out_gathered_length;
    }
    reserved_start = start;
    return start;
}

void out_commit(const char *end)
{
    // A line built past its reservation has already overwritten what lay
    // behind it; debug and sanitizer builds stop there.
    assert(reserved_start != nullptr && end >= reserved_start &&
           (size_t)(end - reserved_start) <= reserved_length);
    if (reserved_scratch)
        write_out(out_scratch, (size_t)(end - out_scratch));
    else
        out_gathered_length = (size_t)(end - out_gathered);
    reserved_start = nullptr;
}

void out_write(const char *bytes, size_t length)
{
    while (length > 0) {
        size_t piece = length < (size_t)OUT_RESERVE_LIMIT ? length : (size_t)OUT_RESERVE_LIMIT;
        char *at = out_reserve(piece);
        memcpy(at, bytes, piece);
        out_commit(at + piece);
        bytes += piece;
        length -= piece;
    }
}

void platform_gather_output(bool on)
{
    hand_over_gathered();
    out_gathering = on;
}

void err_report_errno(const char *text)
{
    const char *description = strerror(errno);
    hand_over_gathered();
    fprintf(platform_err, "%s: %s\n", text, description);
}

int64_t platform_clock_ms(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

// The widest status line shown since the last was cleared: a shorter one
// and the clearing blank all of it.
static size_t status_width = 0;

static void write_blanks(size_t count)
{
    static const char blanks[] = "                                ";
    while (count > 0) {
        size_t now = count < sizeof blanks - 1 ? count : sizeof blanks - 1;
        fwrite(blanks, 1, now, platform_err);
        count -= now;
    }
}

void err_show_status(const char *format, ...)
{
    hand_over_gathered();
    fputc('\r', platform_err);
    va_list arguments;
    va_start(arguments, format);
    int written = vfprintf(platform_err, format, arguments);
    va_end(arguments);
    size_t width = written > 0 ? (size_t)written : 0;
    if (width < status_width)
        write_blanks(status_width - width);
    else
        status_width = width;
}

void err_clear_status(void)
{
    if (status_width == 0)
        return;
    fputc('\r', platform_err);
    write_blanks(status_width);
    fputc('\r', platform_err);
    status_width = 0;
}

bool platform_is_terminal(FILE *stream)
{
    return isatty(fileno(stream)) != 0;
}

bool out_is_terminal = false;
bool err_is_terminal = false;

void platform_note_terminals(void)
{
    out_is_terminal = platform_is_terminal(platform_out);
    err_is_terminal = platform_is_terminal(platform_err);
}

int platform_flush_out(void)
{
    errno = 0;
    hand_over_gathered();
    if (fflush(platform_out) != 0 && out_write_error == 0)
        out_write_error = errno != 0 ? errno : EIO;
    if (ferror(platform_out) && out_write_error == 0)
        out_write_error = EIO;
    int error_number = out_write_error;
    out_write_error = 0;
    clearerr(platform_out);
    return error_number;
}

const char *platform_error_text(int error_number)
{
    return strerror(error_number);
}
