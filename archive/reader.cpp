// archive/reader.cpp: block loads, sequential reads and seeks over the one
// input block.
#include "archive/reader.h"

#include <cstring>

#include "archive/diagnostic.h"
#include "archive/offsets.h"
#include "archive/result.h"
#include "platform/platform.h"

ArchiveInput archive_input;

const char transfer_hint[] =
    "  (please check that you have transferred or created the zipfile in the\n"
    "  appropriate BINARY mode and that you have compiled arcsift properly)\n";

int read_bytes_across_blocks(ArchiveInput *in, uint8_t *destination, uint32_t count)
{
    uint32_t still = count;
    while (still > 0) {
        if (in->remaining == 0) {
            // The block that follows the one held; behind a block cut short
            // by the end of the file there is nothing more to deliver.
            int64_t next_block = in->buffer_offset + BLOCK_SIZE;
            size_t delivered = platform_read_at(in->handle, next_block, in->buffer, BLOCK_SIZE);
            if (delivered == 0)
                return (int)(count - still);
            in->buffer_offset = next_block;
            in->cursor = 0;
            in->loaded = (int32_t)delivered;
            in->remaining = (int32_t)delivered;
        }
        uint32_t take = still < (uint32_t)in->remaining ? still : (uint32_t)in->remaining;
        memcpy(destination, in->buffer + in->cursor, take);
        destination += take;
        in->cursor += (int32_t)take;
        in->remaining -= (int32_t)take;
        still -= take;
    }
    return (int)count;
}

int32_t load_block(ArchiveInput *in, int64_t block_start, int32_t count)
{
    in->remaining = 0;
    in->cursor = 0;
    in->buffer_offset = block_start;
    in->loaded = (int32_t)platform_read_at(in->handle, block_start, in->buffer, (size_t)count);
    return in->loaded;
}

int seek_archive(ArchiveInput *in, int64_t offset)
{
    int64_t target = add_offsets(offset, in->compensation);
    if (target < 0) {
        diagnose("seek_before_start", in->recovering ? RESULT_ERROR : RESULT_SEVERE,
                 {{"offset", target, nullptr}},
                 "error:  attempt to seek before beginning of zipfile\n%s", transfer_hint);
        return RESULT_SEVERE;
    }
    int32_t within = (int32_t)(target % BLOCK_SIZE);
    int64_t block = target - within;
    // Only the bytes actually loaded are data: a target past them (the last,
    // partly filled block) leaves nothing to read rather than stale bytes.
    if (block != in->buffer_offset || in->loaded == 0) {
        if (load_block(in, block, BLOCK_SIZE) == 0)
            return RESULT_READ_FAILED;
    }
    in->cursor = within;
    in->remaining = in->loaded > within ? in->loaded - within : 0;
    return RESULT_OK;
}

int64_t next_archive_offset(const ArchiveInput *in)
{
    return sub_offsets(add_offsets(in->buffer_offset, in->cursor), in->compensation);
}
