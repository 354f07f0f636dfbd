// platform/input.cpp: the files, memory and environment the program reads,
// each with the failure a test may plan through platform_faults. Positioned
// reads of a regular file go through a 32 KiB window.
#include "platform/input.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <strings.h>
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
// 32 KiB-aligned piece of the open file around the block asked for, so a
// scan in either direction makes one system call per 32 KiB. Only a regular
// file is read this way: a FIFO or a device may deliver less than asked, and
// position means nothing to it. The window holds what the file held when it
// was loaded, like the reader's own block, and is forgotten when a file is
// opened or closed. A larger window would show in the peak memory of a long
// listing against a short one, which reads a page of it; it reads no faster.
enum { WINDOW_SIZE = PLATFORM_READ_WINDOW };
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
    // Opening a device without delay keeps a modem line or a tape from
    // holding the open; the reads then block as usual.
    int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return nullptr;
    struct stat info;
    bool have_status = fstat(descriptor, &info) == 0;
    if (have_status && S_ISFIFO(info.st_mode)) {
        // A FIFO is read as cat reads it: nothing is taken for its end
        // before a writer has come, written or gone. The descriptor stays
        // open meanwhile, so what a quick writer left is not lost.
        struct pollfd ready = {descriptor, POLLIN, 0};
        while (poll(&ready, 1, -1) < 0 && errno == EINTR) {
        }
    }
    int status_flags = fcntl(descriptor, F_GETFL);
    if (status_flags >= 0)
        fcntl(descriptor, F_SETFL, status_flags & ~O_NONBLOCK);
    FILE *file = fdopen(descriptor, "rb");
    if (file == nullptr) {
        close(descriptor);
        return nullptr;
    }
    shrunk = false;
    bool regular = have_status && S_ISREG(info.st_mode);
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

size_t platform_read_direct(FILE *file, int64_t position, void *destination, size_t count)
{
    bool at_end;
    return read_fully(fileno(file), position, destination, count, &at_end);
}

// Serves a request that lies inside one window-aligned piece of the file.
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

// The parts joined to one open file. Parts are numbered from 0; the
// open file is the part numbered file_part. Only the part being read is
// open besides it; finding the part of a position behind it walks the
// parts from the first, each by its size.
struct JoinedParts {
    FILE *file; // the file they are joined to, or none
    int file_part;
    int last_part;
    bool volumes;        // NAME.001 ...; else the parts of a split archive
    int first_number;    // the number the first part's name carries
    char path[PATH_MAX]; // the name up to its extension, then the part's
    size_t stem_length;
    char z_letter; // 'z' or 'Z', as in the given extension
    int current;   // the part being read, -1 before the first
    int current_descriptor;
    int64_t current_start;
    int64_t current_size;
};
static JoinedParts joined;

static const char *part_path(int part)
{
    int number = joined.first_number + part;
    if (joined.volumes)
        snprintf(joined.path + joined.stem_length, sizeof joined.path - joined.stem_length, ".%03d",
                 number);
    else
        snprintf(joined.path + joined.stem_length, sizeof joined.path - joined.stem_length,
                 ".%c%02d", joined.z_letter, number);
    return joined.path;
}

static void close_current_part(void)
{
    if (joined.current >= 0 && joined.current != joined.file_part)
        close(joined.current_descriptor);
    joined.current = -1;
}

// Opens the part (the file itself when it is the file's), with its size.
static bool open_part(int part)
{
    close_current_part();
    int descriptor = fileno(joined.file);
    if (part != joined.file_part) {
        descriptor = open(part_path(part), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0)
            return false;
    }
    struct stat info;
    if (fstat(descriptor, &info) != 0) {
        if (part != joined.file_part)
            close(descriptor);
        return false;
    }
    joined.current = part;
    joined.current_descriptor = descriptor;
    joined.current_size = (int64_t)info.st_size;
    return true;
}

// Makes the part that holds position the current one; false past the end
// of the last part or when a part cannot be opened.
static bool find_part(int64_t position)
{
    if (joined.current >= 0 && position >= joined.current_start &&
        position < joined.current_start + joined.current_size)
        return true;
    int part = 0;
    int64_t start = 0;
    if (joined.current >= 0 && position >= joined.current_start) {
        part = joined.current;
        start = joined.current_start;
    } else if (!open_part(0)) {
        return false;
    }
    joined.current_start = start;
    while (position >= joined.current_start + joined.current_size) {
        if (part == joined.last_part)
            return false;
        int64_t next_start = joined.current_start + joined.current_size;
        if (!open_part(++part))
            return false;
        joined.current_start = next_start;
    }
    return true;
}

static size_t read_joined(int64_t position, uint8_t *destination, size_t count)
{
    size_t delivered = 0;
    while (delivered < count && find_part(position + (int64_t)delivered)) {
        int64_t at = position + (int64_t)delivered - joined.current_start;
        uint64_t left_in_part = (uint64_t)(joined.current_size - at);
        size_t want = count - delivered < left_in_part ? count - delivered : (size_t)left_in_part;
        bool at_end = false;
        size_t got =
            read_fully(joined.current_descriptor, at, destination + delivered, want, &at_end);
        delivered += got;
        if (got < want)
            break;
    }
    return delivered;
}

static bool start_joining(FILE *file, const char *name, size_t extension_length)
{
    size_t length = strlen(name);
    if (length < extension_length || length - extension_length + 8 > sizeof joined.path)
        return false;
    joined = JoinedParts{};
    joined.stem_length = length - extension_length;
    memcpy(joined.path, name, joined.stem_length);
    joined.file = file;
    joined.current = -1;
    return true;
}

static bool part_exists(int part)
{
    struct stat info;
    return stat(part_path(part), &info) == 0 && S_ISREG(info.st_mode);
}

bool platform_join_split_parts(FILE *file, const char *name, uint32_t first_disk,
                               uint32_t last_disk, int64_t *front_size)
{
    size_t length = strlen(name);
    if (length < 4 || strcasecmp(name + length - 4, ".zip") != 0 || first_disk >= last_disk ||
        last_disk - first_disk >= (uint32_t)INT_MAX || !start_joining(file, name, 4))
        return false;
    joined.z_letter = name[length - 3];
    joined.first_number = (int)first_disk + 1;
    joined.file_part = (int)(last_disk - first_disk);
    joined.last_part = joined.file_part;
    int64_t front = 0;
    for (int part = 0; part < joined.file_part; ++part) {
        struct stat info;
        if (stat(part_path(part), &info) != 0 || !S_ISREG(info.st_mode)) {
            joined = JoinedParts{};
            return false;
        }
        front += (int64_t)info.st_size;
    }
    forget_window();
    *front_size = front;
    return true;
}

bool platform_join_volumes(FILE *file, const char *name, int64_t *joined_size)
{
    size_t length = strlen(name);
    if (length < 4 || strcmp(name + length - 4, ".001") != 0 || !start_joining(file, name, 4))
        return false;
    joined.volumes = true;
    joined.first_number = 1;
    if (!part_exists(1)) {
        joined = JoinedParts{};
        return false;
    }
    int64_t total = platform_file_size(file);
    int part = 1;
    for (; part < INT_MAX - 1 && part_exists(part); ++part) {
        struct stat info;
        stat(part_path(part), &info);
        total += (int64_t)info.st_size;
    }
    joined.last_part = part - 1;
    forget_window();
    *joined_size = total;
    return true;
}

size_t platform_read_at(FILE *file, int64_t position, void *destination, size_t count)
{
    if (fault_now(&platform_faults.read_fails_at) || position < 0)
        return 0;
    count = clamp_to_shrunk_size(position, count);
    if (file == joined.file && file != nullptr)
        return read_joined(position, (uint8_t *)destination, count);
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

FILE *platform_open_standard_input(void)
{
    if (fault_now(&platform_faults.open_fails_at)) {
        errno = EACCES;
        return nullptr;
    }
    int descriptor = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    if (descriptor < 0)
        return nullptr;
    FILE *file = fdopen(descriptor, "rb");
    if (file == nullptr) {
        close(descriptor);
        return nullptr;
    }
    shrunk = false;
    struct stat info;
    forget_window();
    if (fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode))
        window_file = file;
    return file;
}

int64_t platform_file_size(FILE *file)
{
    struct stat info;
    if (fstat(fileno(file), &info) != 0)
        return -1;
    return (int64_t)info.st_size;
}

const char *platform_temporary_directory(void)
{
    const char *directory = getenv("TMPDIR");
    return directory != nullptr && *directory != 0 ? directory : "/tmp";
}

// A file without a name from the start where the file system allows it;
// elsewhere a named one, unlinked at once.
static int create_unnamed_file(const char *directory)
{
    if (fault_now(&platform_faults.temporary_fails_at)) {
        errno = EACCES;
        return -1;
    }
    int descriptor = open(directory, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (descriptor >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return descriptor;
    static char path[PATH_MAX];
    if ((size_t)snprintf(path, sizeof path, "%s/arcsift-XXXXXX", directory) >= sizeof path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    descriptor = mkostemp(path, O_CLOEXEC);
    if (descriptor >= 0)
        unlink(path);
    return descriptor;
}

// Writes all of count bytes; false with errno set when a write fails.
static bool write_all(int descriptor, const uint8_t *bytes, size_t count)
{
    while (count > 0) {
        if (fault_now(&platform_faults.copy_write_fails_at)) {
            errno = ENOSPC;
            return false;
        }
        ssize_t written = write(descriptor, bytes, count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        count -= (size_t)written;
    }
    return true;
}

enum { COPY_PIECE = 1 << 20 };

// Moves the bytes of a pipe into the file inside the kernel, without a
// copy through this process. Returns 1 when the whole stream was moved, 0
// when the source cannot be spliced (nothing moved yet: copy it by reading),
// -1 with errno set on a failure.
static int splice_all(int source, int target, int64_t *moved)
{
    for (;;) {
        if (fault_now(&platform_faults.copy_write_fails_at)) {
            errno = ENOSPC;
            return -1;
        }
        ssize_t got = splice(source, nullptr, target, nullptr, COPY_PIECE, SPLICE_F_MOVE);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && *moved == 0 && errno == EINVAL)
            return 0;
        if (got < 0)
            return -1;
        if (got == 0)
            return 1;
        *moved += got;
    }
}

static bool read_and_write_all(int source, int target, int64_t *moved)
{
    static uint8_t piece[128 * 1024];
    for (;;) {
        ssize_t got = read(source, piece, sizeof piece);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if (!write_all(target, piece, (size_t)got))
            return false;
        *moved += got;
    }
}

FILE *platform_copy_to_temporary(FILE *source, const char *directory, int64_t *size, bool *created)
{
    // A larger pipe lets the writer run ahead with fewer switches between
    // it and the copy, or the scan of the stream when there is no copy;
    // refused (not a pipe, over the limit) it stays.
    fcntl(fileno(source), F_SETPIPE_SZ, COPY_PIECE);
    int target = create_unnamed_file(directory);
    *created = target >= 0;
    if (target < 0)
        return nullptr;
    int64_t moved = 0;
    int spliced = splice_all(fileno(source), target, &moved);
    bool copied =
        spliced == 1 || (spliced == 0 && read_and_write_all(fileno(source), target, &moved));
    int error_number = errno;
    platform_close(source);
    FILE *copy = copied ? fdopen(target, "rb") : nullptr;
    if (copy == nullptr) {
        error_number = copied ? errno : error_number;
        close(target);
        errno = error_number;
        return nullptr;
    }
    shrunk = false;
    forget_window();
    window_file = copy;
    *size = moved;
    return copy;
}

size_t platform_read_stream(FILE *file, void *destination, size_t count)
{
    if (fault_now(&platform_faults.read_fails_at)) {
        errno = EIO;
        return 0;
    }
    size_t delivered = 0;
    // A pipe delivers what its writer has written so far.
    while (delivered < count) {
        ++platform_system_reads;
        ssize_t got = read(fileno(file), (char *)destination + delivered, count - delivered);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        delivered += (size_t)got;
    }
    return delivered;
}

bool platform_is_positionable(FILE *file)
{
    return lseek(fileno(file), 0, SEEK_CUR) >= 0;
}

void platform_close(FILE *file)
{
    if (file == joined.file) {
        close_current_part();
        joined = JoinedParts{};
    }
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
