// archive/forward_window.cpp: the window moves on to the bytes right behind
// it when the view asked for lies there, and jumps only past a gap larger
// than itself, so a run over headers in file order reads the file once, in
// order, which the system's read-ahead serves best.
#include "archive/forward_window.h"

#include "platform/direct_read.h"
#include "platform/platform.h"

void attach_window(ForwardWindow *window, FILE *handle, int64_t file_size, uint8_t *buffer)
{
    window->handle = handle;
    window->file_size = file_size;
    window->buffer = buffer;
    window->start = 0;
    window->loaded = 0;
    window->direct = platform_reads_directly(handle, file_size);
    window->advised_start = 0;
    window->advised_end = 0;
}

static bool holds(const ForwardWindow *window, int64_t position, size_t count)
{
    return position >= window->start &&
           (uint64_t)(position - window->start) + count <= window->loaded;
}

// Every load asks for the whole window: a read that large never passes
// through the platform's own 64 KiB piece, which the directory walk uses.
static void load_window(ForwardWindow *window, int64_t start)
{
    window->start = start;
    window->loaded = platform_read_at(window->handle, start, window->buffer, FORWARD_WINDOW_SIZE);
}

// Reads count bytes from position on, or least of them when that is more,
// straight from the file.
static void load_view(ForwardWindow *window, int64_t position, size_t count, size_t least)
{
    int64_t left = window->file_size - position;
    size_t wanted = count > least ? count : least;
    if ((uint64_t)left < wanted)
        wanted = (size_t)left;
    if (position < window->advised_start || position + (int64_t)wanted > window->advised_end) {
        platform_advise_reading(window->handle, position, DIRECT_READ_ADVICE);
        window->advised_start = position;
        window->advised_end = position + DIRECT_READ_ADVICE;
    }
    window->start = position;
    window->loaded = platform_read_direct(window->handle, position, window->buffer, wanted);
}

const uint8_t *view_bytes(ForwardWindow *window, int64_t position, size_t count, size_t *available)
{
    *available = 0;
    if (position < 0 || position >= window->file_size)
        return nullptr;
    int64_t left = window->file_size - position;
    if ((uint64_t)left < count)
        count = (size_t)left;
    if (!holds(window, position, count)) {
        int64_t next = window->start + (int64_t)window->loaded;
        if (window->direct) {
            // Views close together are small members one after the other.
            bool close = window->loaded > 0 && position >= window->start &&
                         position - next < DIRECT_READ_GAP;
            load_view(window, position, count, close ? DIRECT_READ_RUN : DIRECT_READ_LEAST);
        } else {
            bool follows = window->loaded > 0 && position >= next &&
                           (uint64_t)(position - next) + count <= FORWARD_WINDOW_SIZE;
            load_window(window, follows ? next : position);
        }
        if (!holds(window, position, count)) {
            // A read cut short: what it delivered, if any of it is wanted.
            if (position < window->start || (uint64_t)(position - window->start) >= window->loaded)
                return nullptr;
            count = window->loaded - (size_t)(position - window->start);
        }
    }
    *available = count;
    return window->buffer + (position - window->start);
}
