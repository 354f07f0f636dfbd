/* bench/floor_scan.c: the least a forward scan for local headers can cost
 * on this machine. It reads the file from its start to its end in pread
 * calls of 64 KiB, finds each 'P' with memchr and looks at the byte behind
 * it for the 'K' of a signature (the last byte of a piece is carried to the
 * next), and counts the pairs found.
 *
 *   floor_scan FILE
 *
 * Prints the number of "PK" pairs; exits 0 (2 on a read error or a bad
 * argument).
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

enum { PIECE = 65536 };

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: floor_scan FILE\n");
        return 2;
    }
    int fd = open(argv[1], O_RDONLY);
    if (fd < 0) {
        perror(argv[1]);
        return 2;
    }
    static unsigned char piece[PIECE];
    long long pairs = 0;
    long long at = 0;
    int last_was_p = 0;
    for (;;) {
        ssize_t got = pread(fd, piece, PIECE, (off_t)at);
        if (got < 0) {
            perror("pread");
            return 2;
        }
        if (got == 0)
            break;
        size_t length = (size_t)got;
        if (last_was_p && piece[0] == 'K')
            ++pairs;
        const unsigned char *p = piece;
        size_t left = length;
        for (;;) {
            const unsigned char *lead = memchr(p, 'P', left);
            if (lead == NULL)
                break;
            size_t index = (size_t)(lead - piece);
            if (index + 1 < length && piece[index + 1] == 'K')
                ++pairs;
            p = lead + 1;
            left = length - index - 1;
        }
        last_was_p = piece[length - 1] == 'P';
        at += got;
    }
    printf("%lld\n", pairs);
    return 0;
}
