// archive/comment_end_record.cpp: the candidates are read in one piece, the
// most a comment can hold, and each is judged by a few bytes.
#include "archive/comment_end_record.h"

#include <cstring>

#include "archive/layout.h"
#include "platform/platform.h"

enum {
    COMMENT_REACH = 65535,
    COMMENT_LENGTH_AT = 20,
    ENTRIES_TOTAL_AT = 10,
    DIRECTORY_SIZE_AT = 12,
    DIRECTORY_OFFSET_AT = 16,
    LOCATOR_RECORD_AT = 8,
    ZIP64_DIRECTORY_SIZE_AT = 40,
};

// The search reads a piece at a time, from the found record backwards;
// each piece holds the whole record of every candidate that starts in it.
enum { PIECE = 4096 };

static bool signature_at(const ArchiveInput *in, int64_t position, const uint8_t *signature)
{
    uint8_t bytes[SIGNATURE_SIZE];
    return position >= 0 &&
           platform_read_at(in->handle, position, bytes, SIGNATURE_SIZE) == SIGNATURE_SIZE &&
           memcmp(bytes, signature, SIGNATURE_SIZE) == 0;
}

// The ZIP64 end record a locator right before the end record at position
// leads to (where it points, or right in front of the locator), and the
// central header in front of that record by its directory size.
static bool zip64_directory_in_place(const ArchiveInput *in, int64_t position)
{
    int64_t locator = position - ZIP64_LOCATOR_SIZE;
    uint8_t bytes[ZIP64_RECORD_SIZE];
    if (locator < 0 ||
        platform_read_at(in->handle, locator, bytes, ZIP64_LOCATOR_SIZE) != ZIP64_LOCATOR_SIZE ||
        memcmp(bytes, zip64_locator_signature, SIGNATURE_SIZE) != 0)
        return false;
    uint64_t pointed = get_u64_le(bytes + LOCATOR_RECORD_AT);
    const int64_t places[2] = {pointed < (uint64_t)locator ? (int64_t)pointed : -1,
                               locator - ZIP64_RECORD_SIZE};
    for (int64_t record : places) {
        if (record < 0 ||
            platform_read_at(in->handle, record, bytes, ZIP64_RECORD_SIZE) != ZIP64_RECORD_SIZE ||
            memcmp(bytes, zip64_end_signature, SIGNATURE_SIZE) != 0)
            continue;
        uint64_t size = get_u64_le(bytes + ZIP64_DIRECTORY_SIZE_AT);
        if (size <= (uint64_t)record && signature_at(in, record - (int64_t)size, central_signature))
            return true;
    }
    return false;
}

// Whether the record whose 22 bytes are at record, at file position
// position, has its directory where it says, compensated as the run
// compensates it: right in front of the record.
static bool directory_in_place(const ArchiveInput *in, const uint8_t *record, int64_t position)
{
    uint32_t size = get_u32_le(record + DIRECTORY_SIZE_AT);
    uint32_t offset = get_u32_le(record + DIRECTORY_OFFSET_AT);
    if (get_u16_le(record + ENTRIES_TOTAL_AT) == 0 && size == 0)
        return true;
    if (size == SENTINEL_32 || offset == SENTINEL_32)
        return zip64_directory_in_place(in, position);
    return (int64_t)size <= position && signature_at(in, position - size, central_signature);
}

int64_t find_enclosing_end_record(const ArchiveInput *in, int64_t found_offset)
{
    int64_t lowest = in->archive_size - END_RECORD_SIZE - COMMENT_REACH;
    int64_t start = lowest > 0 ? lowest : 0;
    int64_t chosen = found_offset;
    uint8_t piece[PIECE + END_RECORD_SIZE];
    // Candidates start in [start, found_offset - 22]; only a record whose
    // 22 bytes lie in front of the one chosen so far can hold it.
    for (int64_t high = found_offset - END_RECORD_SIZE + 1; high > start;) {
        int64_t low = high - PIECE > start ? high - PIECE : start;
        size_t length = (size_t)(high - low) + END_RECORD_SIZE - 1;
        if (platform_read_at(in->handle, low, piece, length) != length)
            return -1;
        size_t span = (size_t)(high - low);
        while (span > 0) {
            const void *lead = memrchr(piece, end_signature[0], span);
            if (lead == nullptr)
                break;
            size_t index = (size_t)((const uint8_t *)lead - piece);
            span = index;
            const uint8_t *record = piece + index;
            int64_t position = low + (int64_t)index;
            if (memcmp(record, end_signature, SIGNATURE_SIZE) != 0 ||
                position + END_RECORD_SIZE > chosen)
                continue;
            int64_t comment_end =
                position + END_RECORD_SIZE + get_u16_le(record + COMMENT_LENGTH_AT);
            if (comment_end == in->archive_size && directory_in_place(in, record, position))
                chosen = position;
        }
        high = low;
    }
    return chosen == found_offset ? -1 : chosen;
}
