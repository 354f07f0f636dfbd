/* bench/floor_search.c: the least a backward search for the
 * end-of-central-directory signature can cost on this machine. It reads the
 * file from its end to its start in pread calls of one block size at
 * multiples of it (a shorter tail first), finds each 'P' with memrchr and
 * compares the four bytes behind it with memcmp; three bytes of each block
 * are carried behind the next one so that a signature straddling two blocks
 * is seen.
 *
 *   floor_search FILE [BLOCK]
 *
 * BLOCK is the size of each read, 2048 (the default) up to 65536 bytes.
 * Prints "none" when the file holds no signature, else "found at N" with
 * the offset of the last one; exits 0 either way (2 on a read error or a
 * bad argument).
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { DEFAULT_BLOCK = 2048, LARGEST_BLOCK = 65536, CARRIED = 3 };

static const unsigned char signature[4] = {0x50, 0x4B, 0x05, 0x06};

int main(int argc, char **argv)
{
    long block = argc == 3 ? strtol(argv[2], NULL, 10) : DEFAULT_BLOCK;
    if (argc < 2 || argc > 3 || block < 1 || block > LARGEST_BLOCK) {
        fprintf(stderr, "usage: floor_search FILE [BLOCK]\n");
        return 2;
    }
    int fd = open(argv[1], O_RDONLY);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0) {
        perror(argv[1]);
        return 2;
    }
    static unsigned char area[LARGEST_BLOCK + CARRIED];
    long long end = (long long)info.st_size;
    long long start = end - end % block;
    if (start == end && end > 0)
        start -= block;
    size_t carried = 0;
    while (end > 0) {
        size_t length = (size_t)(end - start);
        if (pread(fd, area, length, (off_t)start) != (ssize_t)length) {
            perror("pread");
            return 2;
        }
        size_t span = length + carried;    /* the carry sits behind the block */
        while (span > 0) {
            const unsigned char *lead = memrchr(area, 'P', span);
            if (lead == NULL)
                break;
            size_t index = (size_t)(lead - area);
            if (index + 4 <= length + carried && memcmp(lead, signature, 4) == 0) {
                printf("found at %lld\n", start + (long long)index);
                return 0;
            }
            span = index;
        }
        carried = length < CARRIED ? length : CARRIED;
        memmove(area + block, area, carried);
        end = start;
        start -= block;
    }
    printf("none\n");
    close(fd);
    return 0;
}
