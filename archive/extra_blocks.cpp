// archive/extra_blocks.cpp: every value is read through a cursor that
// checks the bytes are there first, so a block cut anywhere yields the
// values before the cut and nothing made up.
#include "archive/extra_blocks.h"

#include "archive/crc32.h"

// Splits an extra field into its blocks and decodes the contents of the block kinds known here. A
// walk is begun once and then stepped until it returns false; the caller picks a decoder by the
// block's id and passes it the block's data and size. The decoders share no state: each runs its
// own position over the bytes it is given and marks what it could not read as absent. Nothing is
// allocated, and block data, attribute data, Unicode text and the AES vendor are pointers into the
// caller's bytes, so those must outlive the results.
enum {
    NTFS_RESERVED_SIZE = 4,
    NTFS_TIMES_TAG = 0x0001,
    NTFS_TIMES_SIZE = 24,
    FILETIME_SIZE = 8,
    UNIX_TIME_SIZE = 4,
    UNICODE_HEAD_SIZE = 5, // version and CRC
};

// Keeps at <= size throughout, so size - at can be computed without wrapping below zero.
struct Cursor {
    const uint8_t *data;
    size_t size;
    size_t at;
};

// The next width bytes (at most 8) as a little-endian number, when the
// block still holds them. A value cut short ends the block: the fields
// behind it are not there either.
static bool take_le(Cursor *cursor, size_t width, uint64_t *value)
{
    if (cursor->size - cursor->at < width) {
        // Without this a narrower read could still succeed on the leftover bytes: with 3 bytes
        // left, a failed 4-byte read followed by a 2-byte one would return part of the cut value
        // as the next field.
        cursor->at = cursor->size;
        return false;
    }
    uint64_t v = 0;
    for (size_t i = 0; i < width; ++i)
        v |= (uint64_t)cursor->data[cursor->at + i] << (8 * i);
    cursor->at += width;
    *value = v;
    return true;
}

// The value stays 0 when the read fails, so present is what tells a recorded zero from a missing
// field.
static BlockNumber take_number(Cursor *cursor, size_t width)
{
    BlockNumber number = {false, 0};
    number.present = take_le(cursor, width, &number.value);
    return number;
}

static BlockUnixTime take_unix_time(Cursor *cursor)
{
    BlockUnixTime time = {false, 0};
    uint64_t raw;
    time.present = take_le(cursor, UNIX_TIME_SIZE, &raw);
    // The 32 bits are signed seconds: 0xFFFFFFFF becomes -1, one second before the start of 1970,
    // not a date in 2106.
    if (time.present)
        time.seconds = (int32_t)(uint32_t)raw;
    return time;
}

void begin_extra_walk(ExtraWalk *walk, const uint8_t *extra, size_t length)
{
    walk->extra = extra;
    // A null field becomes an empty one, so the first step ends the walk without touching the
    // pointer.
    walk->length = extra == nullptr ? 0 : length;
    walk->at = 0;
}

// Returns true for a malformed block too, so callers have to test malformed before they trust the
// id or the data. Such a block is the last one, since the walk already stands at the end. A sound
// block moves the walk on by at least its header, so the loop always ends.
bool next_extra_block(ExtraWalk *walk, ExtraBlock *block)
{
    size_t left = walk->length - walk->at;
    if (left == 0)
        return false;
    const uint8_t *start = walk->extra + walk->at;
    // Malformed, and the walk over, unless the block proves sound.
    *block = ExtraBlock{false, true, 0, 0, start, left};
    walk->at = walk->length;
    // Fewer bytes than a header: has_header stays false, and data and data_size cover the stray
    // bytes themselves.
    if (left < EXTRA_BLOCK_HEADER_SIZE)
        return true;
    block->has_header = true;
    block->id = get_u16_le(start);
    block->declared_size = get_u16_le(start + 2);
    block->data = start + EXTRA_BLOCK_HEADER_SIZE;
    block->data_size = left - EXTRA_BLOCK_HEADER_SIZE;
    if (block->declared_size > block->data_size)
        return true;
    block->malformed = false;
    // With 20 bytes left from position 0 and a declared size of 5, the walk stands at 20 and
    // data_size is 16; going back 11 leaves it at 9, just behind the 4-byte header and the 5 bytes
    // of data.
    walk->at -= block->data_size - block->declared_size; // the bytes behind this block
    block->data_size = block->declared_size;
    return true;
}

// The value of width bytes (8 or 4) at *at, when the block still holds them;
// a value cut short ends the block, as take_le does.
static bool take_zip64_value(const uint8_t *data, size_t size, size_t *at, size_t width,
                             uint64_t *value)
{
    if (size - *at < width) {
        *at = size;
        return false;
    }
    *value = width == 8 ? get_u64_le(data + *at) : get_u32_le(data + *at);
    *at += width;
    return true;
}

// Flat, one fixed-width load a value: every ZIP64 member of a large archive
// comes through here.
void decode_zip64_block(const CentralEntryHeader *header, const uint8_t *data, size_t size,
                        Zip64BlockValues *out)
{
    // The block holds only the values whose header field is at its sentinel, packed in this fixed
    // order, so the header has to be consulted to know what each byte means.
    const bool sentinel[4] = {
        (uint32_t)header->unpacked_size == SENTINEL_32,
        (uint32_t)header->packed_size == SENTINEL_32,
        (uint32_t)header->local_offset == SENTINEL_32,
        header->first_disk == SENTINEL_16,
    };
    *out = Zip64BlockValues{{0, 0, 0, 0}, 0, false, 0};
    size_t at = 0;
    for (size_t i = 0; i < 4; ++i) {
        if (!sentinel[i])
            continue;
        // If only the uncompressed size and the local offset are sentinels, bytes 0-7 go to
        // values[0] and bytes 8-15 to values[2], and fields becomes 1 | 4 = 5. With a 12-byte
        // block the second read fails: fields stays 1 and too_short is set.
        if (!take_zip64_value(data, size, &at, i < 3 ? 8 : 4, &out->values[i])) {
            out->too_short = true;
            break;
        }
        out->fields |= 1U << i;
    }
    out->surplus_bytes = size - at;
}

void decode_os2_attributes(const uint8_t *data, size_t size, Os2Attributes *out)
{
    Cursor cursor = {data, size, 0};
    out->ea_size = take_number(&cursor, 4);
    out->compression_type = take_number(&cursor, 2);
    out->crc = take_number(&cursor, 4);
}

// Looks at the first block of the field only; an OS/2 block behind another one gives 0.
uint32_t os2_ea_size(const uint8_t *extra, size_t length)
{
    if (extra == nullptr || length < EXTRA_BLOCK_HEADER_SIZE + 4)
        return 0;
    if (get_u16_le(extra) != EXTRA_OS2_ATTRIBUTES)
        return 0;
    return get_u32_le(extra + EXTRA_BLOCK_HEADER_SIZE);
}

void begin_ntfs_walk(NtfsWalk *walk, const uint8_t *data, size_t size)
{
    walk->data = data;
    walk->size = size;
    // Starts behind the reserved bytes, or at the end when the block is shorter than those, which
    // keeps at <= size for the subtraction in each step.
    walk->at = size < NTFS_RESERVED_SIZE ? size : (size_t)NTFS_RESERVED_SIZE;
    walk->times_seen = false;
}

bool next_ntfs_attribute(NtfsWalk *walk, NtfsAttribute *attribute)
{
    size_t left = walk->size - walk->at;
    if (left < EXTRA_BLOCK_HEADER_SIZE)
        return false;
    const uint8_t *start = walk->data + walk->at;
    attribute->tag = get_u16_le(start);
    attribute->declared_size = get_u16_le(start + 2);
    attribute->data = start + EXTRA_BLOCK_HEADER_SIZE;
    size_t available = left - EXTRA_BLOCK_HEADER_SIZE;
    // Clamped to what is there, so a cut attribute is still delivered with its remaining bytes and
    // the walk never passes the end.
    attribute->data_size =
        attribute->declared_size < available ? attribute->declared_size : available;
    // Judged by the declared size, so a cut times attribute still counts; only the first match in
    // a walk is marked.
    attribute->holds_times = !walk->times_seen && attribute->tag == NTFS_TIMES_TAG &&
                             attribute->declared_size == NTFS_TIMES_SIZE;
    walk->times_seen = walk->times_seen || attribute->holds_times;
    walk->at += EXTRA_BLOCK_HEADER_SIZE + attribute->data_size;
    return true;
}

void decode_ntfs_times(const uint8_t *data, size_t size, NtfsTimes *out)
{
    *out = NtfsTimes{{0, 0, 0}, 0};
    NtfsWalk walk;
    begin_ntfs_walk(&walk, data, size);
    NtfsAttribute attribute;
    while (next_ntfs_attribute(&walk, &attribute)) {
        if (!attribute.holds_times)
            continue;
        Cursor cursor = {attribute.data, attribute.data_size, 0};
        // A times attribute cut to 12 bytes gives one time and count 1; entries from count on stay
        // 0.
        while (out->count < 3 && take_le(&cursor, FILETIME_SIZE, &out->filetimes[out->count]))
            ++out->count;
        return;
    }
}

void decode_extended_timestamp(const uint8_t *data, size_t size, ExtendedTimestamp *out)
{
    *out = ExtendedTimestamp{};
    Cursor cursor = {data, size, 0};
    out->flags = take_number(&cursor, 1);
    BlockUnixTime *times[3] = {&out->modified, &out->accessed, &out->created};
    // Times are stored without gaps for clear bits: flags 5 puts the modification time in bytes
    // 1-4 and the creation time in bytes 5-8. A bit may be set for a time the block does not hold,
    // which then stays absent.
    for (unsigned bit = 0; bit < 3 && out->flags.present; ++bit) {
        if ((out->flags.value >> bit & 1U) != 0)
            *times[bit] = take_unix_time(&cursor);
    }
}

// The IDs come last, so a block of 8 bytes gives both times and leaves uid and gid absent.
void decode_unix_original(const uint8_t *data, size_t size, UnixOriginal *out)
{
    Cursor cursor = {data, size, 0};
    out->accessed = take_unix_time(&cursor);
    out->modified = take_unix_time(&cursor);
    out->uid = take_number(&cursor, 2);
    out->gid = take_number(&cursor, 2);
}

void decode_unix_new(const uint8_t *data, size_t size, UnixNew *out)
{
    Cursor cursor = {data, size, 0};
    out->uid = take_number(&cursor, 2);
    out->gid = take_number(&cursor, 2);
}

// One ID of a 0x7875 block: its size byte, then its bytes. Returns false
// when the block ends before them, which ends the block.
static bool take_sized_id(Cursor *cursor, BlockNumber *id)
{
    *id = BlockNumber{false, 0};
    uint64_t width;
    if (!take_le(cursor, 1, &width) || cursor->size - cursor->at < width)
        return false;
    Cursor value = {cursor->data + cursor->at, (size_t)width, 0};
    cursor->at += (size_t)width;
    bool fits = true;
    // An ID wider than 8 bytes is accepted only when its bytes past the eighth, the high ones in
    // little-endian order, are all zero.
    for (size_t i = 8; i < value.size; ++i)
        fits = fits && value.data[i] == 0;
    if (fits && width > 0)
        id->present = take_le(&value, width < 8 ? (size_t)width : 8, &id->value);
    // An ID of width 0 or one too large is left absent, yet its bytes were passed, so the next ID
    // can still be read.
    return true;
}

void decode_unix_ids(const uint8_t *data, size_t size, UnixIds *out)
{
    Cursor cursor = {data, size, 0};
    out->version = take_number(&cursor, 1);
    out->gid = BlockNumber{false, 0};
    if (take_sized_id(&cursor, &out->uid))
        take_sized_id(&cursor, &out->gid);
}

void decode_unicode_field(const uint8_t *data, size_t size, const uint8_t *original,
                          size_t original_length, UnicodeField *out)
{
    Cursor cursor = {data, size, 0};
    out->version = take_number(&cursor, 1);
    uint64_t crc;
    out->has_crc = take_le(&cursor, 4, &crc);
    // The CRC ties the text to the original bytes it was made for; a mismatch means those were
    // changed afterwards. The test of has_crc comes first because crc is unset after a failed
    // read.
    out->crc_matches = out->has_crc && crc == crc32_of(original, original_length);
    // In a block cut inside the version or CRC the cursor stands at the end, so the text is empty.
    out->text = data + cursor.at;
    out->text_size = size - cursor.at;
}

void decode_aes(const uint8_t *data, size_t size, AesInfo *out)
{
    Cursor cursor = {data, size, 0};
    out->vendor_version = take_number(&cursor, 2);
    uint64_t vendor_id;
    // The vendor is kept as a pointer to its two bytes, behind the 2-byte version, instead of as a
    // number.
    out->vendor = take_le(&cursor, 2, &vendor_id) ? data + 2 : nullptr;
    out->strength = take_number(&cursor, 1);
    out->method = take_number(&cursor, 2);
}

unsigned aes_strength_bits(uint64_t strength)
{
    // Strengths 1, 2 and 3 give 128, 192 and 256 bits; any other gives 0.
    return strength >= 1 && strength <= 3 ? 64U + 64U * (unsigned)strength : 0U;
}

unsigned aes_key_bits(const AesInfo *aes)
{
    // All four fields must be there, 7 bytes in total, or the key length counts as unknown.
    bool complete = aes->vendor_version.present && aes->vendor != nullptr &&
                    aes->strength.present && aes->method.present;
    return complete ? aes_strength_bits(aes->strength.value) : 0U;
}

// The first AES block decides, even when it turns out incomplete; a malformed block before it ends
// the search with 0.
unsigned aes_key_bits_of_field(const uint8_t *extra, size_t length)
{
    ExtraWalk walk;
    begin_extra_walk(&walk, extra, length);
    ExtraBlock block;
    while (next_extra_block(&walk, &block)) {
        if (block.malformed)
            return 0;
        if (block.id != EXTRA_AES)
            continue;
        AesInfo aes;
        decode_aes(block.data, block.data_size, &aes);
        return aes_key_bits(&aes);
    }
    return 0;
}
