/* bench/floor_memcpy.c: a lister at memcpy speed, the least a listing could
 * cost with input and output done as cheaply as the machine allows. It reads
 * the central directory in 65536-byte reads, steps from header to header by
 * the three lengths each records, copies with memcpy as many output bytes per
 * member as the listing wrote (in proportion to the directory consumed), and
 * writes them in 65536-byte writes. It decodes and formats nothing else.
 * floor_listing, with the listing's own read and write sizes, stays the floor
 * of the targets; this one shows how far both are from the limit.
 *
 *   floor_memcpy ARCHIVE DIRECTORY_OFFSET DIRECTORY_SIZE OUTPUT_BYTES
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum {
    READ_SIZE = 65536,
    WRITE_SIZE = 65536,
    HEADER_SIZE = 46,
    LONGEST_ENTRY = HEADER_SIZE + 3 * 65535, /* a header and its three fields at their longest */
};

static unsigned char input[LONGEST_ENTRY + READ_SIZE];
static char output[WRITE_SIZE];
static char text[LONGEST_ENTRY * 4];
static size_t output_used = 0;

static int write_all(const char *bytes, size_t length)
{
    while (length > 0) {
        ssize_t put = write(STDOUT_FILENO, bytes, length);
        if (put <= 0)
            return -1;
        bytes += put;
        length -= (size_t)put;
    }
    return 0;
}

/* Copies count bytes of output into the write buffer, writing it when full. */
static int emit(long long count)
{
    while (count > 0) {
        size_t room = WRITE_SIZE - output_used;
        size_t take = count < (long long)room ? (size_t)count : room;
        if (take > sizeof text)
            take = sizeof text;
        memcpy(output + output_used, text, take);
        output_used += take;
        count -= (long long)take;
        if (output_used == WRITE_SIZE) {
            if (write_all(output, WRITE_SIZE) != 0)
                return -1;
            output_used = 0;
        }
    }
    return 0;
}

static unsigned get_u16(const unsigned char *at)
{
    return (unsigned)at[0] | (unsigned)at[1] << 8;
}

int main(int argc, char **argv)
{
    if (argc != 5) {
        fprintf(stderr, "usage: floor_memcpy ARCHIVE DIRECTORY_OFFSET DIRECTORY_SIZE OUTPUT_BYTES\n");
        return 2;
    }
    const char *path = argv[1];
    long long offset = atoll(argv[2]);
    long long size = atoll(argv[3]);
    long long output_bytes = atoll(argv[4]);
    memset(text, 'x', sizeof text);

    int fd = open(path, O_RDONLY);
    if (fd < 0) {
        perror(path);
        return 2;
    }
    long long read_so_far = 0; /* directory bytes read into input */
    long long consumed = 0;    /* directory bytes stepped over */
    long long written = 0;
    size_t start = 0, end = 0; /* the unconsumed bytes held in input */
    while (consumed < size) {
        /* The next header and its three fields must be in memory. */
        size_t need = end - start >= HEADER_SIZE
                          ? HEADER_SIZE + get_u16(input + start + 28) + get_u16(input + start + 30) +
                                get_u16(input + start + 32)
                          : HEADER_SIZE;
        if (end - start < need && read_so_far < size) {
            memmove(input, input + start, end - start);
            end -= start;
            start = 0;
            long long want = size - read_so_far < READ_SIZE ? size - read_so_far : READ_SIZE;
            ssize_t got = pread(fd, input + end, (size_t)want, (off_t)(offset + read_so_far));
            if (got <= 0) {
                fprintf(stderr, "floor_memcpy: short read at %lld\n", offset + read_so_far);
                return 2;
            }
            end += (size_t)got;
            read_so_far += got;
            continue;
        }
        if (end - start < need) /* a last entry cut short: the rest counts as read */
            need = end - start;
        start += need;
        consumed += (long long)need;
        long long due = output_bytes * consumed / size;
        if (emit(due - written) != 0)
            return 2;
        written = due;
    }
    if (emit(output_bytes - written) != 0) /* an empty directory still prints */
        return 2;
    close(fd);
    return write_all(output, output_used) == 0 ? 0 : 2;
}
