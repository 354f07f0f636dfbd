// archive/scan_window.h: a window that only moves forward over the input,
// for the local-header scan. It keeps 64 bytes behind the position asked
// for, so a scan through it also runs on a pipe, where nothing read can be
// read again.
#pragma once
#include <cstddef>
#include <cstdint>

// The input, read in order: each read starts at or after the end of the one
// before (a position further on skips the bytes between).
struct ScanSource {
    // Delivers up to count bytes from position on; fewer only at the end of
    // the input (0 there, and on a read error, which ends the input too).
    size_t (*read)(void *context, int64_t position, uint8_t *destination, size_t count);
    void *context;
    // The input's length when known beforehand, else -1; a source that
    // learns it on the way may set it.
    int64_t size;
};

enum {
    SCAN_WINDOW_SIZE = 256 * 1024,
    SCAN_LOOK_BEHIND = 64,
    // The most asked for at once: a local header with the longest name and
    // extra field.
    SCAN_LOOK_AHEAD_LIMIT = 30 + 2 * 65535,
};

struct ScanWindow {
    ScanSource *source;
    uint8_t *bytes;   // SCAN_WINDOW_SIZE bytes
    int64_t start;    // input position of bytes[0]
    size_t length;    // bytes held from start on
    int64_t end;      // the input's length once known, else -1
    bool end_reached; // a read came back short: nothing lies past start + length
};

// Sets the window up empty, on the source, with its buffer.
void open_scan_window(ScanWindow *window, ScanSource *source, uint8_t *buffer);

// The byte at position, with as many of the count bytes from it as the
// input holds (count at most SCAN_LOOK_AHEAD_LIMIT); *available is the
// number held from position on, which may exceed count, 0 past the end.
// position is never more than SCAN_LOOK_BEHIND before one asked for
// earlier. The pointer holds until the next call.
const uint8_t *scan_window_at(ScanWindow *window, int64_t position, size_t count,
                              size_t *available);

// Whether the input ends before position (reading up to it where the
// length is not known yet). After a true answer window->end is set.
bool scan_input_ends_before(ScanWindow *window, int64_t position);
