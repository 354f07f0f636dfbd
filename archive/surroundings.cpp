// archive/surroundings.cpp: a few bytes read at fixed places; nothing is
// searched.
#include "archive/surroundings.h"

#include <cstring>

#include "platform/platform.h"

int64_t trailing_bytes(const ArchiveInput *in, const EndCentralRecord *end)
{
    int64_t behind = end->end_record_offset + END_RECORD_SIZE + end->comment_length;
    return in->archive_size > behind ? in->archive_size - behind : 0;
}

enum { APK_MAGIC_SIZE = 16, APK_TAIL_SIZE = 24, APK_SIZE_FIELD = 8 };
static const char apk_magic[APK_MAGIC_SIZE + 1] = "APK Sig Block 42";

int64_t apk_signing_block_length(FILE *handle, int64_t directory_start, int64_t lowest)
{
    // The tail: the second size field, then the magic.
    uint8_t tail[APK_TAIL_SIZE];
    int64_t tail_offset = directory_start - APK_TAIL_SIZE;
    if (tail_offset < lowest || tail_offset < 0 ||
        platform_read_at(handle, tail_offset, tail, APK_TAIL_SIZE) != APK_TAIL_SIZE ||
        memcmp(tail + APK_SIZE_FIELD, apk_magic, APK_MAGIC_SIZE) != 0)
        return 0;
    uint64_t size = get_u64_le(tail);
    // The size counts the block but for its first size field: the pairs,
    // the second size field and the magic.
    if (size < APK_TAIL_SIZE || size > (uint64_t)(directory_start - lowest) - APK_SIZE_FIELD)
        return 0;
    int64_t block_start = directory_start - (int64_t)size - APK_SIZE_FIELD;
    uint8_t head[APK_SIZE_FIELD];
    if (platform_read_at(handle, block_start, head, APK_SIZE_FIELD) != APK_SIZE_FIELD ||
        get_u64_le(head) != size)
        return 0;
    return (int64_t)size + APK_SIZE_FIELD;
}
