// report/json/extra.cpp: one writer per known kind of block, each writing
// only the values its decoder found, so a cut block shows what it holds and
// no more. Times are ISO 8601 in UTC, as JSON readers expect them.
#include "report/json/extra.h"

#include <cstring>

#include "archive/calendar.h"
#include "archive/extra_blocks.h"
#include "report/text_builder.h"

enum {
    LONGEST_EXTRA_FIELD = 0xFFFF, // what a header's 16-bit length can declare
    TIME_TEXT_SIZE = 48,          // a year of up to 20 digits, the rest, room to pad
};

// The hexadecimal text of the longest data a block can hold; fixed, so a
// field of any content needs no allocation.
static char hex_text[2 * LONGEST_EXTRA_FIELD + 1];

// What the writers need besides the block.
struct BlockContext {
    const CentralEntry *entry;
    const uint8_t *comment;
    size_t comment_length;
    bool zip64_seen; // an earlier ZIP64 block supplied the values
};

static void write_hex(JsonWriter *w, const char *key, const uint8_t *bytes, size_t length)
{
    char *at = hex_text;
    for (size_t i = 0; i < length && i < LONGEST_EXTRA_FIELD; ++i)
        at = put_hex(at, bytes[i], 2, false);
    *at = '\0';
    json_string(w, key, hex_text);
}

static void write_number(JsonWriter *w, const char *key, BlockNumber number)
{
    if (number.present)
        json_unsigned(w, key, number.value);
}

// "2024-03-14T09:26:52.1234567Z": a FILETIME keeps 100-ns ticks.
static void write_filetime(JsonWriter *w, const char *key, uint64_t filetime)
{
    CivilTime time = civil_from_filetime(filetime);
    char text[TIME_TEXT_SIZE];
    char *at = put_iso_datetime(text, time);
    at = put_unsigned(put_char(at, '.'), time.ticks, 7, '0');
    *put_char(at, 'Z') = '\0';
    json_word(w, key, text);
}

// "1970-01-01T00:00:00Z": a Unix time keeps whole seconds. Built in place
// with its key where the writer has the room, as most are.
static void write_unix_time(JsonWriter *w, JsonKey key, BlockUnixTime unix_time)
{
    if (!unix_time.present)
        return;
    CivilTime time = civil_from_unix_time(unix_time.seconds);
    char *at = json_reserve_value_in_place(w, key, TIME_TEXT_SIZE);
    if (at != nullptr) {
        json_commit_built(w, PUT_LITERAL(put_iso_datetime(put_char(at, '"'), time), "Z\""));
        return;
    }
    char text[TIME_TEXT_SIZE];
    *put_char(put_iso_datetime(text, time), 'Z') = '\0';
    json_word(w, key, text);
}

// "values":{...} with the numbers the block holds, "replaces":[...] with
// the names of the header fields they stand for.
static void write_zip64_values(JsonWriter *w, const Zip64BlockValues *values)
{
    json_begin_object(w, "values");
    for (unsigned i = 0; i < 4; ++i) {
        if ((values->fields & zip64_value_names[i].field) != 0)
            json_number(w, zip64_value_names[i].key, (ExactCount)values->values[i]);
    }
    json_end_object(w);
    json_begin_array(w, "replaces");
    for (const Zip64ValueName &value : zip64_value_names) {
        if ((values->fields & value.field) != 0)
            json_string(w, nullptr, value.key);
    }
    json_end_array(w);
}

// Only the first ZIP64 block supplies the values in effect.
static void write_zip64(JsonWriter *w, const ExtraBlock *block, BlockContext *context)
{
    Zip64BlockValues values;
    decode_zip64_block(&context->entry->header, block->data, block->data_size, &values);
    write_zip64_values(w, &values);
    json_bool(w, "too_short", values.too_short);
    json_number(w, "surplus_bytes", (ExactCount)values.surplus_bytes);
    if (context->zip64_seen)
        json_bool(w, "ignored", true);
    context->zip64_seen = true;
}

static void write_os2_attributes(JsonWriter *w, const ExtraBlock *block, BlockContext *)
{
    Os2Attributes attributes;
    decode_os2_attributes(block->data, block->data_size, &attributes);
    write_number(w, "ea_size", attributes.ea_size);
    write_number(w, "compression_type", attributes.compression_type);
    write_number(w, "crc", attributes.crc);
}

// Every attribute but the one the times came from, by tag and declared size.
static void write_ntfs_attributes(JsonWriter *w, const ExtraBlock *block)
{
    json_begin_array(w, "attributes");
    NtfsWalk walk;
    begin_ntfs_walk(&walk, block->data, block->data_size);
    NtfsAttribute attribute;
    while (next_ntfs_attribute(&walk, &attribute)) {
        if (attribute.holds_times)
            continue;
        json_begin_object(w, nullptr);
        json_number(w, "tag", attribute.tag);
        json_number(w, "size", attribute.declared_size);
        json_end_object(w);
    }
    json_end_array(w);
}

static void write_ntfs(JsonWriter *w, const ExtraBlock *block, BlockContext *)
{
    static const char *const keys[3] = {"modified", "accessed", "created"};
    NtfsTimes times;
    decode_ntfs_times(block->data, block->data_size, &times);
    for (int i = 0; i < times.count && i < 3; ++i)
        write_filetime(w, keys[i], times.filetimes[i]);
    write_ntfs_attributes(w, block);
}

static void write_extended_timestamp(JsonWriter *w, const ExtraBlock *block, BlockContext *)
{
    ExtendedTimestamp stamp;
    decode_extended_timestamp(block->data, block->data_size, &stamp);
    write_number(w, "flags", stamp.flags);
    write_unix_time(w, "modified", stamp.modified);
    write_unix_time(w, "accessed", stamp.accessed);
    write_unix_time(w, "created", stamp.created);
}

static void write_unix_original(JsonWriter *w, const ExtraBlock *block, BlockContext *)
{
    UnixOriginal unix_block;
    decode_unix_original(block->data, block->data_size, &unix_block);
    write_unix_time(w, "accessed", unix_block.accessed);
    write_unix_time(w, "modified", unix_block.modified);
    write_number(w, "uid", unix_block.uid);
    write_number(w, "gid", unix_block.gid);
}

static void write_unix_new(JsonWriter *w, const ExtraBlock *block, BlockContext *)
{
    UnixNew unix_block;
    decode_unix_new(block->data, block->data_size, &unix_block);
    write_number(w, "uid", unix_block.uid);
    write_number(w, "gid", unix_block.gid);
}

static void write_unix_ids(JsonWriter *w, const ExtraBlock *block, BlockContext *)
{
    UnixIds ids;
    decode_unix_ids(block->data, block->data_size, &ids);
    write_number(w, "version", ids.version);
    write_number(w, "uid", ids.uid);
    write_number(w, "gid", ids.gid);
}

static void write_unicode(JsonWriter *w, const ExtraBlock *block, const uint8_t *original,
                          size_t original_length)
{
    UnicodeField field;
    decode_unicode_field(block->data, block->data_size, original, original_length, &field);
    write_number(w, "version", field.version);
    if (!field.has_crc)
        return;
    json_bool(w, "crc_matches", field.crc_matches);
    json_archive_text(w, "text", "text_hex", field.text, field.text_size);
}

// The CRC covers the name as the header stores it: the whole name as read,
// zero bytes included.
static void write_unicode_path(JsonWriter *w, const ExtraBlock *block, BlockContext *context)
{
    const CentralEntry *entry = context->entry;
    size_t length = entry->name == nullptr ? 0 : entry->name_size;
    write_unicode(w, block, (const uint8_t *)entry->name, length);
}

static void write_unicode_comment(JsonWriter *w, const ExtraBlock *block, BlockContext *context)
{
    size_t length = context->comment == nullptr ? 0 : context->comment_length;
    write_unicode(w, block, context->comment, length);
}

static void write_aes(JsonWriter *w, const ExtraBlock *block, BlockContext *)
{
    AesInfo aes;
    decode_aes(block->data, block->data_size, &aes);
    write_number(w, "vendor_version", aes.vendor_version);
    if (aes.vendor != nullptr)
        json_archive_text(w, "vendor", nullptr, aes.vendor, 2);
    if (aes.strength.present) {
        unsigned bits = aes_strength_bits(aes.strength.value);
        if (bits != 0)
            json_number(w, "strength_bits", bits);
        else
            json_null(w, "strength_bits");
    }
    write_number(w, "method", aes.method);
}

// The values of the blocks most archives carry built in place, as the
// writers above write them: ,"key":value for each value the block holds.
static char *put_key(char *at, JsonKey key)
{
    return PUT_LITERAL(put_bytes(PUT_LITERAL(at, ",\""), key.text, key.length), "\":");
}

static char *put_number_value(char *at, JsonKey key, BlockNumber number)
{
    return number.present ? put_unsigned(put_key(at, key), number.value, 0, ' ') : at;
}

static char *put_time_value(char *at, JsonKey key, BlockUnixTime unix_time)
{
    if (!unix_time.present)
        return at;
    CivilTime time = civil_from_unix_time(unix_time.seconds);
    return PUT_LITERAL(put_iso_datetime(put_char(put_key(at, key), '"'), time), "Z\"");
}

static char *build_os2_attributes(char *at, const ExtraBlock *block)
{
    Os2Attributes attributes;
    decode_os2_attributes(block->data, block->data_size, &attributes);
    at = put_number_value(at, "ea_size", attributes.ea_size);
    at = put_number_value(at, "compression_type", attributes.compression_type);
    return put_number_value(at, "crc", attributes.crc);
}

static char *build_extended_timestamp(char *at, const ExtraBlock *block)
{
    ExtendedTimestamp stamp;
    decode_extended_timestamp(block->data, block->data_size, &stamp);
    at = put_number_value(at, "flags", stamp.flags);
    at = put_time_value(at, "modified", stamp.modified);
    at = put_time_value(at, "accessed", stamp.accessed);
    return put_time_value(at, "created", stamp.created);
}

static char *build_unix_original(char *at, const ExtraBlock *block)
{
    UnixOriginal unix_block;
    decode_unix_original(block->data, block->data_size, &unix_block);
    at = put_time_value(at, "accessed", unix_block.accessed);
    at = put_time_value(at, "modified", unix_block.modified);
    at = put_number_value(at, "uid", unix_block.uid);
    return put_number_value(at, "gid", unix_block.gid);
}

static char *build_unix_new(char *at, const ExtraBlock *block)
{
    UnixNew unix_block;
    decode_unix_new(block->data, block->data_size, &unix_block);
    at = put_number_value(at, "uid", unix_block.uid);
    return put_number_value(at, "gid", unix_block.gid);
}

static char *build_unix_ids(char *at, const ExtraBlock *block)
{
    UnixIds ids;
    decode_unix_ids(block->data, block->data_size, &ids);
    at = put_number_value(at, "version", ids.version);
    at = put_number_value(at, "uid", ids.uid);
    return put_number_value(at, "gid", ids.gid);
}

// write writes a block's values through the writer; build, for the kinds
// that have one, builds the same text in place.
struct BlockKind {
    uint16_t id;
    JsonKey name;
    void (*write)(JsonWriter *w, const ExtraBlock *block, BlockContext *context);
    char *(*build)(char *at, const ExtraBlock *block);
};

static const BlockKind block_kinds[] = {
    {EXTRA_ZIP64, "zip64", write_zip64, nullptr},
    {EXTRA_OS2_ATTRIBUTES, "os2_extended_attributes", write_os2_attributes, build_os2_attributes},
    {EXTRA_NTFS, "ntfs", write_ntfs, nullptr},
    {EXTRA_EXTENDED_TIMESTAMP, "extended_timestamp", write_extended_timestamp,
     build_extended_timestamp},
    {EXTRA_UNIX_ORIGINAL, "unix_original", write_unix_original, build_unix_original},
    {EXTRA_UNIX_NEW, "unix_new", write_unix_new, build_unix_new},
    {EXTRA_UNIX_IDS, "unix_ids", write_unix_ids, build_unix_ids},
    {EXTRA_UNICODE_PATH, "unicode_path", write_unicode_path, nullptr},
    {EXTRA_UNICODE_COMMENT, "unicode_comment", write_unicode_comment, nullptr},
    {EXTRA_AES, "aes", write_aes, nullptr},
};

static const BlockKind *find_kind(const ExtraBlock *block)
{
    if (!block->has_header)
        return nullptr;
    size_t count = sizeof block_kinds / sizeof block_kinds[0];
    for (size_t i = 0; i < count; ++i) {
        if (block_kinds[i].id == block->id)
            return &block_kinds[i];
    }
    return nullptr;
}

// "id", "name" and "size" of a block with its header, the first elements
// of its object, built in place; false where the writer lacks the room.
static bool put_block_header(JsonWriter *w, const ExtraBlock *block, const BlockKind *kind)
{
    const char *name = kind != nullptr ? kind->name.text : nullptr;
    size_t name_length = kind != nullptr ? kind->name.length : 0;
    char *at = json_reserve_value_in_place(w, "id", 64 + name_length);
    if (at == nullptr)
        return false;
    at = put_unsigned(at, block->id, 0, ' ');
    if (name != nullptr)
        at = put_char(put_bytes(PUT_LITERAL(at, ",\"name\":\""), name, name_length), '"');
    else
        at = PUT_LITERAL(at, ",\"name\":null");
    at = put_unsigned(PUT_LITERAL(at, ",\"size\":"), block->declared_size, 0, ' ');
    json_commit_built(w, at);
    return true;
}

static void write_block(JsonWriter *w, const ExtraBlock *block, BlockContext *context)
{
    const BlockKind *kind = find_kind(block);
    if (!block->has_header) {
        json_null(w, "id");
        json_null(w, "name");
        json_null(w, "size");
    } else if (!put_block_header(w, block, kind)) {
        json_number(w, "id", block->id);
        if (kind != nullptr)
            json_word(w, "name", kind->name);
        else
            json_null(w, "name");
        json_number(w, "size", block->declared_size);
    }
    if (block->malformed)
        json_bool(w, "malformed", true);
    if (block->malformed || kind == nullptr)
        write_hex(w, "data_hex", block->data, block->data_size);
    else
        kind->write(w, block, context);
}

// The object of a well-formed block of a kind with a builder, whole in one
// reservation where the writer has the room: such an object takes at most
// about 200 bytes (three times, or three 20-digit numbers, and the longest
// name), and no call writing its elements hands the buffer over while 100
// bytes are free, so with BUILT_BLOCK_ROOM and the margin free at the start
// none of them would have. False elsewhere, and nothing written.
enum { BUILT_BLOCK_ROOM = 384 };
static bool put_built_block(JsonWriter *w, const ExtraBlock *block)
{
    const BlockKind *kind = find_kind(block);
    if (kind == nullptr || kind->build == nullptr || block->malformed)
        return false;
    char *at = json_reserve_element_in_place(w, BUILT_BLOCK_ROOM);
    if (at == nullptr)
        return false;
    at = put_unsigned(PUT_LITERAL(at, "{\"id\":"), block->id, 0, ' ');
    at = put_bytes(PUT_LITERAL(at, ",\"name\":\""), kind->name.text, kind->name.length);
    at = put_unsigned(PUT_LITERAL(at, "\",\"size\":"), block->declared_size, 0, ' ');
    json_commit_built(w, put_char(kind->build(at, block), '}'));
    return true;
}

void json_extra_blocks(JsonWriter *w, const CentralEntry *entry, const uint8_t *extra,
                       size_t extra_length, const uint8_t *comment, size_t comment_length)
{
    BlockContext context = {entry, comment, comment_length, false};
    ExtraWalk walk;
    begin_extra_walk(&walk, extra,
                     extra_length < LONGEST_EXTRA_FIELD ? extra_length
                                                        : (size_t)LONGEST_EXTRA_FIELD);
    json_begin_array(w, "extra");
    ExtraBlock block;
    while (next_extra_block(&walk, &block)) {
        if (put_built_block(w, &block))
            continue;
        json_begin_object(w, nullptr);
        write_block(w, &block, &context);
        json_end_object(w);
    }
    json_end_array(w);
}
