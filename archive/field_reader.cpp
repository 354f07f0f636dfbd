// archive/field_reader.cpp: one reader for the three treatments of a field,
// so that names, extra fields and comments all leave the reader exactly
// behind themselves.
#include "archive/field_reader.h"

#include <cstring>

#include "archive/diagnostic.h"
#include "archive/offsets.h"
#include "archive/result.h"
#include "platform/platform.h"

char entry_name[NAME_CAPACITY];
size_t entry_name_length = 0;
uint8_t *extra_block = nullptr;
size_t extra_block_length = 0;

// A step that cannot be taken, for whatever reason, is a read that
// delivered nothing: the field it skips is not there to be skipped.
static int skip_bytes(ArchiveInput *in, uint32_t length)
{
    if (seek_archive(in, add_offsets(next_archive_offset(in), length)) != RESULT_OK)
        return RESULT_READ_FAILED;
    return RESULT_OK;
}

// The whole name: a name field holds at most 65,535 bytes, and one buffer
// of that size keeps memory constant.
static int read_name(ArchiveInput *in, uint32_t length)
{
    entry_name[0] = 0;
    entry_name_length = 0;
    int delivered = read_bytes(in, (uint8_t *)entry_name, length);
    if (delivered <= 0)
        return RESULT_READ_FAILED;
    // A name cut short by the end of the file ends behind what was read.
    entry_name[delivered] = 0;
    entry_name_length = (size_t)delivered;
    return RESULT_OK;
}

static int read_extra(ArchiveInput *in, uint32_t length)
{
    release_extra_block();
    extra_block = (uint8_t *)platform_alloc(length);
    if (extra_block == nullptr) {
        diagnose("extra_field_too_long", RESULT_WARNING, {{"length", length, nullptr}},
                 "warning:  extra field too long (%d).  Ignoring...\n", (int)length);
        return skip_bytes(in, length);
    }
    extra_block_length = length;
    // A field cut short by the end of the file reads as zeros behind the
    // bytes that exist.
    memset(extra_block, 0, length);
    if (read_bytes(in, extra_block, length) <= 0)
        return RESULT_READ_FAILED;
    return RESULT_OK;
}

int read_field(ArchiveInput *in, uint32_t length, FieldMode mode)
{
    if (length == 0) {
        if (mode == ReadName) {
            entry_name[0] = 0;
            entry_name_length = 0;
        }
        return RESULT_OK;
    }
    switch (mode) {
    case SkipField:
        return skip_bytes(in, length);
    case ReadName:
        return read_name(in, length);
    case ReadExtra:
        return read_extra(in, length);
    }
    return RESULT_OK;
}

int skip_extra_and_comment(ArchiveInput *in, uint16_t extra_length, uint16_t comment_length)
{
    int rc = extra_length != 0 ? skip_bytes(in, extra_length) : RESULT_OK;
    if (rc == RESULT_OK && comment_length != 0)
        rc = skip_bytes(in, comment_length);
    return rc;
}

void release_extra_block(void)
{
    platform_free(extra_block);
    extra_block = nullptr;
    extra_block_length = 0;
}
