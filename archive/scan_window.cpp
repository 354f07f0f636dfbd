// archive/scan_window.cpp: the window slides by moving the bytes it keeps to
// the front of its buffer and reading behind them as much as fits, so a
// forward scan reads the input in large pieces, each byte once.
#include "archive/scan_window.h"

#include <cstring>

void open_scan_window(ScanWindow *window, ScanSource *source, uint8_t *buffer)
{
    window->source = source;
    window->bytes = buffer;
    window->start = 0;
    window->length = 0;
    window->end = source->size;
    window->end_reached = false;
}

static void fill(ScanWindow *window)
{
    while (!window->end_reached && window->length < SCAN_WINDOW_SIZE) {
        size_t room = SCAN_WINDOW_SIZE - window->length;
        int64_t at = window->start + (int64_t)window->length;
        // A file that grows meanwhile is scanned as long as it was.
        if (window->end >= 0 && at + (int64_t)room > window->end)
            room = window->end > at ? (size_t)(window->end - at) : 0;
        if (room == 0) {
            window->end_reached = true;
            break;
        }
        size_t delivered =
            window->source->read(window->source->context, at, window->bytes + window->length, room);
        window->length += delivered;
        if (delivered < room) {
            window->end_reached = true;
            window->end = window->start + (int64_t)window->length;
        }
    }
}

// Keeps the look-behind before position and reads on behind it.
static void slide_to(ScanWindow *window, int64_t position)
{
    int64_t keep_from = position - SCAN_LOOK_BEHIND;
    if (keep_from < window->start)
        keep_from = window->start;
    int64_t held_end = window->start + (int64_t)window->length;
    if (keep_from >= held_end) {
        // A jump past everything held: the bytes between are never needed.
        window->start = position;
        window->length = 0;
    } else {
        size_t dropped = (size_t)(keep_from - window->start);
        memmove(window->bytes, window->bytes + dropped, window->length - dropped);
        window->start = keep_from;
        window->length -= dropped;
    }
    fill(window);
}

const uint8_t *scan_window_at(ScanWindow *window, int64_t position, size_t count, size_t *available)
{
    int64_t held_end = window->start + (int64_t)window->length;
    bool past_end = window->end >= 0 && position >= window->end;
    if (!past_end && position + (int64_t)count > held_end && !window->end_reached)
        slide_to(window, position);
    held_end = window->start + (int64_t)window->length;
    if (position < window->start || position >= held_end) {
        *available = 0;
        return window->bytes;
    }
    *available = (size_t)(held_end - position);
    return window->bytes + (position - window->start);
}

bool scan_input_ends_before(ScanWindow *window, int64_t position)
{
    if (position <= 0)
        return false;
    if (window->end >= 0)
        return window->end < position;
    size_t available;
    scan_window_at(window, position - 1, 1, &available);
    return available == 0;
}
