// archive/end_locator.cpp: scans the tail, then every whole block from the
// last to the first. Three bytes of each area searched are carried behind
// the next block, so a signature that straddles two blocks is found without
// reading any byte twice.
#include "archive/end_locator.h"

#include <cstring>

#include "archive/diagnostic.h"
#include "archive/display_text.h"
#include "archive/layout.h"
#include "archive/result.h"
#include "platform/platform.h"

enum {
    TAIL_MINIMUM = 19, // a shorter tail cannot hold a record worth reading
    CARRIED = 3,
};

// A file with no end record is searched to its first byte, which can take
// a while. On a terminal, a search that has run for more than a second
// says how far it has come, a few times a second, on one line of the error
// stream that is blanked before anything else is written. Files and pipes
// never get those bytes.
enum {
    PROGRESS_DELAY_MS = 1000,
    PROGRESS_INTERVAL_MS = 250,
    BLOCKS_PER_CLOCK_LOOK = 32, // the clock is read once per 64 KiB searched
};

struct SearchProgress {
    bool on_terminal;
    int64_t next_show_ms; // when the line is shown (again)
    // The archive name with control bytes shown as '?'. Every name that can
    // be opened fits; a longer one goes without the line.
    char shown_name[4096];
};
static SearchProgress progress;

static void start_progress(const ArchiveInput *in)
{
    progress.on_terminal = err_is_terminal && strlen(in->archive_name) < sizeof progress.shown_name;
    if (!progress.on_terminal)
        return;
    displayed_name(in->archive_name, true, progress.shown_name);
    progress.next_show_ms = platform_clock_ms() + PROGRESS_DELAY_MS;
}

// area_start: the file position from which on everything has been searched.
static void note_progress(const ArchiveInput *in, int64_t area_start)
{
    int64_t now = platform_clock_ms();
    if (now < progress.next_show_ms)
        return;
    progress.next_show_ms = now + PROGRESS_INTERVAL_MS;
    double searched = (double)(in->archive_size - area_start) / (double)in->archive_size;
    err_show_status("arcsift:  searching %s for an end-of-central-directory record: %d%%",
                    progress.shown_name, (int)(searched * 100.0));
}

// Looks from index start down to 0 for the signature. The lead byte is
// found with memrchr, and the whole signature compared only behind it.
static bool scan_area(ArchiveInput *in, int32_t start, int32_t area_length)
{
    const uint8_t *area = in->buffer;
    size_t span = (size_t)start + 1;
    while (span > 0) {
        const void *lead = memrchr(area, end_signature[0], span);
        if (lead == nullptr)
            return false;
        int32_t index = (int32_t)((const uint8_t *)lead - area);
        if (memcmp(area + index, end_signature, SIGNATURE_SIZE) == 0) {
            in->cursor = index;
            in->remaining = area_length - index;
            return true;
        }
        span = (size_t)index;
    }
    return false;
}

static void carry_area_start(ArchiveInput *in)
{
    memcpy(in->buffer + BLOCK_SIZE, in->buffer, CARRIED);
}

static int report_not_found(const ArchiveInput *in)
{
    err_clear_status();
    diagnose(
        "no_end_record", RESULT_ERROR, {},
        "\n     %s:\n\n     End-of-central-directory signature not found.  Either this file is not\n"
        "     a zipfile, or it constitutes one disk of a multi-part archive.  In the\n"
        "     latter case the central directory and zipfile comment will be found on\n"
        "     the last disk(s) of this archive.\n",
        in->archive_name);
    return RESULT_ERROR;
}

static int find_in_short_archive(ArchiveInput *in)
{
    int32_t size = (int32_t)in->archive_size;
    if (load_block(in, 0, size) != size)
        return report_not_found(in);
    in->buffer_offset = 0;
    if (size >= END_RECORD_SIZE && scan_area(in, size - END_RECORD_SIZE, size))
        return RESULT_OK;
    return report_not_found(in);
}

static int find_in_long_archive(ArchiveInput *in)
{
    int32_t tail = (int32_t)(in->archive_size % BLOCK_SIZE);
    int64_t area_start = in->archive_size - tail;
    if (tail >= TAIL_MINIMUM) {
        if (load_block(in, area_start, tail) != tail)
            return report_not_found(in);
        area_start = in->buffer_offset;
        if (tail >= END_RECORD_SIZE && scan_area(in, tail - END_RECORD_SIZE, tail))
            return RESULT_OK;
        carry_area_start(in);
    }
    // Every whole block back to the file's first byte: a comment can be no
    // longer than 65535 bytes, but junk behind the archive can.
    for (int64_t blocks = area_start / BLOCK_SIZE; blocks > 0; --blocks) {
        if (progress.on_terminal && blocks % BLOCKS_PER_CLOCK_LOOK == 0)
            note_progress(in, area_start);
        area_start -= BLOCK_SIZE;
        if (load_block(in, area_start, BLOCK_SIZE) != BLOCK_SIZE)
            return report_not_found(in);
        if (scan_area(in, BLOCK_SIZE - 1, BLOCK_SIZE))
            return RESULT_OK;
        carry_area_start(in);
    }
    return report_not_found(in);
}

int find_end_record(ArchiveInput *in)
{
    if (in->archive_size <= BLOCK_SIZE)
        return find_in_short_archive(in);
    start_progress(in);
    int rc = find_in_long_archive(in);
    err_clear_status(); // when found: what is written next is the listing
    return rc;
}
