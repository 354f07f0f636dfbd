// archive/end_locator.cpp: scans the tail, then every whole block from the
// last to the first. Three bytes of each area searched are carried behind
// the next block, so a signature that straddles two blocks is found without
// reading any byte twice.
#include "archive/end_locator.h"

#include <cstring>

#include "archive/diagnostic.h"
#include "archive/layout.h"
#include "archive/result.h"

enum {
    TAIL_MINIMUM = 19, // a shorter tail cannot hold a record worth reading
    CARRIED = 3,
    BLOCKS_PER_PROGRESS = 32, // progress is told once per 64 KiB searched
};

// Looks from index start down to 0 for the signature. The lead byte is
// found with memrchr, and the whole signature compared only behind it.
static bool scan_area(ArchiveInput *in, int32_t start, int32_t area_length)
{
    const uint8_t *area = in->buffer;
    size_t span = (size_t)start + 1;
    while (span > 0) {
        const void *lead = memrchr(area, end_signature[0], span);
        if (lead == nullptr)
            return false;
        int32_t index = (int32_t)((const uint8_t *)lead - area);
        if (memcmp(area + index, end_signature, SIGNATURE_SIZE) == 0) {
            in->cursor = index;
            in->remaining = area_length - index;
            return true;
        }
        span = (size_t)index;
    }
    return false;
}

static void carry_area_start(ArchiveInput *in)
{
    memcpy(in->buffer + BLOCK_SIZE, in->buffer, CARRIED);
}

static int report_not_found(const ArchiveInput *in)
{
    diagnose(
        "no_end_record", RESULT_ERROR, {},
        "\n     %s:\n\n     End-of-central-directory signature not found.  Either this file is not\n"
        "     a zipfile, or it constitutes one disk of a multi-part archive.  In the\n"
        "     latter case the central directory and zipfile comment will be found on\n"
        "     the last disk(s) of this archive.\n",
        in->archive_name);
    hint_recovery();
    return RESULT_ERROR;
}

static int find_in_short_archive(ArchiveInput *in)
{
    int32_t size = (int32_t)in->archive_size;
    if (load_block(in, 0, size) != size)
        return report_not_found(in);
    in->buffer_offset = 0;
    if (size >= END_RECORD_SIZE && scan_area(in, size - END_RECORD_SIZE, size))
        return RESULT_OK;
    return report_not_found(in);
}

static int find_in_long_archive(ArchiveInput *in, const SearchProgress *progress)
{
    int32_t tail = (int32_t)(in->archive_size % BLOCK_SIZE);
    int64_t area_start = in->archive_size - tail;
    if (tail >= TAIL_MINIMUM) {
        if (load_block(in, area_start, tail) != tail)
            return RESULT_ERROR;
        area_start = in->buffer_offset;
        if (tail >= END_RECORD_SIZE && scan_area(in, tail - END_RECORD_SIZE, tail))
            return RESULT_OK;
        carry_area_start(in);
    }
    // Every whole block back to the file's first byte: a comment can be no
    // longer than 65535 bytes, but junk behind the archive can.
    for (int64_t blocks = area_start / BLOCK_SIZE; blocks > 0; --blocks) {
        if (progress != nullptr && blocks % BLOCKS_PER_PROGRESS == 0)
            progress->advanced(in, area_start);
        area_start -= BLOCK_SIZE;
        if (load_block(in, area_start, BLOCK_SIZE) != BLOCK_SIZE)
            return RESULT_ERROR;
        if (scan_area(in, BLOCK_SIZE - 1, BLOCK_SIZE))
            return RESULT_OK;
        carry_area_start(in);
    }
    return RESULT_ERROR;
}

int find_end_record(ArchiveInput *in, const SearchProgress *progress)
{
    if (in->archive_size <= BLOCK_SIZE)
        return find_in_short_archive(in);
    int rc = find_in_long_archive(in, progress);
    if (progress != nullptr)
        progress->ended();
    return rc == RESULT_OK ? RESULT_OK : report_not_found(in);
}
