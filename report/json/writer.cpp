// report/json/writer.cpp: escaping and the commas. Besides what JSON
// requires, DEL, the C1 controls and the bidirectional controls are escaped
// too, so the stream is safe to show on a terminal.
#include "report/json/writer.h"

#include <cassert>
#include <cstdint>
#include <cstring>

#include "archive/byte_kinds.h"
#include "archive/code_page_437.h"
#include "archive/display_text.h"
#include "platform/platform.h"
#include "report/text_builder.h"

enum { LONGEST_PIECE = 16 }; // an escape or an encoded character, with room

// Hands what the buffer holds to the output; built in place, it is already
// there, and the output's room for what follows is taken unless the record
// is complete.
static void hand_over(JsonWriter *w, bool record_complete)
{
    if (w->in_place) {
        out_commit_unsized(w->buffer + w->used);
        w->used = 0;
        if (record_complete) {
            w->in_place = false;
            w->buffer = w->storage;
        } else {
            w->buffer = out_reserve_unsized(JSON_BUFFER_SIZE);
        }
        return;
    }
    if (w->used == 0)
        return;
    char *at = out_reserve(w->used);
    memcpy(at, w->buffer, w->used);
    out_commit(at + w->used);
    w->used = 0;
}

static void flush(JsonWriter *w)
{
    hand_over(w, false);
}

static void put_raw(JsonWriter *w, const char *bytes, size_t count)
{
    if (count <= JSON_BUFFER_SIZE - w->used) {
        memcpy(w->buffer + w->used, bytes, count);
        w->used += count;
        return;
    }
    while (count > 0) {
        if (w->used == JSON_BUFFER_SIZE)
            flush(w);
        size_t room = JSON_BUFFER_SIZE - w->used;
        size_t take = count < room ? count : room;
        memcpy(w->buffer + w->used, bytes, take);
        w->used += take;
        bytes += take;
        count -= take;
    }
}

// Room for one small piece written in place.
static char *piece(JsonWriter *w)
{
    if (JSON_BUFFER_SIZE - w->used < LONGEST_PIECE)
        flush(w);
    return w->buffer + w->used;
}

static void put_byte(JsonWriter *w, char byte)
{
    if (w->used == JSON_BUFFER_SIZE)
        flush(w);
    w->buffer[w->used++] = byte;
}

// Whether the byte stands for itself inside a JSON string: printable
// ASCII other than the quote and the backslash. A table, for the scan of
// every byte of every name.
struct PlainBytes {
    bool plain[256];
    constexpr PlainBytes() : plain()
    {
        for (int byte = 0x20; byte < 0x7F; ++byte)
            plain[byte] = byte != '"' && byte != '\\';
    }
};
static constexpr PlainBytes plain_bytes;

static bool is_plain(uint8_t byte)
{
    return plain_bytes.plain[byte];
}

// The length of the run of plain bytes at the start of bytes.
static size_t plain_run(const uint8_t *bytes, size_t length)
{
    size_t run = 0;
    while (run < length && is_plain(bytes[run]))
        ++run;
    return run;
}

// Whether every byte stands for itself (is_plain): one pass without branches
// over the whole text, 16 bytes a step, where plain_run takes a table test
// and a branch a byte.
static ByteVector unplain_bytes(ByteVector bytes, ByteVector)
{
    return outside_printable_ascii(bytes) | (ByteVector)((bytes == '"') | (bytes == '\\'));
}

static bool is_plain_text(const uint8_t *bytes, size_t length)
{
    return or_of_vector_kinds(bytes, length, unplain_bytes) == 0;
}

static void commit_piece(JsonWriter *w, const char *end)
{
    w->used = (size_t)(end - w->buffer);
}

static void put_code_point(JsonWriter *w, uint32_t c)
{
    char *at = piece(w);
    if (c == '"' || c == '\\') {
        at = put_char(put_char(at, '\\'), (char)c);
    } else if (c == '\n' || c == '\t' || c == '\r' || c == '\b' || c == '\f') {
        const char *letters = c == '\n'   ? "n"
                              : c == '\t' ? "t"
                              : c == '\r' ? "r"
                              : c == '\b' ? "b"
                                          : "f";
        at = put_char(put_char(at, '\\'), letters[0]);
    } else if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) {
        at = PUT_LITERAL(at, "\\u00");
        at = put_hex(at, c, 2, false);
    } else if (is_bidi_control(c)) {
        // Raw, it would reorder what a terminal shows of the line.
        at = PUT_LITERAL(at, "\\u");
        at = put_hex(at, c, 4, false);
    } else {
        at = put_utf8(at, c);
    }
    commit_piece(w, at);
}

// A key's length bytes: most keys are 4 to 16 bytes long, copied in two
// overlapping moves of a known size, where a copy of a measured length is a
// call.
static char *put_key_text(char *at, const char *key, size_t length)
{
    if (length >= 8 && length <= 16) {
        memcpy(at, key, 8);
        memcpy(at + length - 8, key + length - 8, 8);
    } else if (length >= 4 && length < 8) {
        memcpy(at, key, 4);
        memcpy(at + length - 4, key + length - 4, 4);
    } else {
        memcpy(at, key, length);
    }
    return at + length;
}

// The comma that separates elements, and the key: keys are short words of
// the program's, written with their quotes in one piece.
static void put_comma_and_key(JsonWriter *w, JsonKey key)
{
    JsonLevel *level = &w->levels[w->depth];
    assert((key.text == nullptr) == level->in_array && "a key inside an object, none in an array");
    bool comma = level->element_written;
    level->element_written = true;
    if (key.text == nullptr) {
        if (comma)
            put_byte(w, ',');
        return;
    }
    size_t length = key.length;
    if (length + 4 > JSON_BUFFER_SIZE - w->used)
        flush(w);
    char *at = w->buffer + w->used;
    if (comma)
        *at++ = ',';
    *at++ = '"';
    at = put_key_text(at, key.text, length);
    *at++ = '"';
    *at++ = ':';
    commit_piece(w, at);
}

static void put_quoted_utf8(JsonWriter *w, const uint8_t *bytes, size_t length)
{
    put_byte(w, '"');
    for (size_t at = 0; at < length;) {
        size_t run = plain_run(bytes + at, length - at);
        if (run > 0) {
            put_raw(w, (const char *)bytes + at, run);
            at += run;
            continue;
        }
        uint32_t c = 0xFFFD; // the replacement character, should text be invalid
        size_t step = decode_utf8(bytes + at, length - at, &c);
        put_code_point(w, c);
        at += step != 0 ? step : 1;
    }
    put_byte(w, '"');
}

static void put_quoted_cp437(JsonWriter *w, const uint8_t *bytes, size_t length)
{
    put_byte(w, '"');
    for (size_t at = 0; at < length; ++at)
        put_code_point(w, code_page_437_character(bytes[at]));
    put_byte(w, '"');
}

static void put_quoted_hex(JsonWriter *w, const uint8_t *bytes, size_t length)
{
    put_byte(w, '"');
    for (size_t at = 0; at < length; ++at)
        commit_piece(w, put_hex(piece(w), bytes[at], 2, false));
    put_byte(w, '"');
}

bool json_text_is_plain(const uint8_t *bytes, size_t length)
{
    return is_plain_text(bytes, length);
}

char *json_reserve_built(JsonWriter *w, size_t length)
{
    assert(length <= JSON_BUFFER_SIZE && "room within the buffer");
    if (length > JSON_BUFFER_SIZE - w->used)
        flush(w);
    w->built_start = w->buffer + w->used;
    w->built_length = length;
    return w->buffer + w->used;
}

char *json_reserve_value_in_place(JsonWriter *w, JsonKey key, size_t length)
{
    if (key.length + 4 + length + JSON_PIECE_MARGIN > JSON_BUFFER_SIZE - w->used)
        return nullptr;
    return json_reserve_value(w, key, length);
}

char *json_reserve_element_in_place(JsonWriter *w, size_t length)
{
    if (1 + length + JSON_PIECE_MARGIN > JSON_BUFFER_SIZE - w->used)
        return nullptr;
    put_comma_and_key(w, nullptr);
    return json_reserve_built(w, length);
}

char *json_reserve_value(JsonWriter *w, JsonKey key, size_t length)
{
    put_comma_and_key(w, key);
    return json_reserve_built(w, length);
}

void json_commit_built(JsonWriter *w, const char *end)
{
    // Text built past its room has already overwritten what lay behind it.
    assert(w->built_start != nullptr && end >= w->built_start &&
           (size_t)(end - w->built_start) <= w->built_length && "built within its reservation");
    w->built_start = nullptr;
    commit_piece(w, end);
    w->levels[w->depth].element_written = true;
}

// The writer whose record is open, if any: there is one output stream.
static const JsonWriter *open_record = nullptr;

static void begin_record(JsonWriter *w, JsonKey type)
{
    assert(open_record == nullptr && "one record at a time");
    open_record = w;
    w->used = 0;
    w->depth = 0;
    w->levels[0] = JsonLevel{false, false};
    w->built_start = nullptr;
    // The type is one of the program's own words, which need no escaping.
    static const char lead[] = "{\"type\":\"";
    put_raw(w, lead, sizeof lead - 1);
    put_raw(w, type.text, type.length);
    put_byte(w, '"');
    w->levels[0].element_written = true;
}

void json_begin_record(JsonWriter *w, JsonKey type)
{
    w->in_place = false;
    w->buffer = w->storage;
    begin_record(w, type);
}

void json_begin_record_in_place(JsonWriter *w, JsonKey type)
{
    w->in_place = true;
    w->buffer = out_reserve_unsized(JSON_BUFFER_SIZE);
    begin_record(w, type);
}

char *json_reserve_record(size_t length)
{
    assert(open_record == nullptr && length <= JSON_BUFFER_SIZE && "one record at a time");
    return out_reserve_unsized(length);
}

void json_commit_record(const char *end)
{
    out_commit_unsized(end);
}

void json_end_record(JsonWriter *w)
{
    assert(open_record == w && w->depth == 0 && "a record ends with all it opened closed");
    open_record = nullptr;
    put_raw(w, "}\n", 2);
    hand_over(w, true);
}

static void open_nested(JsonWriter *w, JsonKey key, char bracket, bool in_array)
{
    put_comma_and_key(w, key);
    put_byte(w, bracket);
    assert(w->depth + 1 < JSON_MAX_DEPTH && "nested no deeper than JSON_MAX_DEPTH");
    if (w->depth + 1 < JSON_MAX_DEPTH)
        ++w->depth;
    w->levels[w->depth] = JsonLevel{false, in_array};
}

static void close_nested(JsonWriter *w, char bracket, [[maybe_unused]] bool in_array)
{
    assert(w->depth > 0 && w->levels[w->depth].in_array == in_array &&
           "an end closes what was opened");
    if (w->depth > 0)
        --w->depth;
    put_byte(w, bracket);
}

void json_begin_object(JsonWriter *w, JsonKey key)
{
    open_nested(w, key, '{', false);
}

void json_end_object(JsonWriter *w)
{
    close_nested(w, '}', false);
}

void json_begin_array(JsonWriter *w, JsonKey key)
{
    open_nested(w, key, '[', true);
}

void json_end_array(JsonWriter *w)
{
    close_nested(w, ']', true);
}

void json_number(JsonWriter *w, JsonKey key, ExactCount value)
{
    put_comma_and_key(w, key);
    if (JSON_BUFFER_SIZE - w->used < EXACT_TEXT_SIZE)
        flush(w);
    char *at = w->buffer + w->used;
    // Archive values are almost all unsigned 64-bit figures.
    if (value >= 0 && value <= (ExactCount)UINT64_MAX)
        at = put_unsigned(at, (uint64_t)value, 0, ' ');
    else
        at = put_exact(at, value, 0);
    commit_piece(w, at);
}

void json_unsigned(JsonWriter *w, JsonKey key, uint64_t value)
{
    put_comma_and_key(w, key);
    if (JSON_BUFFER_SIZE - w->used < EXACT_TEXT_SIZE)
        flush(w);
    commit_piece(w, put_unsigned(w->buffer + w->used, value, 0, ' '));
}

void json_bool(JsonWriter *w, JsonKey key, bool value)
{
    put_comma_and_key(w, key);
    if (value)
        put_raw(w, "true", 4);
    else
        put_raw(w, "false", 5);
}

void json_null(JsonWriter *w, JsonKey key)
{
    put_comma_and_key(w, key);
    put_raw(w, "null", 4);
}

// Writes the text quoted: plain text copied in one piece, as
// put_quoted_utf8 would copy it, other text escaped.
static void put_quoted_text(JsonWriter *w, const uint8_t *bytes, size_t length)
{
    if (!is_plain_text(bytes, length)) {
        put_quoted_utf8(w, bytes, length);
        return;
    }
    put_byte(w, '"');
    put_raw(w, (const char *)bytes, length);
    put_byte(w, '"');
}

void json_string(JsonWriter *w, JsonKey key, const char *text)
{
    put_comma_and_key(w, key);
    put_quoted_text(w, (const uint8_t *)text, strlen(text));
}

void json_word(JsonWriter *w, JsonKey key, JsonKey word)
{
    put_comma_and_key(w, key);
    put_byte(w, '"');
    put_raw(w, word.text, word.length);
    put_byte(w, '"');
}

void json_archive_text(JsonWriter *w, JsonKey key, JsonKey hex_key, const uint8_t *bytes,
                       size_t length)
{
    put_comma_and_key(w, key);
    // Most names and comments are plain ASCII: one copy, no decoding.
    if (is_plain_text(bytes, length) || is_valid_utf8(bytes, length)) {
        put_quoted_text(w, bytes, length);
        return;
    }
    put_quoted_cp437(w, bytes, length);
    if (hex_key.text == nullptr)
        return;
    put_comma_and_key(w, hex_key);
    put_quoted_hex(w, bytes, length);
}
