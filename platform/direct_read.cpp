// platform/direct_read.cpp: whether a file may be read directly, and the
// read-ahead advice; the reads themselves are input.cpp's positioned reads.
#include "platform/direct_read.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/input.h"

static bool faults_planned(void)
{
    return platform_faults.read_fails_at != 0 || platform_faults.shrink_after_reads != 0 ||
           platform_faults.shrink_to_size != 0;
}

bool platform_reads_directly(FILE *file, int64_t file_size)
{
    struct stat info;
    return file != nullptr && file_size >= DIRECT_READ_MINIMUM && !faults_planned() &&
           fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) &&
           (int64_t)info.st_size == file_size;
}

void platform_advise_reading(FILE *file, int64_t position, int64_t length)
{
    posix_fadvise(fileno(file), (off_t)position, (off_t)length, POSIX_FADV_WILLNEED);
}
