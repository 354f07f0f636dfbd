// archive/forward_window.h: a second reader over the open archive, for the
// local headers that a check compares with the directory. It keeps its own
// window, apart from the block reader's, so that reading a member's header
// never costs the directory walk a reload, and it moves forward through the
// file: the headers of members stored one after another are read in long
// sequential pieces, and only a gap wider than a window is seeked over.
// In a large regular file (platform/direct_read.h) no gap is read through:
// each load is a short read of the file itself, from the view on, and
// longer only where the views come close together.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

enum {
    FORWARD_WINDOW_SIZE = 128 * 1024,
    // The longest view asked for: a local header's fixed part and name, or
    // its extra field, or what precedes an archive's start (an end record
    // and its comment).
    FORWARD_VIEW_LIMIT = 64 * 1024 + 64,
    // A short read takes at least this much: a header's fixed part, name
    // and extra field, viewed one after the other, mostly fit in it.
    DIRECT_READ_LEAST = 512,
    // A view less than this behind the bytes held (or across their end):
    // small members follow one another, and the read takes DIRECT_READ_RUN
    // bytes, so that it holds many headers.
    DIRECT_READ_GAP = 512,
    DIRECT_READ_RUN = 8192,
    // Short reads alone leave a cold file to a seek each: the system is
    // told to read this much ahead of them, each time they pass its end.
    DIRECT_READ_ADVICE = 8 * 1024 * 1024,
};

struct ForwardWindow {
    FILE *handle;
    int64_t file_size;
    uint8_t *buffer;       // FORWARD_WINDOW_SIZE bytes
    int64_t start;         // file position of buffer[0]
    size_t loaded;         // bytes held from start on
    bool direct;           // loads are short reads of the file itself
    int64_t advised_start; // the bytes the system was told are read soon
    int64_t advised_end;
};

// Points window at the open file; the buffer is its own (allocated by the
// caller). Holds nothing yet.
void attach_window(ForwardWindow *window, FILE *handle, int64_t file_size, uint8_t *buffer);

// The count bytes at the file position, or as many of them as the file
// holds (*available of them; count at most FORWARD_VIEW_LIMIT). Returns
// nullptr with *available 0 for a position outside the file or a read that
// delivers nothing. Valid until the next view.
const uint8_t *view_bytes(ForwardWindow *window, int64_t position, size_t count, size_t *available);
