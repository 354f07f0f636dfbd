/* bench/floor_headers.c: the least a check of every local header can cost
 * on this machine. It finds the central directory through the end record,
 * reads the directory in 64 KiB reads, and reads the 30 fixed bytes of each
 * member's local header with one pread; it compares and prints nothing.
 * Against it, the benchmark shows how much of -c's time is the reading
 * alone, whatever way of reading is chosen.
 *
 *   floor_headers ARCHIVE
 *
 * Only for the benchmark's own archives: no ZIP64, no comment longer than
 * 65,535 bytes, a directory that parses.
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { END_RECORD = 22, CENTRAL_HEADER = 46, LOCAL_HEADER = 30, PIECE = 65536 };

static uint32_t le32(const unsigned char *p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static uint16_t le16(const unsigned char *p)
{
    return (uint16_t)(p[0] | p[1] << 8);
}

static int fail(const char *what)
{
    fprintf(stderr, "floor_headers: %s\n", what);
    return 2;
}

int main(int argc, char **argv)
{
    if (argc != 2)
        return fail("usage: floor_headers ARCHIVE");
    int fd = open(argv[1], O_RDONLY);
    struct stat status;
    if (fd < 0 || fstat(fd, &status) != 0)
        return fail("cannot open the archive");
    static unsigned char tail[PIECE + END_RECORD];
    off_t tail_at = status.st_size > (off_t)sizeof tail ? status.st_size - (off_t)sizeof tail : 0;
    ssize_t tail_length = pread(fd, tail, sizeof tail, tail_at);
    long end = -1;
    for (long at = (long)tail_length - END_RECORD; at >= 0; at--) {
        if (le32(tail + at) == 0x06054b50) {
            end = at;
            break;
        }
    }
    if (end < 0)
        return fail("no end record");
    uint32_t directory_size = le32(tail + end + 12);
    off_t directory_at = (off_t)le32(tail + end + 16);

    /* The directory in 64 KiB pieces; a header cut by a piece's end starts
     * the next piece. */
    static unsigned char piece[PIECE];
    unsigned char local[LOCAL_HEADER];
    unsigned long headers = 0, signatures = 0;
    uint32_t consumed = 0;
    while (consumed < directory_size) {
        size_t want = directory_size - consumed < PIECE ? directory_size - consumed : PIECE;
        ssize_t got = pread(fd, piece, want, directory_at + consumed);
        if (got <= 0)
            return fail("short read in the directory");
        size_t at = 0;
        while (at + CENTRAL_HEADER <= (size_t)got) {
            if (le32(piece + at) != 0x02014b50)
                return fail("bad central header");
            size_t length = CENTRAL_HEADER + le16(piece + at + 28) + le16(piece + at + 30) +
                            le16(piece + at + 32);
            if (at + length > (size_t)got)
                break;
            if (pread(fd, local, sizeof local, (off_t)le32(piece + at + 42)) == LOCAL_HEADER &&
                le32(local) == 0x04034b50)
                signatures++;
            headers++;
            at += length;
        }
        if (at == 0)
            return fail("a central header longer than a piece");
        consumed += (uint32_t)at;
    }
    close(fd);
    /* Every header must have been found, or the figure would be of less work. */
    return signatures == headers ? 0 : fail("a local header without its signature");
}
