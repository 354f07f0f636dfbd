// archive/member_walk.cpp: every read is a positioned read of a few bytes
// or of one piece searched for signatures, so the walk keeps no state but
// where it is, and each byte is searched once.
#include "archive/member_walk.h"

#include <cstring>

#include "archive/field_reader.h"
#include "archive/layout.h"
#include "platform/platform.h"

enum {
    LOCAL_HEADER_SIZE = 30,
    FLAGS_AT = 6,
    METHOD_AT = 8,
    PACKED_AT = 18,
    UNPACKED_AT = 22,
    NAME_LENGTH_AT = 26,
    EXTRA_LENGTH_AT = 28,
    FLAG_DESCRIPTOR = 0x0008,
    ZIP64_BLOCK_ID = 0x0001,
    ZIP64_SIZES_LENGTH = 16,
    PLAUSIBLE_VERSION = 63,
    PLAUSIBLE_NAME = 1024,
    SEARCH_PIECE = 4096,
};

struct Walk {
    const ArchiveInput *in;
    int64_t target; // the position asked about
};

struct LocalHeader {
    uint16_t flags;
    uint16_t method;
    uint64_t packed;
    uint64_t unpacked;
    bool zip64; // the sizes came from a ZIP64 block
    uint16_t name_length;
    int64_t data; // where the data begins
};

static size_t read_at(const Walk *walk, int64_t position, uint8_t *bytes, size_t count)
{
    return platform_read_at(walk->in->handle, position, bytes, count);
}

static bool same(const uint8_t *bytes, const uint8_t *signature)
{
    return memcmp(bytes, signature, SIGNATURE_SIZE) == 0;
}

static bool directory_record(const uint8_t *bytes)
{
    return same(bytes, central_signature) || same(bytes, end_signature) ||
           same(bytes, zip64_end_signature);
}

// What the walk accepts behind a member: any record, or the end of the file.
static bool record_follows(const Walk *walk, int64_t position)
{
    uint8_t bytes[SIGNATURE_SIZE];
    if (position == walk->in->archive_size)
        return true;
    return read_at(walk, position, bytes, SIGNATURE_SIZE) == SIGNATURE_SIZE &&
           (same(bytes, local_signature) || same(bytes, descriptor_signature) ||
            directory_record(bytes));
}

static bool method_known(uint16_t method)
{
    return method <= 10 || method == 12 || method == 14 || method == 16 ||
           (method >= 18 && method <= 20) || (method >= 93 && method <= 99);
}

// A local header the walk would not take for chance bytes: a known method, a
// short name without a zero byte, all of it inside the file.
static bool plausible_local_header(const Walk *walk, int64_t position)
{
    uint8_t header[LOCAL_HEADER_SIZE];
    if (read_at(walk, position, header, LOCAL_HEADER_SIZE) != LOCAL_HEADER_SIZE)
        return false;
    uint16_t name_length = get_u16_le(header + NAME_LENGTH_AT);
    int64_t end = position + LOCAL_HEADER_SIZE + name_length + get_u16_le(header + EXTRA_LENGTH_AT);
    if (header[4] > PLAUSIBLE_VERSION || !method_known(get_u16_le(header + METHOD_AT)) ||
        name_length == 0 || name_length > PLAUSIBLE_NAME || end > walk->in->archive_size)
        return false;
    uint8_t name[PLAUSIBLE_NAME];
    return read_at(walk, position + LOCAL_HEADER_SIZE, name, name_length) == name_length &&
           memchr(name, 0, name_length) == nullptr;
}

// Calls test on every position from start to limit (both included) that
// holds the letter P, in order, until it answers true; returns that
// position, or -1.
template <typename Test>
static int64_t search_forward(const Walk *walk, int64_t start, int64_t limit, Test test)
{
    uint8_t piece[SEARCH_PIECE];
    for (int64_t at = start; at <= limit;) {
        size_t got = read_at(walk, at, piece, sizeof piece);
        if (got == 0)
            return -1;
        size_t span = (size_t)(limit - at) + 1 < got ? (size_t)(limit - at) + 1 : got;
        for (size_t index = 0; index < span;) {
            const void *lead = memchr(piece + index, central_signature[0], span - index);
            if (lead == nullptr)
                break;
            index = (size_t)((const uint8_t *)lead - piece);
            if (test(at + (int64_t)index))
                return at + (int64_t)index;
            ++index;
        }
        at += (int64_t)got;
    }
    return -1;
}

// From start on, the next plausible local header or directory record up to
// the target; -1 when there is none.
static int64_t resynchronise(const Walk *walk, int64_t start)
{
    return search_forward(walk, start, walk->target, [walk](int64_t at) {
        uint8_t bytes[SIGNATURE_SIZE];
        if (read_at(walk, at, bytes, SIGNATURE_SIZE) != SIGNATURE_SIZE)
            return false;
        return directory_record(bytes) ||
               (same(bytes, local_signature) && plausible_local_header(walk, at));
    });
}

static bool read_local_header(const Walk *walk, int64_t position, LocalHeader *header)
{
    uint8_t raw[LOCAL_HEADER_SIZE];
    if (read_at(walk, position, raw, LOCAL_HEADER_SIZE) != LOCAL_HEADER_SIZE)
        return false;
    header->flags = get_u16_le(raw + FLAGS_AT);
    header->method = get_u16_le(raw + METHOD_AT);
    header->packed = get_u32_le(raw + PACKED_AT);
    header->unpacked = get_u32_le(raw + UNPACKED_AT);
    header->zip64 = false;
    header->name_length = get_u16_le(raw + NAME_LENGTH_AT);
    int64_t extra = position + LOCAL_HEADER_SIZE + header->name_length;
    int64_t extra_end = extra + get_u16_le(raw + EXTRA_LENGTH_AT);
    header->data = extra_end;
    if (extra_end > walk->in->archive_size)
        return false;
    if (header->packed != SENTINEL_32 && header->unpacked != SENTINEL_32)
        return true;
    // Both sizes, uncompressed first, from the ZIP64 block.
    uint8_t block[4 + ZIP64_SIZES_LENGTH];
    while (extra + 4 <= extra_end && read_at(walk, extra, block, 4) == 4) {
        uint16_t length = get_u16_le(block + 2);
        if (get_u16_le(block) == ZIP64_BLOCK_ID && length >= ZIP64_SIZES_LENGTH &&
            read_at(walk, extra + 4, block + 4, ZIP64_SIZES_LENGTH) == ZIP64_SIZES_LENGTH) {
            header->unpacked = get_u64_le(block + 4);
            header->packed = get_u64_le(block + 12);
            header->zip64 = true;
            break;
        }
        extra += 4 + length;
    }
    return true;
}

// Whether the CRC and sizes at position fit a member whose data ends at
// data_end: the compressed size its length, a stored member's sizes equal.
static bool descriptor_fits(const Walk *walk, const LocalHeader *header, int64_t position,
                            int64_t data_end, int64_t width)
{
    uint8_t fields[4 + 2 * 8];
    size_t length = 4 + 2 * (size_t)width;
    if (data_end < header->data || read_at(walk, position, fields, length) != length)
        return false;
    uint64_t packed = width == 8 ? get_u64_le(fields + 4) : get_u32_le(fields + 4);
    uint64_t unpacked = width == 8 ? get_u64_le(fields + 12) : get_u32_le(fields + 8);
    return packed == (uint64_t)(data_end - header->data) &&
           (header->method != 0 || unpacked == packed);
}

// Where the record after a member with a data descriptor begins, from the
// first descriptor up to the target that fits and is followed by a record;
// -1 when the data reaches past the target.
static int64_t end_of_described_member(const Walk *walk, const LocalHeader *header)
{
    static const int64_t wide_first[2] = {8, 4};
    int widths = header->zip64 ? 2 : 1;
    const int64_t *width = header->zip64 ? wide_first : wide_first + 1;
    int64_t next = -1;
    search_forward(walk, header->data, walk->target, [&](int64_t at) {
        uint8_t bytes[SIGNATURE_SIZE];
        if (read_at(walk, at, bytes, SIGNATURE_SIZE) != SIGNATURE_SIZE)
            return false;
        bool is_signed = same(bytes, descriptor_signature);
        bool record = same(bytes, local_signature) || directory_record(bytes);
        for (int i = 0; i < widths && (is_signed || record); ++i) {
            int64_t fields = is_signed ? at + SIGNATURE_SIZE : at - 4 - 2 * width[i];
            int64_t data_end = is_signed ? at : fields;
            int64_t after = is_signed ? fields + 4 + 2 * width[i] : at;
            if (descriptor_fits(walk, header, fields, data_end, width[i]) &&
                (!is_signed || record_follows(walk, after))) {
                next = after;
                return true;
            }
        }
        return false;
    });
    return next;
}

static void take_name(const Walk *walk, int64_t header_offset, uint16_t length)
{
    entry_name_length =
        read_at(walk, header_offset + LOCAL_HEADER_SIZE, (uint8_t *)entry_name, length);
    entry_name[entry_name_length] = 0;
}

bool find_member_holding(const ArchiveInput *in, int64_t position, int64_t *header_offset)
{
    Walk walk = {in, position};
    uint8_t bytes[SIGNATURE_SIZE];
    int64_t at = 0;
    // A split archive's first part may begin with a descriptor signature.
    if (read_at(&walk, 0, bytes, SIGNATURE_SIZE) == SIGNATURE_SIZE &&
        same(bytes, descriptor_signature))
        at = SIGNATURE_SIZE;
    while (at >= 0 && at < position) {
        if (read_at(&walk, at, bytes, SIGNATURE_SIZE) != SIGNATURE_SIZE || directory_record(bytes))
            return false;
        if (!same(bytes, local_signature)) {
            at = resynchronise(&walk, at + 1);
            continue;
        }
        LocalHeader header;
        if (!read_local_header(&walk, at, &header) || header.data > position)
            return false;
        int64_t next;
        bool holds;
        if ((header.flags & FLAG_DESCRIPTOR) == 0) {
            uint64_t room = (uint64_t)(INT64_MAX - header.data);
            next = header.packed < room ? header.data + (int64_t)header.packed : INT64_MAX;
            holds = position < next;
        } else {
            next = end_of_described_member(&walk, &header);
            holds = next < 0;
        }
        if (holds) {
            take_name(&walk, at, header.name_length);
            *header_offset = at;
            return true;
        }
        if (next > position)
            return false;
        at = record_follows(&walk, next) ? next : resynchronise(&walk, next);
    }
    return false;
}
