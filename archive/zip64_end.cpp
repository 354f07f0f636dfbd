// archive/zip64_end.cpp: the locator and the record are read in one pass
// over the 76 bytes before the end record where every writer puts them;
// only a record with extensible data needs a read elsewhere.
#include "archive/zip64_end.h"

#include <cstring>

#include "archive/offsets.h"
#include "archive/result.h"

enum { TAIL_SIZE = ZIP64_RECORD_SIZE + ZIP64_LOCATOR_SIZE };

struct ReaderMark {
    int64_t buffer_offset;
    int32_t cursor;
    int32_t remaining;
    int32_t loaded;
};

static ReaderMark mark_reader(const ArchiveInput *in)
{
    return {in->buffer_offset, in->cursor, in->remaining, in->loaded};
}

// Puts the reader back where the mark was taken, loading that block again
// only when another one was loaded since. False when the block cannot be
// loaded again: the reader would then go on behind it, past bytes unread.
static bool return_to_mark(ArchiveInput *in, const ReaderMark &mark)
{
    if (in->buffer_offset != mark.buffer_offset || in->loaded != mark.loaded) {
        if (load_block(in, mark.buffer_offset, mark.loaded) < mark.cursor)
            return false;
    }
    in->cursor = mark.cursor;
    int32_t left = in->loaded - mark.cursor;
    in->remaining = left < mark.remaining ? left : mark.remaining;
    return true;
}

// Reads count bytes at the file position; false when they are not all there.
static bool read_at(ArchiveInput *in, int64_t position, uint8_t *destination, uint32_t count)
{
    if (seek_archive(in, position) != RESULT_OK)
        return false;
    return read_bytes(in, destination, count) == (int)count;
}

static void decode_locator(const uint8_t *raw, Zip64End *zip64)
{
    zip64->record_disk = get_u32_le(raw + 4);
    zip64->locator_offset = get_u64_le(raw + 8);
    zip64->total_disks = get_u32_le(raw + 16);
}

static void take_record(const uint8_t *raw, int64_t position, EndCentralRecord *end)
{
    Zip64End *zip64 = &end->zip64;
    zip64->record_found = true;
    zip64->record_offset = position;
    zip64->record_size = get_u64_le(raw + 4);
    memcpy(zip64->made_by, raw + 12, 2);
    memcpy(zip64->needed, raw + 14, 2);
    end->this_disk = get_u32_le(raw + 16);
    end->directory_disk = get_u32_le(raw + 20);
    end->entries_here = get_u64_le(raw + 24);
    end->entries_total = get_u64_le(raw + 32);
    // From here on offsets are exact, whatever the file's size.
    wide_offsets = true;
    end->directory_size = (int64_t)get_u64_le(raw + 40);
    end->directory_offset = (int64_t)get_u64_le(raw + 48);
    end->expected_offset = add_offsets(end->directory_offset, end->directory_size);
    end->found_offset = position;
}

static bool is_record(const uint8_t *raw)
{
    return memcmp(raw, zip64_end_signature, SIGNATURE_SIZE) == 0;
}

// The record at the offset the locator gives, when that is another place
// that leaves the record's 56 bytes room before the locator.
static void find_record_at_locator_offset(ArchiveInput *in, EndCentralRecord *end,
                                          int64_t first_place)
{
    uint64_t offset = end->zip64.locator_offset;
    if (first_place < 0 || offset > (uint64_t)first_place || offset == (uint64_t)first_place)
        return;
    uint8_t raw[ZIP64_RECORD_SIZE];
    if (read_at(in, (int64_t)offset, raw, ZIP64_RECORD_SIZE) && is_record(raw))
        take_record(raw, (int64_t)offset, end);
}

int find_zip64_end_record(ArchiveInput *in, EndCentralRecord *end)
{
    int64_t locator_place = end->end_record_offset - ZIP64_LOCATOR_SIZE;
    if (locator_place < 0)
        return RESULT_OK;
    ReaderMark mark = mark_reader(in);
    int64_t first_place = locator_place - ZIP64_RECORD_SIZE;
    // The record's place and the locator, or the locator alone when the
    // file holds no room for a record before it.
    uint32_t length = first_place >= 0 ? (uint32_t)TAIL_SIZE : (uint32_t)ZIP64_LOCATOR_SIZE;
    int64_t start = end->end_record_offset - (int64_t)length;
    uint8_t tail[TAIL_SIZE];
    const uint8_t *locator = tail + (length - ZIP64_LOCATOR_SIZE);
    if (read_at(in, start, tail, length) &&
        memcmp(locator, zip64_locator_signature, SIGNATURE_SIZE) == 0) {
        end->zip64.locator_found = true;
        decode_locator(locator, &end->zip64);
        if (first_place >= 0 && is_record(tail))
            take_record(tail, first_place, end);
        else
            find_record_at_locator_offset(in, end, first_place);
    }
    return return_to_mark(in, mark) ? RESULT_OK : RESULT_READ_FAILED;
}

int64_t expected_end_record_offset(const EndCentralRecord *end)
{
    if (!end->zip64.record_found)
        return end->expected_offset;
    int64_t zip64_length = (int64_t)(end->zip64.record_size + ZIP64_RECORD_LEAD);
    return add_offsets(add_offsets(end->expected_offset, zip64_length), ZIP64_LOCATOR_SIZE);
}

bool zip64_record_missing(const EndCentralRecord *end)
{
    const Zip64End *zip64 = &end->zip64;
    if (!zip64->locator_found || zip64->record_found)
        return false;
    if (zip64->record_disk != 0 || zip64->total_disks > 1)
        return false;
    const ClassicEndFields *recorded = &end->recorded;
    return recorded->entries_here == SENTINEL_16 || recorded->entries_total == SENTINEL_16 ||
           recorded->directory_size == SENTINEL_32 || recorded->directory_offset == SENTINEL_32;
}
