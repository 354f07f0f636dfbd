// platform/output.h: standard output and standard error, the only streams
// the program writes to.
#pragma once
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdio>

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
// The room a commit leaves at out_room_at for a reservation that needs no
// other step; 0 when the next must look again, as after any other call
// here. The reservation of every listed member's line takes it inline,
// and its commit, which only moves the room on, too.
extern char *out_room_at;
extern size_t out_room;
extern const char *out_reserved_start;
extern size_t out_reserved_length;
extern size_t out_area_used; // the bytes held in the gathering area
char *out_reserve_anew(size_t length);
inline char *out_reserve(size_t length)
{
    if (length > out_room)
        return out_reserve_anew(length);
    out_reserved_start = out_room_at;
    out_reserved_length = length;
    return out_room_at;
}
void out_commit_anew(const char *end);
inline void out_commit(const char *end)
{
    if (out_room == 0) {
        out_commit_anew(end);
        return;
    }
    // A line built past its reservation has already overwritten what lay
    // behind it; debug and sanitizer builds stop there.
    assert(out_reserved_start != nullptr && end >= out_reserved_start &&
           (size_t)(end - out_reserved_start) <= out_reserved_length);
    auto length = (size_t)(end - out_reserved_start);
    out_area_used += length;
    out_reserved_start = nullptr;
    out_room -= length;
    out_room_at += length;
}
// Writes length bytes of output, gathered when possible, however many.
void out_write(const char *bytes, size_t length);

// While on, out_printf and out_commit gather their bytes and write them to the
// output stream's descriptor in whole 4096-byte blocks; before anything is
// written to the error stream, exactly what a 4096-byte stdio block would
// have passed on has been written, and everything at platform_flush_out.
// Meant for output that is not a terminal, where each line need not appear
// as soon as it is complete.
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

// Whether the two streams were terminals when the run started, and whether
// standard output was one whose locale (LC_ALL, LC_CTYPE, LANG) has UTF-8
// for its character set, so that text is shown as characters there.
extern bool out_is_terminal;
extern bool err_is_terminal;
extern bool out_shows_utf8;
void platform_note_terminals(void);

// Flushes the output stream. Returns 0, or the errno of a failed write
// (also one that failed earlier, while the block was being filled).
int platform_flush_out(void);

// The system's description of an error number.
const char *platform_error_text(int error_number);

// Room for up to limit bytes (at most OUT_RESERVE_LIMIT) built in place
// before their length is known, as a record of the JSON listing is;
// out_commit_unsized with the end of what was built then takes them as
// out_reserve of exactly that length and out_commit would have, so the
// output reaches the descriptor as it would from those two. No other call
// here in between.
char *out_reserve_unsized(size_t limit);
void out_commit_unsized(const char *end);

// Room for length more bytes at end, behind what the open reservation has
// built: out_commit(end) then out_reserve(length), in effect. Where the room
// that reservation was taken from covers both, the two steps would change
// nothing but the split, and the reservation just grows.
inline char *out_reserve_more(char *end, size_t length)
{
    size_t held = (size_t)(end - out_reserved_start);
    if (out_room != 0 && length <= out_room - held) {
        out_reserved_length = held + length;
        return end;
    }
    out_commit(end);
    return out_reserve(length);
}

// Writes length bytes of terminated text exactly as out_printf("%s", text)
// would, at the cost of a copy where the output is gathered, and offers the
// room behind it as a commit does (see out_room).
void out_print_text(const char *text, size_t length);
