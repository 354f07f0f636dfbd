// platform/output.cpp: the two streams: output gathered or built in place
// and handed over before anything reaches standard error, the status line,
// the terminal flags and the end-of-run flush.
#include "platform/output.h"

#include <cassert>
#include <cerrno>
#include <cstdarg>
#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <time.h>
#include <unistd.h>

FILE *platform_out = stdout;
FILE *platform_err = stderr;

// A write can fail while the block is being filled, long before the flush
// that would show it; the first error is kept for the end of the run.
static int out_write_error = 0;

// How output reaches a file or pipe, and why. The order of the two streams
// in one file that receives both is fixed: it is the order given by a
// 4096-byte stdio block fed from a 16 KiB gathering area, handed over
// whenever a reservation did not fit and before anything went to standard
// error. Feeding stdio that way cost two system calls per 16 KiB; now the
// output is gathered in out_area and written straight to the descriptor in
// whole 4096-byte blocks, and only the stdio block's state is followed, so
// that whenever standard error is written, exactly the bytes the stdio
// block would have passed on have been written. Should an out_printf need
// stdio itself (text of several pieces that the gathering area could not
// take), the tail is handed to stdio and the run goes on the old way.
enum OutPath {
    OUT_THROUGH_STDIO,    // a terminal: stdio, line by line
    OUT_WHOLE_BLOCKS,     // a file or pipe: out_area, whole blocks to the descriptor
    OUT_GATHERED_TO_STDIO // a file or pipe, once stdio holds part of the output
};
enum {
    STDIO_BLOCK = 4096,
    GATHERED_PIECE = 16384, // the gathering area the order is defined by
};
static OutPath out_path = OUT_THROUGH_STDIO;
// 32 KiB: a larger area would show in the peak memory of a long listing
// against a short one.
static char out_area[32768];
size_t out_area_used = 0;

// The state followed while writing whole blocks: the bytes written (those
// committed follow them in the area), where the 16 KiB piece being gathered
// starts, and the stdio block's: whether it has received anything and how
// many bytes it holds.
static FILE *followed_stream = nullptr;
static uint64_t out_written = 0;
static uint64_t piece_start = 0;
static bool block_started = false;
static uint64_t block_held = 0;
// The stream whose stdio block holds or held output of this program.
static FILE *stdio_used_for = nullptr;
// The width of the status line shown on standard error, 0 when none is.
static size_t status_width = 0;

char *out_room_at = nullptr;
size_t out_room = 0;

// Every call but a reservation and a commit may change what the next
// reservation takes.
static void forget_room(void)
{
    out_room = 0;
}

static void record_out_error(void)
{
    if (out_write_error == 0)
        out_write_error = errno != 0 ? errno : EIO;
}

static void write_out(const char *bytes, size_t length)
{
    stdio_used_for = platform_out;
    if (fwrite_unlocked(bytes, 1, length, platform_out) != length)
        record_out_error();
}

static void write_descriptor(const char *bytes, size_t length)
{
    int descriptor = fileno(platform_out);
    while (length > 0) {
        ssize_t put = write(descriptor, bytes, length);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            if (put == 0)
                errno = EIO;
            record_out_error();
            return;
        }
        bytes += (size_t)put;
        length -= (size_t)put;
    }
}

// The stdio block receiving length more bytes: the first piece goes out in
// whole blocks and leaves the rest in the block; a piece that fits stays
// in the block; a longer one fills the block, passes it on with the
// piece's whole blocks, and leaves the rest.
static void hand_to_block(uint64_t length)
{
    if (length == 0)
        return;
    if (!block_started) {
        block_started = true;
        block_held = length % STDIO_BLOCK;
    } else if (length <= STDIO_BLOCK - block_held) {
        block_held += length;
    } else {
        block_held = (length - (STDIO_BLOCK - block_held)) % STDIO_BLOCK;
    }
}

static uint64_t out_committed(void)
{
    return out_written + out_area_used;
}

static size_t piece_length(void)
{
    return (size_t)(out_committed() - piece_start);
}

static void hand_over_piece(void)
{
    uint64_t committed = out_committed();
    hand_to_block(committed - piece_start);
    piece_start = committed;
}

// The bytes the stdio block has passed on to the descriptor.
static uint64_t block_passed_on(void)
{
    return piece_start - block_held;
}

// Writes what the area holds up to the stream position target.
static void write_area_up_to(uint64_t target)
{
    assert(target >= out_written && target <= out_committed());
    size_t count = (size_t)(target - out_written);
    if (count == 0)
        return;
    write_descriptor(out_area, count);
    memmove(out_area, out_area + count, out_area_used - count);
    out_area_used -= count;
    out_written = target;
}

// Before standard error is written: the piece handed over, and the output
// written as far as the stdio block would have passed it on.
static void write_as_stdio_would(void)
{
    hand_over_piece();
    write_area_up_to(block_passed_on());
}

// Room for length bytes in the area, writing what can go: the stdio block
// passes on whole blocks from where it stands, and by the next write to
// standard error it has passed on all but the last 1 to 4096 bytes.
static bool make_area_room(size_t length)
{
    uint64_t passed = block_passed_on();
    uint64_t committed = out_committed();
    if (committed > passed)
        passed += (committed - 1 - passed) / STDIO_BLOCK * STDIO_BLOCK;
    write_area_up_to(passed);
    return length <= sizeof out_area - out_area_used;
}

// From whole blocks to stdio, where the 16 KiB piece stands: written as far
// as the stdio block passed the output on, and the bytes it holds handed to
// stdio, whose block then holds what it would have held. Only where nothing
// was written beyond that: after a hand-over of the piece, or while a
// status line is shown (then nothing is written).
static void continue_through_stdio(void)
{
    uint64_t held = block_held;
    write_area_up_to(block_passed_on());
    if (block_started)
        __overflow(platform_out, EOF); // a started block, empty, as it would be
    write_out(out_area, (size_t)held);
    out_area_used -= (size_t)held;
    memmove(out_area, out_area + held, out_area_used);
    out_path = OUT_GATHERED_TO_STDIO;
}

// The old gathering area, once stdio holds part of the output.
static void hand_over_gathered(void)
{
    if (out_path != OUT_GATHERED_TO_STDIO || out_area_used == 0)
        return;
    write_out(out_area, out_area_used);
    out_area_used = 0;
}

// Before anything is written to standard error.
static void hand_over_output(void)
{
    if (out_path == OUT_WHOLE_BLOCKS)
        write_as_stdio_would();
    else
        hand_over_gathered();
}

// A status line on standard error is cleared without a hand-over, which
// the whole blocks cannot follow: while one is shown, output goes through
// stdio.
static void leave_whole_blocks_under_status(void)
{
    if (out_path == OUT_WHOLE_BLOCKS && status_width != 0)
        continue_through_stdio();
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

// Text that reaches stdio in one piece when printed: a format without
// conversions, or "%s" alone. Returns nullptr for any other format.
__attribute__((format(printf, 1, 0))) static const char *single_piece(const char *format,
                                                                      va_list arguments)
{
    if (strchr(format, '%') == nullptr)
        return format;
    if (strcmp(format, "%s") == 0)
        return va_arg(arguments, const char *);
    return nullptr;
}

// Appends bytes to the piece being gathered, writing whole blocks as the
// area fills.
static void append_to_area(const char *bytes, size_t length)
{
    while (length > 0) {
        if (out_area_used == sizeof out_area)
            make_area_room(1);
        size_t room = sizeof out_area - out_area_used;
        size_t take = length < room ? length : room;
        memcpy(out_area + out_area_used, bytes, take);
        out_area_used += take;
        bytes += take;
        length -= take;
    }
}

// Text of one piece: gathered when the 16 KiB piece has room for it, else
// the piece handed over and then the text, as printing it would.
static void print_single_piece(const char *text, size_t length)
{
    bool gathered = length < GATHERED_PIECE - piece_length();
    if (!gathered)
        hand_over_piece();
    append_to_area(text, length);
    if (!gathered)
        hand_over_piece();
}

// Formats into the area when the 16 KiB piece could have gathered it;
// returns -1 when it could not, and the text is then for stdio.
__attribute__((format(printf, 1, 0))) static int gather_formatted(const char *format,
                                                                  va_list arguments)
{
    va_list again;
    va_copy(again, arguments);
    size_t room = sizeof out_area - out_area_used;
    int length = vsnprintf(out_area + out_area_used, room, format, arguments);
    if (length >= 0 && (size_t)length < GATHERED_PIECE - piece_length() && (size_t)length >= room &&
        make_area_room((size_t)length + 1)) {
        room = sizeof out_area - out_area_used;
        length = vsnprintf(out_area + out_area_used, room, format, again);
    }
    va_end(again);
    if (length < 0 || (size_t)length >= GATHERED_PIECE - piece_length() || (size_t)length >= room)
        return -1;
    out_area_used += (size_t)length;
    return length;
}

// The old way, once stdio holds part of the output: gathered when it fits.
__attribute__((format(printf, 1, 0))) static int gather_for_stdio(const char *format,
                                                                  va_list arguments)
{
    size_t room = GATHERED_PIECE - out_area_used;
    int length = vsnprintf(out_area + out_area_used, room, format, arguments);
    if (length < 0 || (size_t)length >= room)
        return -1;
    out_area_used += (size_t)length;
    return length;
}

int out_printf(const char *format, ...)
{
    forget_room();
    va_list arguments;
    leave_whole_blocks_under_status();
    if (out_path == OUT_WHOLE_BLOCKS) {
        va_start(arguments, format);
        const char *text = single_piece(format, arguments);
        va_end(arguments);
        if (text != nullptr) {
            size_t length = strlen(text);
            print_single_piece(text, length);
            return (int)length;
        }
        va_start(arguments, format);
        int gathered = gather_formatted(format, arguments);
        va_end(arguments);
        if (gathered >= 0)
            return gathered;
        hand_over_piece();
        continue_through_stdio();
    } else if (out_path == OUT_GATHERED_TO_STDIO) {
        va_start(arguments, format);
        int gathered = gather_for_stdio(format, arguments);
        va_end(arguments);
        if (gathered >= 0)
            return gathered;
    }
    hand_over_gathered();
    stdio_used_for = platform_out;
    va_start(arguments, format);
    int written = vfprintf(platform_out, format, arguments);
    va_end(arguments);
    if (written < 0)
        record_out_error();
    return written;
}

int err_printf(const char *format, ...)
{
    forget_room();
    hand_over_output();
    va_list arguments;
    va_start(arguments, format);
    int written = vfprintf(platform_err, format, arguments);
    va_end(arguments);
    return written;
}

// Built in place when nothing is gathered (a terminal), then written.
static char out_scratch[OUT_RESERVE_LIMIT];
const char *out_reserved_start = nullptr;
size_t out_reserved_length = 0;

char *out_reserve_anew(size_t length)
{
    assert(length <= OUT_RESERVE_LIMIT);
    forget_room();
    out_reserved_length = length;
    char *start = out_scratch;
    leave_whole_blocks_under_status();
    if (out_path == OUT_WHOLE_BLOCKS) {
        if (length > GATHERED_PIECE - piece_length())
            hand_over_piece();
        if (length > sizeof out_area - out_area_used)
            make_area_room(length);
        assert(length <= sizeof out_area - out_area_used);
        start = out_area + out_area_used;
    } else if (out_path == OUT_GATHERED_TO_STDIO) {
        if (length > GATHERED_PIECE - out_area_used)
            hand_over_gathered();
        start = out_area + out_area_used;
    }
    out_reserved_start = start;
    return start;
}

// After a commit: what out_reserve_anew would give without a step, the
// room of the 16 KiB piece and of the area; none where another path or a
// status line needs the steps.
static void offer_room(void)
{
    if (out_path == OUT_WHOLE_BLOCKS && status_width == 0) {
        size_t piece_room = GATHERED_PIECE - piece_length();
        size_t area_room = sizeof out_area - out_area_used;
        out_room = piece_room < area_room ? piece_room : area_room;
        out_room_at = out_area + out_area_used;
    } else {
        out_room = 0;
    }
}

// The commit of a reservation that out_reserve_anew gave (out_commit takes
// one from the room).
void out_commit_anew(const char *end)
{
    assert(out_room == 0 && out_reserved_start != nullptr && end >= out_reserved_start &&
           (size_t)(end - out_reserved_start) <= out_reserved_length);
    size_t length = (size_t)(end - out_reserved_start);
    if (out_path == OUT_THROUGH_STDIO) {
        write_out(out_scratch, length);
    } else {
        out_area_used += length;
    }
    out_reserved_start = nullptr;
    offer_room();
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

// A stream new to the whole blocks: nothing committed, an untouched block.
static void follow_stream(void)
{
    if (followed_stream == platform_out)
        return;
    followed_stream = platform_out;
    out_written = piece_start = 0;
    out_area_used = 0;
    block_started = false;
    block_held = 0;
}

void platform_gather_output(bool on)
{
    forget_room();
    if (out_path == OUT_WHOLE_BLOCKS && out_area_used != 0) {
        hand_over_piece();
        continue_through_stdio();
    }
    hand_over_gathered();
    if (!on) {
        out_path = OUT_THROUGH_STDIO;
        return;
    }
    // Whole blocks only to a descriptor of its own, and while stdio holds
    // none of the output.
    if (stdio_used_for == platform_out || fileno(platform_out) < 0 ||
        platform_out == platform_err) {
        out_path = OUT_GATHERED_TO_STDIO;
        return;
    }
    follow_stream();
    out_path = OUT_WHOLE_BLOCKS;
}

void err_report_errno(const char *text)
{
    forget_room();
    const char *description = strerror(errno);
    hand_over_output();
    fprintf(platform_err, "%s: %s\n", text, description);
}

int64_t platform_clock_ms(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

static void write_blanks(size_t count)
{
    static const char blanks[] = "                                ";
    while (count > 0) {
        size_t now = count < sizeof blanks - 1 ? count : sizeof blanks - 1;
        fwrite(blanks, 1, now, platform_err);
        count -= now;
    }
}

// The widest status line shown since the last was cleared (status_width):
// a shorter one and the clearing blank all of it.
void err_show_status(const char *format, ...)
{
    forget_room();
    hand_over_output();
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
    forget_room();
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
bool out_shows_utf8 = false;

// The user's locale is consulted and the program's own put back: nothing
// else in the program may depend on the locale.
static bool locale_is_utf8(void)
{
    if (setlocale(LC_CTYPE, "") == nullptr)
        return false;
    bool utf8 = strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    setlocale(LC_CTYPE, "C");
    return utf8;
}

void platform_note_terminals(void)
{
    out_is_terminal = platform_is_terminal(platform_out);
    err_is_terminal = platform_is_terminal(platform_err);
    out_shows_utf8 = out_is_terminal && locale_is_utf8();
}

int platform_flush_out(void)
{
    forget_room();
    errno = 0;
    if (out_path == OUT_WHOLE_BLOCKS) {
        hand_over_piece();
        write_area_up_to(out_committed());
        block_held = 0; // as stdio's block after a flush
    }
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

// Where out_reserve_unsized built, when it could not build in the area.
static char unsized_scratch[OUT_RESERVE_LIMIT];
static char *unsized_start = nullptr;
static size_t unsized_limit = 0;

char *out_reserve_unsized(size_t limit)
{
    assert(limit <= OUT_RESERVE_LIMIT && unsized_start == nullptr);
    // The area's room for any length, without the hand-over that the length
    // decides: make_area_room writes only what the stdio block passes on
    // however the next pieces are cut.
    leave_whole_blocks_under_status();
    char *start = unsized_scratch;
    if (out_path == OUT_WHOLE_BLOCKS) {
        if (limit > sizeof out_area - out_area_used) {
            forget_room();
            make_area_room(limit);
        }
        assert(limit <= sizeof out_area - out_area_used);
        start = out_area + out_area_used;
    }
    unsized_start = start;
    unsized_limit = limit;
    return start;
}

void out_commit_unsized(const char *end)
{
    assert(unsized_start != nullptr && end >= unsized_start &&
           (size_t)(end - unsized_start) <= unsized_limit && "built within its reservation");
    char *start = unsized_start;
    size_t length = (size_t)(end - start);
    unsized_start = nullptr;
    if (length == 0)
        return;
    if (start == unsized_scratch) {
        out_write(start, length);
        return;
    }
    // out_reserve of length, then out_commit, with the bytes already in place.
    if (length > GATHERED_PIECE - piece_length())
        hand_over_piece();
    out_area_used += length;
    offer_room();
}

void out_print_text(const char *text, size_t length)
{
    if (out_path != OUT_WHOLE_BLOCKS || status_width != 0) {
        out_printf("%s", text);
        return;
    }
    forget_room();
    print_single_piece(text, length);
    offer_room(); // a printer's reservations after the text are taken inline again
}
