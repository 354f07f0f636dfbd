// platform/input.cpp: the files, memory and environment the program reads,
// each with the failure a test may plan through platform_faults. Positioned
// reads of a regular file go through a 64 KiB window.
#include "platform/input.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Archives of 2 GiB and more; the build asks for 64-bit offsets on 32-bit
// targets (_FILE_OFFSET_BITS).
static_assert(sizeof(off_t) >= 8, "file offsets must have 64 bits");

PlatformFaults platform_faults;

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
