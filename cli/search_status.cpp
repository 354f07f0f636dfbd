// cli/search_status.cpp: the clock is read only when the search says it
// has come another 64 KiB, so a search that ends in a second shows nothing.
#include "cli/search_status.h"

#include <cstring>

#include "archive/display_text.h"
#include "platform/platform.h"

enum {
    PROGRESS_DELAY_MS = 1000,
    PROGRESS_INTERVAL_MS = 250,
};

struct StatusLine {
    int64_t next_show_ms; // when the line is shown (again)
    // The archive name with control bytes shown as '?'. Every name that can
    // be opened fits; a longer one goes without the line.
    char shown_name[4096];
};
static StatusLine status;

static void show_progress(const ArchiveInput *in, int64_t searched_from)
{
    int64_t now = platform_clock_ms();
    if (now < status.next_show_ms)
        return;
    status.next_show_ms = now + PROGRESS_INTERVAL_MS;
    double searched = (double)(in->archive_size - searched_from) / (double)in->archive_size;
    err_show_status("arcsift:  searching %s for an end-of-central-directory record: %d%%",
                    status.shown_name, (int)(searched * 100.0));
}

// When found, what is written next is the listing; otherwise the message.
static void clear_progress(void)
{
    err_clear_status();
}

static const SearchProgress status_progress = {show_progress, clear_progress};

const SearchProgress *search_status_line(const ArchiveInput *in)
{
    if (!err_is_terminal || strlen(in->archive_name) >= sizeof status.shown_name)
        return nullptr;
    displayed_name(in->archive_name, true, status.shown_name);
    status.next_show_ms = platform_clock_ms() + PROGRESS_DELAY_MS;
    return &status_progress;
}
