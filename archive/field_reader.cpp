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
size_t extra_field_limit = EXTRA_CAPACITY;

// Fixed like the name's buffer: no allocation per member.
static uint8_t extra_field[EXTRA_CAPACITY];

// A step that cannot be taken, for whatever reason, is a read that
// delivered nothing: the field it skips is not there to be skipped.
int step_over_bytes(ArchiveInput *in, uint32_t length)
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

const uint8_t *read_extra_field(ArchiveInput *in, uint16_t length, size_t *held)
{
    int delivered = read_bytes(in, extra_field, length);
    *held = delivered > 0 ? (size_t)delivered : 0;
    // A field cut short by the end of the file reads as zeros behind the
    // bytes that exist.
    if (*held < length)
        memset(extra_field + *held, 0, length - *held);
    return extra_field;
}

int refuse_extra_field(ArchiveInput *in, uint16_t length)
{
    diagnose("extra_field_too_long", RESULT_WARNING, {{"length", length, nullptr}},
             "warning:  extra field too long (%d).  Ignoring...\n", (int)length);
    return step_over_bytes(in, length);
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
        return step_over_bytes(in, length);
    case ReadName:
        return read_name(in, length);
    }
    return RESULT_OK;
}
