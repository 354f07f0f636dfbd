// platform/output.cpp: the two streams: output gathered or built in place
// and handed over before anything reaches standard error, the status line,
// the terminal flags and the end-of-run flush.
#include "platform/output.h"

#include <cassert>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <time.h>
#include <unistd.h>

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
