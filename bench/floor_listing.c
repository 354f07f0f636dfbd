/* bench/floor_listing.c: the least a listing of one archive can cost on this
 * machine. It reads the same central-directory bytes the listing reads, in
 * the same 2048-byte reads, and writes as many bytes of output as the
 * listing wrote, through a 4096-byte fully buffered stdout like the
 * listing's; it decodes and formats nothing. The benchmark divides the
 * listing's time by this program's.
 *
 *   floor_listing ARCHIVE DIRECTORY_OFFSET DIRECTORY_SIZE OUTPUT_BYTES
 *
 * Output is handed to fwrite after each block read, in proportion to the
 * directory consumed so far, so reading and writing interleave as they do
 * in a listing.
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { BLOCK_SIZE = 2048, OUT_BLOCK = 4096 };

int main(int argc, char **argv)
{
    if (argc != 5) {
        fprintf(stderr, "usage: floor_listing ARCHIVE DIRECTORY_OFFSET DIRECTORY_SIZE OUTPUT_BYTES\n");
        return 2;
    }
    const char *path = argv[1];
    long long offset = atoll(argv[2]);
    long long size = atoll(argv[3]);
    long long output_bytes = atoll(argv[4]);
    static char out_block[OUT_BLOCK];
    setvbuf(stdout, out_block, _IOFBF, sizeof out_block);

    int fd = open(path, O_RDONLY);
    if (fd < 0) {
        perror(path);
        return 2;
    }
    if (lseek(fd, (off_t)offset, SEEK_SET) != (off_t)offset) {
        perror("lseek");
        return 2;
    }
    static unsigned char block[BLOCK_SIZE];
    static char text[BLOCK_SIZE * 64];
    memset(text, 'x', sizeof text);
    long long consumed = 0, written = 0;
    while (consumed < size) {
        long long want = size - consumed < BLOCK_SIZE ? size - consumed : BLOCK_SIZE;
        ssize_t got = read(fd, block, (size_t)want);
        if (got <= 0) {
            fprintf(stderr, "floor_listing: short read at %lld\n", offset + consumed);
            return 2;
        }
        consumed += got;
        long long due = output_bytes * consumed / size;
        while (written < due) {
            long long piece = due - written;
            if (piece > (long long)sizeof text)
                piece = (long long)sizeof text;
            fwrite(text, 1, (size_t)piece, stdout);
            written += piece;
        }
    }
    while (written < output_bytes) {   /* an empty directory still prints */
        long long piece = output_bytes - written;
        if (piece > (long long)sizeof text)
            piece = (long long)sizeof text;
        fwrite(text, 1, (size_t)piece, stdout);
        written += piece;
    }
    close(fd);
    return fflush(stdout) == 0 ? 0 : 2;
}
