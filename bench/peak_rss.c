/* bench/peak_rss.c: runs a command and writes its peak resident set, in
 * KiB, to a file, as /usr/bin/time -f %M -o FILE would. The figure is read
 * from /proc/PID/status at the moment the command exits (the process is
 * traced and stopped there), not taken from getrusage: since Linux 6.2 the
 * kernel keeps a process's page counts in per-CPU counters, and the peak
 * that getrusage reports is their sum without the per-CPU remainders, low
 * by up to a counter batch (32 pages up to 16 CPUs) for every CPU the
 * process ran on. /proc/PID/status adds the remainders in.
 *
 * usage: peak_rss OUTPUT_FILE COMMAND [ARGUMENT...]
 * exit: the command's exit code, 128 + the signal that ended it, or 127 when
 * it could not be run or measured. */
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/personality.h>
#include <sys/ptrace.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

/* VmHWM of the stopped process, or -1. */
static long peak_of(pid_t pid)
{
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    FILE *status = fopen(path, "r");
    if (status == NULL)
        return -1;
    char line[256];
    long kib = -1;
    while (fgets(line, sizeof line, status) != NULL) {
        if (strncmp(line, "VmHWM:", 6) == 0) {
            kib = strtol(line + 6, NULL, 10);
            break;
        }
    }
    fclose(status);
    return kib;
}

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: peak_rss OUTPUT_FILE COMMAND [ARGUMENT...]\n");
        return 127;
    }
    pid_t child = fork();
    if (child < 0) {
        perror("peak_rss: fork");
        return 127;
    }
    if (child == 0) {
        /* The same addresses in every run: where a library lands decides
         * which of its pages the kernel maps around a fault, and so moves
         * the figure by up to 200 KiB from run to run. */
        personality(ADDR_NO_RANDOMIZE);
        if (ptrace(PTRACE_TRACEME, 0, NULL, NULL) != 0)
            _exit(127);
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    int status;
    /* The stop after exec: from here on, stop the command at its exit. */
    if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) {
        fprintf(stderr, "peak_rss: %s did not start\n", argv[2]);
        return 127;
    }
    ptrace(PTRACE_SETOPTIONS, child, NULL, (void *)(long)(PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL));
    long peak = -1;
    int deliver = 0;
    for (;;) {
        if (ptrace(PTRACE_CONT, child, NULL, (void *)(long)deliver) != 0 && errno != ESRCH)
            break;
        deliver = 0;
        if (waitpid(child, &status, 0) != child)
            break;
        if (WIFEXITED(status) || WIFSIGNALED(status))
            break;
        if (!WIFSTOPPED(status))
            continue;
        if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8)))
            peak = peak_of(child);
        else if (WSTOPSIG(status) != SIGTRAP)
            deliver = WSTOPSIG(status); /* the command's own signal, passed on */
    }
    if (peak < 0) {
        fprintf(stderr, "peak_rss: no figure for %s\n", argv[2]);
        return 127;
    }
    FILE *output = fopen(argv[1], "w");
    if (output == NULL || fprintf(output, "%ld\n", peak) < 0 || fclose(output) != 0) {
        perror("peak_rss: the output file");
        return 127;
    }
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 127;
}
