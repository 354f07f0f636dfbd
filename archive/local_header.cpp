// archive/local_header.cpp: decoding of the local header and the data
// descriptor, byte by byte, through the forward window.
#include "archive/local_header.h"

#include <cstring>

#include "archive/extra_blocks.h"
#include "archive/layout.h"

static bool has_signature(const uint8_t *bytes, const uint8_t *signature)
{
    return memcmp(bytes, signature, SIGNATURE_SIZE) == 0;
}

enum : uint16_t { ZIP64_BLOCK_ID = 0x0001 };

// Walks the extra field for its soundness and the ZIP64 sizes: when a size
// field holds its sentinel, the block holds the 8-byte sizes, uncompressed
// first.
static void read_local_extra(const uint8_t *extra, size_t length, LocalHeaderRecord *header)
{
    bool packed_wide = header->packed_size == SENTINEL_32;
    bool unpacked_wide = header->unpacked_size == SENTINEL_32;
    ExtraWalk walk;
    ExtraBlock block;
    begin_extra_walk(&walk, extra, length);
    while (next_extra_block(&walk, &block)) {
        // A tail too short for a block header is alignment padding.
        if (block.malformed && block.has_header)
            header->extra_malformed = true;
        if (block.malformed || block.id != ZIP64_BLOCK_ID || header->zip64_block)
            continue;
        header->zip64_block = true;
        size_t at = 0;
        if ((unpacked_wide || packed_wide) && block.data_size >= 16) {
            header->unpacked_size = get_u64_le(block.data);
            header->packed_size = get_u64_le(block.data + 8);
            continue;
        }
        if (unpacked_wide && block.data_size >= at + 8) {
            header->unpacked_size = get_u64_le(block.data + at);
            at += 8;
        }
        if (packed_wide && block.data_size >= at + 8)
            header->packed_size = get_u64_le(block.data + at);
    }
}

bool read_local_header(ForwardWindow *window, int64_t position, LocalHeaderRecord *header)
{
    size_t available = 0;
    const uint8_t *raw = view_bytes(window, position, LOCAL_HEADER_SIZE, &available);
    if (raw == nullptr || available < LOCAL_HEADER_SIZE || !has_signature(raw, local_signature))
        return false;
    header->offset = position;
    header->needed = get_u16_le(raw + 4);
    header->flags = get_u16_le(raw + 6);
    header->method = get_u16_le(raw + 8);
    header->dos_time = get_u16_le(raw + 10);
    header->dos_date = get_u16_le(raw + 12);
    header->crc = get_u32_le(raw + 14);
    header->packed_size = get_u32_le(raw + 18);
    header->unpacked_size = get_u32_le(raw + 22);
    header->name_length = get_u16_le(raw + 26);
    header->extra_length = get_u16_le(raw + 28);
    header->zip64_block = false;
    header->extra_malformed = false;
    // The fixed part again, with the name behind it.
    raw = view_bytes(window, position, LOCAL_HEADER_SIZE + (size_t)header->name_length, &available);
    size_t name_there =
        raw != nullptr && available > LOCAL_HEADER_SIZE ? available - LOCAL_HEADER_SIZE : 0;
    header->name_present = name_there < header->name_length ? name_there : header->name_length;
    if (header->name_present > 0)
        memcpy(header->name, raw + LOCAL_HEADER_SIZE, header->name_present);
    int64_t extra_offset = position + LOCAL_HEADER_SIZE + header->name_length;
    header->data_offset = extra_offset + header->extra_length;
    if (header->extra_length == 0)
        return true;
    const uint8_t *extra = view_bytes(window, extra_offset, header->extra_length, &available);
    read_local_extra(extra, extra != nullptr ? available : 0, header);
    return true;
}

static bool values_equal(const DataDescriptor *d, const DescriptorValues *expected)
{
    return d->crc == expected->crc && d->packed_size == expected->packed_size &&
           d->unpacked_size == expected->unpacked_size;
}

// The reading of the bytes at raw (available of them) as a descriptor of
// the given form; false when they are too few.
static bool decode_descriptor(const uint8_t *raw, size_t available, bool is_signed, int width,
                              DataDescriptor *d)
{
    size_t lead = is_signed ? SIGNATURE_SIZE : 0;
    size_t length = lead + 4 + 2 * (size_t)width;
    if (available < length)
        return false;
    const uint8_t *at = raw + lead;
    d->is_signed = is_signed;
    d->width = width;
    d->crc = get_u32_le(at);
    d->packed_size = width == 8 ? get_u64_le(at + 4) : get_u32_le(at + 4);
    d->unpacked_size = width == 8 ? get_u64_le(at + 12) : get_u32_le(at + 8);
    d->length = (int)length;
    return true;
}

// Whether a record signature (a local or central header, an end record,
// a descriptor) or the end of the file comes right behind length bytes.
static bool followed(const uint8_t *raw, size_t available, size_t length)
{
    if (available == length)
        return true;
    if (available < length + SIGNATURE_SIZE)
        return false;
    const uint8_t *next = raw + length;
    return has_signature(next, local_signature) || has_signature(next, central_signature) ||
           has_signature(next, end_signature) || has_signature(next, zip64_end_signature) ||
           has_signature(next, descriptor_signature);
}

bool read_data_descriptor(ForwardWindow *window, int64_t position, bool wide_first,
                          const DescriptorValues *expected, DataDescriptor *descriptor)
{
    size_t available = 0;
    const uint8_t *raw = view_bytes(window, position, 24 + SIGNATURE_SIZE, &available);
    if (raw == nullptr)
        return false;
    bool signature = available >= SIGNATURE_SIZE && has_signature(raw, descriptor_signature);
    const int widths[2] = {wide_first ? 8 : 4, wide_first ? 4 : 8};
    // 0: none yet; 1: a reading; 2: one that the next record follows.
    int kept = 0;
    for (int form = signature ? 0 : 1; form < 2; ++form) {
        for (int width : widths) {
            DataDescriptor reading;
            if (!decode_descriptor(raw, available, form == 0, width, &reading))
                continue;
            if (values_equal(&reading, expected)) {
                *descriptor = reading;
                return true;
            }
            int rank = followed(raw, available, (size_t)reading.length) ? 2 : 1;
            if (rank > kept) {
                *descriptor = reading;
                kept = rank;
            }
        }
    }
    return kept > 0;
}
