// archive/local_scan.cpp: the forward scan. At each position a record
// signature decides what follows; member data is passed over by the size
// its header gives, or searched for the data descriptor that ends it; bytes
// that hold neither are searched for the next plausible header.
#include "archive/local_scan.h"

#include <cstring>

#include "archive/crc32.h"
#include "archive/field_reader.h"
#include "archive/format_codes.h"
#include "archive/layout.h"
#include "archive/reader.h"
#include "platform/platform.h"

int64_t local_scan_work = 0;

enum {
    LOCAL_HEADER_SIZE = 30,
    CENTRAL_HEADER_SIZE = 46,
    ZIP64_RECORD_HEAD = 12, // signature and size field
    ZIP64_EXTRA_ID = 0x0001,
    PLAUSIBLE_VERSION_LIMIT = 63,
    PLAUSIBLE_NAME_LIMIT = 1024,
    // The running CRC of stored data keeps its value at each of the last
    // bytes passed, so that a descriptor's CRC (of the data up to it, or up
    // to the 12 or 20 bytes of an unsigned one) is checked in O(1) and no
    // byte is hashed twice.
    CRC_RING = 32,
    // A signed descriptor of 8-byte sizes and the signature behind it.
    CANDIDATE_SPAN = 4 + 4 + 16 + 4,
};

enum RecordKind {
    RECORD_NONE,
    RECORD_LOCAL,
    RECORD_CENTRAL,
    RECORD_END,
    RECORD_ZIP64_END,
    RECORD_LOCATOR,
    RECORD_DESCRIPTOR
};

static uint8_t window_buffer[SCAN_WINDOW_SIZE];
static uint8_t local_extra[65536];

struct Scanner {
    ScanWindow window;
    const ScanSink *sink;
    int64_t stop; // -1: the end of the input
    uint64_t index;
    uint64_t since_directory;
    bool member_without_directory; // a whole member found since the last directory
    // The first zero byte at or after nul_from, searched up to nul_to (-1:
    // none there), so that no name byte is searched twice.
    int64_t nul_from;
    int64_t nul_to;
    int64_t nul_at;
};

static RecordKind record_kind(const uint8_t *p)
{
    if (p[0] != local_signature[0] || p[1] != local_signature[1])
        return RECORD_NONE;
    local_scan_work += 3;
    if (memcmp(p, local_signature, SIGNATURE_SIZE) == 0)
        return RECORD_LOCAL;
    if (memcmp(p, central_signature, SIGNATURE_SIZE) == 0)
        return RECORD_CENTRAL;
    if (memcmp(p, end_signature, SIGNATURE_SIZE) == 0)
        return RECORD_END;
    if (memcmp(p, zip64_end_signature, SIGNATURE_SIZE) == 0)
        return RECORD_ZIP64_END;
    if (memcmp(p, zip64_locator_signature, SIGNATURE_SIZE) == 0)
        return RECORD_LOCATOR;
    if (memcmp(p, descriptor_signature, SIGNATURE_SIZE) == 0)
        return RECORD_DESCRIPTOR;
    return RECORD_NONE;
}

// What may follow a member: a record, or a descriptor's signature.
static bool is_record_signature(RecordKind kind)
{
    return kind == RECORD_LOCAL || kind == RECORD_CENTRAL || kind == RECORD_END ||
           kind == RECORD_ZIP64_END || kind == RECORD_DESCRIPTOR;
}

// Where an unsigned descriptor may stand right before.
static bool starts_record(RecordKind kind)
{
    return kind == RECORD_LOCAL || kind == RECORD_CENTRAL || kind == RECORD_END ||
           kind == RECORD_ZIP64_END;
}

static int64_t input_end(const Scanner *s)
{
    return s->window.end;
}

static bool at_stop(const Scanner *s, int64_t position)
{
    return s->stop >= 0 && position >= s->stop;
}

static void emit(Scanner *s, ScanEventKind kind, int64_t offset, int64_t bytes)
{
    ScanEvent event = {kind, nullptr, offset, bytes, 0, 0};
    s->sink->event(s->sink->context, &event);
}

static void emit_member(Scanner *s, LocalMember *member, bool report)
{
    if (!report)
        return;
    member->index = s->index++;
    ++s->since_directory;
    s->member_without_directory = !member->cut && !member->header_cut;
    ScanEvent event = {SCAN_MEMBER, member, member->offset, 0, 0, 0};
    s->sink->event(s->sink->context, &event);
}

static uint64_t get_sized(const uint8_t *p, unsigned width)
{
    return width == 8 ? get_u64_le(p) : get_u32_le(p);
}

static bool is_listed_method(uint16_t method)
{
    return method <= 10 || method == 12 || method == 14 || method == 16 ||
           (method >= 18 && method <= 20) || (method >= 93 && method <= 99);
}

// Whether [from, to) holds a zero byte; the bytes are in the window.
static bool holds_zero_byte(Scanner *s, const uint8_t *bytes, int64_t from, int64_t to)
{
    if (s->nul_at >= from && s->nul_from <= from)
        return s->nul_at < to;
    int64_t search_from = from;
    if (s->nul_at < 0 && s->nul_from <= from && s->nul_to > from)
        search_from = s->nul_to; // [from, nul_to) is known to hold none
    if (search_from >= to)
        return false;
    const uint8_t *begin = bytes + (search_from - from);
    size_t span = (size_t)(to - search_from);
    const void *zero = memchr(begin, 0, span);
    s->nul_from = from;
    if (zero == nullptr) {
        local_scan_work += (int64_t)span;
        s->nul_to = to;
        s->nul_at = -1;
        return false;
    }
    int64_t at = search_from + ((const uint8_t *)zero - begin);
    local_scan_work += at - search_from + 1;
    s->nul_at = at;
    s->nul_to = at + 1;
    return true;
}

// A local header found by searching, not where a member's end put it, must
// look like one: a version and a method that exist, a short name without a
// zero byte, and its fields inside the input.
static bool is_plausible_local_header(Scanner *s, int64_t at)
{
    size_t available;
    const uint8_t *p = scan_window_at(&s->window, at, LOCAL_HEADER_SIZE, &available);
    if (available < LOCAL_HEADER_SIZE)
        return false;
    local_scan_work += 1;
    if (p[4] > PLAUSIBLE_VERSION_LIMIT)
        return false;
    local_scan_work += 2;
    if (!is_listed_method(get_u16_le(p + 8)))
        return false;
    local_scan_work += 4;
    uint16_t name_length = get_u16_le(p + 26);
    uint16_t extra_length = get_u16_le(p + 28);
    if (name_length < 1 || name_length > PLAUSIBLE_NAME_LIMIT)
        return false;
    size_t whole = LOCAL_HEADER_SIZE + (size_t)name_length + extra_length;
    p = scan_window_at(&s->window, at, whole, &available);
    if (available < whole)
        return false;
    int64_t name_start = at + LOCAL_HEADER_SIZE;
    return !holds_zero_byte(s, p + LOCAL_HEADER_SIZE, name_start, name_start + name_length);
}

// S5: from `from`, the next position holding a plausible local header, a
// central header or an end record; the run before it is reported.
static int64_t resynchronise(Scanner *s, int64_t from)
{
    int64_t at = from;
    for (;;) {
        if (at_stop(s, at))
            break;
        size_t available;
        const uint8_t *p = scan_window_at(&s->window, at, SIGNATURE_SIZE, &available);
        if (available == 0)
            break;
        if (s->stop >= 0 && (int64_t)available > s->stop - at)
            available = (size_t)(s->stop - at);
        const void *lead = memchr(p, local_signature[0], available);
        if (lead == nullptr) {
            local_scan_work += (int64_t)available;
            at += (int64_t)available;
            continue;
        }
        int64_t h = at + ((const uint8_t *)lead - p);
        local_scan_work += h - at + 1;
        const uint8_t *q = scan_window_at(&s->window, h, SIGNATURE_SIZE, &available);
        if (available >= SIGNATURE_SIZE && h > from) {
            RecordKind kind = record_kind(q);
            if (kind == RECORD_CENTRAL || kind == RECORD_END || kind == RECORD_ZIP64_END ||
                (kind == RECORD_LOCAL && is_plausible_local_header(s, h))) {
                emit(s, SCAN_SKIPPED, from, h - from);
                return h;
            }
        }
        at = h + 1;
    }
    int64_t end = at_stop(s, at) ? s->stop : input_end(s);
    if (end > from)
        emit(s, SCAN_SKIPPED, from, end - from);
    return end;
}

struct DescriptorSearch {
    int64_t data;   // where the data starts
    bool check_crc; // stored and not encrypted: the CRC must match too
    unsigned widths[2];
    unsigned width_count;
    uint32_t crc; // of [data, crc_at)
    int64_t crc_at;
    uint32_t ring[CRC_RING]; // ring[x % CRC_RING]: the CRC of [data, x), for recent x
    bool remembered;         // a descriptor that fits, not followed by a record
    LocalDescriptor kept;
    uint32_t kept_crc;
    uint64_t kept_packed;
    uint64_t kept_unpacked;
    int64_t kept_end;
};

// Moves the running CRC up to `to`; the bytes are in the window. The
// last CRC_RING positions passed keep their values.
static void advance_crc(Scanner *s, DescriptorSearch *d, int64_t to)
{
    if (!d->check_crc || to <= d->crc_at)
        return;
    size_t available;
    const uint8_t *p = scan_window_at(&s->window, d->crc_at, (size_t)(to - d->crc_at), &available);
    size_t span = (size_t)(to - d->crc_at);
    if (available < span)
        span = available;
    local_scan_work += (int64_t)span;
    size_t bulk = span > CRC_RING ? span - CRC_RING : 0;
    d->crc = crc32_extend(d->crc, p, bulk);
    d->crc_at += (int64_t)bulk;
    for (size_t i = bulk; i < span; ++i) {
        d->ring[(uint64_t)d->crc_at % CRC_RING] = d->crc;
        d->crc = crc32_extend(d->crc, p + i, 1);
        ++d->crc_at;
    }
}

// The CRC of [data, to), to at most CRC_RING bytes behind the running one.
static uint32_t crc_up_to(const DescriptorSearch *d, int64_t to)
{
    if (to >= d->crc_at)
        return d->crc;
    return d->ring[(uint64_t)to % CRC_RING];
}

// Whether the width bytes at field hold value, compared from the lowest
// byte and given up at the first that differs: most candidates cost one.
static bool holds_value(const uint8_t *field, unsigned width, uint64_t value)
{
    for (unsigned i = 0; i < width; ++i) {
        local_scan_work += 1;
        if (field[i] != (uint8_t)(value >> (8 * i)))
            return false;
    }
    return true;
}

static bool descriptor_fits(const DescriptorSearch *d, const uint8_t *fields, unsigned width,
                            int64_t data_end)
{
    uint64_t packed = (uint64_t)(data_end - d->data);
    if (!holds_value(fields + 4, width, packed))
        return false;
    if (!d->check_crc)
        return true;
    if (!holds_value(fields + 4 + width, width, packed))
        return false;
    local_scan_work += 4;
    return crc_up_to(d, data_end) == get_u32_le(fields);
}

static void take_descriptor(LocalMember *member, const uint8_t *fields, unsigned width,
                            int64_t offset, bool is_signed)
{
    member->crc_known = true;
    member->crc = get_u32_le(fields);
    member->sizes_known = true;
    member->packed_size = get_sized(fields + 4, width);
    member->unpacked_size = get_sized(fields + 4 + width, width);
    member->sizes_from = SIZES_FROM_DESCRIPTOR;
    member->has_descriptor = true;
    member->descriptor = {offset, is_signed, (uint8_t)width};
}

// An unsigned descriptor right before h: a record, or the end of the input.
static bool take_unsigned_descriptor(Scanner *s, const DescriptorSearch *d, LocalMember *member,
                                     int64_t h)
{
    for (unsigned i = 0; i < d->width_count; ++i) {
        unsigned width = d->widths[i];
        int64_t length = 4 + 2 * (int64_t)width;
        int64_t at = h - length;
        if (at < d->data)
            continue;
        size_t available;
        const uint8_t *fields = scan_window_at(&s->window, at, (size_t)length, &available);
        if (available < (size_t)length || !descriptor_fits(d, fields, width, at))
            continue;
        fields = scan_window_at(&s->window, at, (size_t)length, &available);
        take_descriptor(member, fields, width, at, false);
        return true;
    }
    return false;
}

enum CandidateResult { CANDIDATE_NONE, CANDIDATE_FOUND, CANDIDATE_STOP };

// Tests the "PK" at h; *next is where the scan goes on after a result.
static CandidateResult test_candidate(Scanner *s, DescriptorSearch *d, LocalMember *member,
                                      int64_t h, int64_t *next)
{
    advance_crc(s, d, h);
    size_t available;
    const uint8_t *p = scan_window_at(&s->window, h, CANDIDATE_SPAN, &available);
    if (available < SIGNATURE_SIZE)
        return CANDIDATE_NONE;
    RecordKind kind = record_kind(p);
    if (kind == RECORD_DESCRIPTOR) {
        for (unsigned i = 0; i < d->width_count; ++i) {
            unsigned width = d->widths[i];
            size_t length = 4 + 4 + 2 * (size_t)width;
            if (available < length || !descriptor_fits(d, p + 4, width, h))
                continue;
            p = scan_window_at(&s->window, h, CANDIDATE_SPAN, &available);
            int64_t after = h + (int64_t)length;
            local_scan_work += 4;
            bool followed = after == input_end(s) || (available >= length + SIGNATURE_SIZE &&
                                                      is_record_signature(record_kind(p + length)));
            if (followed) {
                take_descriptor(member, p + 4, width, h, true);
                *next = after;
                return CANDIDATE_FOUND;
            }
            if (!d->remembered) {
                d->remembered = true;
                d->kept = {h, true, (uint8_t)width};
                d->kept_crc = get_u32_le(p + 4);
                d->kept_packed = get_sized(p + 8, width);
                d->kept_unpacked = get_sized(p + 8 + width, width);
                d->kept_end = after;
            }
            break;
        }
        return CANDIDATE_NONE;
    }
    if (!starts_record(kind))
        return CANDIDATE_NONE;
    if (take_unsigned_descriptor(s, d, member, h)) {
        *next = h;
        return CANDIDATE_FOUND;
    }
    if (d->remembered && (kind != RECORD_LOCAL || is_plausible_local_header(s, h))) {
        *next = h;
        return CANDIDATE_STOP;
    }
    return CANDIDATE_NONE;
}

static void end_at_remembered(Scanner *s, DescriptorSearch *d, LocalMember *member, int64_t resume,
                              bool report)
{
    member->crc_known = true;
    member->crc = d->kept_crc;
    member->sizes_known = true;
    member->packed_size = d->kept_packed;
    member->unpacked_size = d->kept_unpacked;
    member->sizes_from = SIZES_FROM_DESCRIPTOR;
    member->has_descriptor = true;
    member->descriptor = d->kept;
    member->data_present = d->kept.offset - d->data;
    emit_member(s, member, report);
    if (resume > d->kept_end)
        emit(s, SCAN_SKIPPED, d->kept_end, resume - d->kept_end);
}

// S4: the data runs up to the first descriptor that fits and is followed
// by a record. Returns where the scan goes on, -1 when it ends.
static int64_t find_descriptor(Scanner *s, LocalMember *member, bool has_zip64_block, bool report)
{
    DescriptorSearch d = {};
    d.data = member->data_offset;
    d.check_crc = member->method == METHOD_STORED && !(member->flags & FLAG_ENCRYPTED);
    d.width_count = has_zip64_block ? 2 : 1;
    d.widths[0] = has_zip64_block ? 8 : 4;
    d.widths[1] = 4;
    d.crc_at = d.data;
    int64_t at = d.data;
    for (;;) {
        size_t available;
        const uint8_t *p = scan_window_at(&s->window, at, 1, &available);
        if (available == 0)
            break;
        const void *lead = memchr(p, local_signature[0], available);
        if (lead == nullptr) {
            local_scan_work += (int64_t)available;
            at += (int64_t)available;
            advance_crc(s, &d, at);
            continue;
        }
        int64_t h = at + ((const uint8_t *)lead - p);
        local_scan_work += h - at + 1;
        int64_t next = -1;
        CandidateResult result = test_candidate(s, &d, member, h, &next);
        if (result == CANDIDATE_FOUND) {
            member->data_present = (int64_t)member->packed_size;
            emit_member(s, member, report);
            return next;
        }
        if (result == CANDIDATE_STOP) {
            end_at_remembered(s, &d, member, next, report);
            return next;
        }
        at = h + 1;
    }
    int64_t end = input_end(s);
    // The last member of a file cut right after it: nothing follows its
    // descriptor to be a signature.
    advance_crc(s, &d, end);
    if (take_unsigned_descriptor(s, &d, member, end)) {
        member->data_present = (int64_t)member->packed_size;
        emit_member(s, member, report);
        return end;
    }
    if (d.remembered) {
        end_at_remembered(s, &d, member, end, report);
        return end;
    }
    member->cut = true;
    member->data_present = end - d.data;
    emit_member(s, member, report);
    return -1;
}

// The sizes of a ZIP64 block (0x0001) in the local extra field, which holds
// both, uncompressed first; whether there is such a block at all.
static bool find_zip64_block(const uint8_t *extra, size_t length, LocalMember *member,
                             bool take_sizes)
{
    bool found = false;
    size_t at = 0;
    while (at + 4 <= length) {
        uint16_t id = get_u16_le(extra + at);
        uint16_t size = get_u16_le(extra + at + 2);
        if (id == ZIP64_EXTRA_ID) {
            found = true;
            if (take_sizes && size >= 16 && at + 4 + 16 <= length) {
                member->unpacked_size = get_u64_le(extra + at + 4);
                member->packed_size = get_u64_le(extra + at + 12);
                member->sizes_from = SIZES_FROM_ZIP64_EXTRA;
            }
            break;
        }
        at += 4 + (size_t)size;
    }
    return found;
}

static void decode_local_header(const uint8_t *p, int64_t at, LocalMember *member)
{
    *member = {};
    member->offset = at;
    member->needed[0] = p[4];
    member->needed[1] = p[5];
    member->flags = get_u16_le(p + 6);
    member->method = get_u16_le(p + 8);
    member->dos_time = get_u16_le(p + 10);
    member->dos_date = get_u16_le(p + 12);
    member->name_length = get_u16_le(p + 26);
    member->extra_length = get_u16_le(p + 28);
    member->name = entry_name;
    member->extra = local_extra;
    bool descriptor = member->flags & FLAG_DATA_DESCRIPTOR;
    member->crc_known = !descriptor;
    member->crc = get_u32_le(p + 14);
    member->sizes_known = !descriptor;
    member->recorded_packed = get_u32_le(p + 18);
    member->recorded_unpacked = get_u32_le(p + 22);
    member->packed_size = member->recorded_packed;
    member->unpacked_size = member->recorded_unpacked;
    member->sizes_from = descriptor ? SIZES_UNKNOWN : SIZES_FROM_LOCAL_HEADER;
}

// S2 and S3 or S4 for the header at `at`. Returns where the scan goes on,
// -1 when the input ends inside this member.
static int64_t read_local_member(Scanner *s, int64_t at, bool report)
{
    LocalMember member;
    size_t available;
    const uint8_t *p = scan_window_at(&s->window, at, LOCAL_HEADER_SIZE, &available);
    local_scan_work += LOCAL_HEADER_SIZE;
    if (available < LOCAL_HEADER_SIZE) {
        member = {};
        member.offset = at;
        member.name = entry_name;
        member.extra = local_extra;
        member.sizes_from = SIZES_UNKNOWN;
        entry_name[0] = 0;
        entry_name_length = 0;
        member.header_cut = true;
        emit_member(s, &member, report);
        return -1;
    }
    decode_local_header(p, at, &member);
    size_t whole = LOCAL_HEADER_SIZE + (size_t)member.name_length + member.extra_length;
    p = scan_window_at(&s->window, at, whole, &available);
    size_t present = available < whole ? available : whole;
    size_t name_size = present - LOCAL_HEADER_SIZE;
    if (name_size > member.name_length)
        name_size = member.name_length;
    memcpy(entry_name, p + LOCAL_HEADER_SIZE, name_size);
    entry_name[name_size] = 0;
    entry_name_length = name_size;
    member.name_size = name_size;
    member.extra_size = present - LOCAL_HEADER_SIZE - name_size;
    memcpy(local_extra, p + LOCAL_HEADER_SIZE + name_size, member.extra_size);
    local_scan_work += (int64_t)(present - LOCAL_HEADER_SIZE);
    bool sentinel = get_u32_le(p + 18) == SENTINEL_32 || get_u32_le(p + 22) == SENTINEL_32;
    bool has_zip64_block =
        find_zip64_block(local_extra, member.extra_size, &member, sentinel && member.sizes_known);
    member.data_offset = at + (int64_t)whole;
    if (available < whole) {
        member.header_cut = true;
        if (sentinel && member.sizes_from == SIZES_FROM_LOCAL_HEADER) {
            member.sizes_known = false;
            member.sizes_from = SIZES_UNKNOWN;
        }
        emit_member(s, &member, report);
        return -1;
    }
    if (member.flags & FLAG_DATA_DESCRIPTOR)
        return find_descriptor(s, &member, has_zip64_block, report);
    // The end of the data only once it is known to be a file position: a
    // ZIP64 size may pass the largest one.
    if (member.packed_size > (uint64_t)INT64_MAX - (uint64_t)member.data_offset ||
        scan_input_ends_before(&s->window, member.data_offset + (int64_t)member.packed_size)) {
        member.cut = true;
        member.data_present = input_end(s) - member.data_offset;
        emit_member(s, &member, report);
        return -1;
    }
    int64_t next = member.data_offset + (int64_t)member.packed_size;
    member.data_present = (int64_t)member.packed_size;
    emit_member(s, &member, report);
    return next;
}

// The length field at `offset` in the record at `at`, or the input's end
// when the record is cut there.
static bool read_field_at(Scanner *s, int64_t at, size_t offset, size_t width, uint64_t *value)
{
    size_t available;
    const uint8_t *p = scan_window_at(&s->window, at, offset + width, &available);
    if (available < offset + width)
        return false;
    local_scan_work += (int64_t)width;
    *value = width == 8   ? get_u64_le(p + offset)
             : width == 4 ? get_u32_le(p + offset)
                          : get_u16_le(p + offset);
    return true;
}

static RecordKind kind_at(Scanner *s, int64_t at)
{
    size_t available;
    const uint8_t *p = scan_window_at(&s->window, at, SIGNATURE_SIZE, &available);
    if (available < SIGNATURE_SIZE)
        return RECORD_NONE;
    return record_kind(p);
}

// S6: central headers by their lengths, then the ZIP64 end record, its
// locator and the end record with its comment. Returns where the scan goes
// on: behind them, or the end of the input.
static int64_t pass_directory(Scanner *s, int64_t at)
{
    int64_t start = at;
    uint64_t entries = 0;
    int64_t end = -1;
    while (kind_at(s, at) == RECORD_CENTRAL) {
        uint64_t name, extra, comment;
        if (!read_field_at(s, at, 28, 2, &name) || !read_field_at(s, at, 30, 2, &extra) ||
            !read_field_at(s, at, 32, 2, &comment)) {
            at = -1;
            break;
        }
        ++entries;
        at += CENTRAL_HEADER_SIZE + (int64_t)(name + extra + comment);
        if (scan_input_ends_before(&s->window, at)) {
            at = -1;
            break;
        }
    }
    if (at >= 0 && kind_at(s, at) == RECORD_ZIP64_END) {
        uint64_t size;
        if (!read_field_at(s, at, 4, 8, &size) || size > (uint64_t)INT64_MAX / 2)
            at = -1;
        else
            at += ZIP64_RECORD_HEAD + (int64_t)size;
    }
    if (at >= 0 && kind_at(s, at) == RECORD_LOCATOR)
        at += ZIP64_LOCATOR_SIZE;
    if (at >= 0 && kind_at(s, at) == RECORD_END) {
        uint64_t comment;
        if (!read_field_at(s, at, 20, 2, &comment))
            at = -1;
        else
            end = at + END_RECORD_SIZE + (int64_t)comment;
    }
    ScanEvent event = {SCAN_DIRECTORY, nullptr, start, 0, entries, s->since_directory};
    s->sink->event(s->sink->context, &event);
    s->since_directory = 0;
    s->member_without_directory = false;
    if (at < 0 || scan_input_ends_before(&s->window, end < 0 ? at : end + 1))
        return input_end(s);
    if (end >= 0) {
        emit(s, SCAN_ANOTHER_ARCHIVE, end, 0);
        return end;
    }
    return at;
}

static void run_scan(Scanner *s, const ScanPlan *plan)
{
    int64_t at = plan->start;
    size_t available;
    if (at == 0) {
        // The marker a split archive's first part begins with.
        const uint8_t *p = scan_window_at(&s->window, 0, SIGNATURE_SIZE, &available);
        if (available >= SIGNATURE_SIZE && record_kind(p) == RECORD_DESCRIPTOR)
            at = SIGNATURE_SIZE;
    }
    bool first = true;
    while (at >= 0 && !at_stop(s, at)) {
        scan_window_at(&s->window, at, SIGNATURE_SIZE, &available);
        if (available == 0)
            break;
        RecordKind kind = kind_at(s, at);
        bool report = !(first && plan->skip_first && at == plan->start);
        first = false;
        if (kind == RECORD_LOCAL)
            at = read_local_member(s, at, report);
        else if (kind == RECORD_CENTRAL || kind == RECORD_END || kind == RECORD_ZIP64_END)
            at = pass_directory(s, at);
        else
            at = resynchronise(s, at);
    }
    if (at >= 0 && !at_stop(s, at) && s->member_without_directory)
        emit(s, SCAN_NO_DIRECTORY, input_end(s), 0);
}

void scan_local_headers(ScanSource *source, const ScanPlan *plan, const ScanSink *sink)
{
    Scanner s = {};
    open_scan_window(&s.window, source, window_buffer);
    s.sink = sink;
    s.stop = plan->stop;
    s.since_directory = plan->members_before;
    s.nul_from = -1;
    s.nul_to = -1;
    s.nul_at = -1;
    local_scan_work = 0;
    run_scan(&s, plan);
}

static size_t read_file(void *context, int64_t position, uint8_t *destination, size_t count)
{
    return platform_read_at(((ArchiveInput *)context)->handle, position, destination, count);
}

ScanSource file_scan_source(ArchiveInput *in)
{
    return {read_file, in, in->archive_size};
}

static size_t read_stream(void *context, int64_t position, uint8_t *destination, size_t count)
{
    StreamPosition *stream = (StreamPosition *)context;
    static uint8_t skipped[4096];
    while (stream->position < position) {
        int64_t left = position - stream->position;
        size_t piece = left < (int64_t)sizeof skipped ? (size_t)left : sizeof skipped;
        size_t got = platform_read_stream(stream->file, skipped, piece);
        stream->position += (int64_t)got;
        if (got < piece)
            return 0;
    }
    if (stream->position > position)
        return 0; // behind what was read: a source in order cannot go back
    size_t got = platform_read_stream(stream->file, destination, count);
    stream->position += (int64_t)got;
    return got;
}

ScanSource stream_scan_source(StreamPosition *stream)
{
    return {read_stream, stream, -1};
}
