// report/json/writer.h: JSON text for the -j listing, one record a line,
// written in pieces through the output stream, so that a record of any
// length (names and comments run to 65,535 bytes) needs only a fixed
// buffer. Keys come in the order the calls give them; commas are placed
// by the writer.
#pragma once
#include <cstddef>
#include <cstdint>

#include "archive/exact_count.h"

enum {
    JSON_BUFFER_SIZE = 4096,
    JSON_MAX_DEPTH = 8,
};

// A key of the record. Made from a literal where the writer is called, so
// its length is known without measuring it at run time; nullptr for an
// element of an array.
struct JsonKey {
    const char *text;
    size_t length;
    // Implicit on purpose: every call passes its key as a literal.
    // cppcheck-suppress noExplicitConstructor
    constexpr JsonKey(const char *key) noexcept
        : text(key), length(key != nullptr ? __builtin_strlen(key) : 0)
    {
    }
};

// One object or array being written; level 0 is the record itself.
struct JsonLevel {
    bool element_written; // a comma is due before the next element
    bool in_array;        // its elements have no keys
};

// Debug and sanitizer builds check the structure as it is written, and stop
// where it goes wrong: an end that closes what was not opened, a key in an
// array or none in an object, a level beyond JSON_MAX_DEPTH, text built past
// its reservation, a record begun while another is open.
struct JsonWriter {
    char *buffer; // storage, or the output's own room for a record built in place
    size_t used;
    bool in_place;
    int depth;
    JsonLevel levels[JSON_MAX_DEPTH];
    const char *built_start; // the room json_reserve_built gave, until committed
    size_t built_length;
    char storage[JSON_BUFFER_SIZE];
};

// Starts a record: {"type":"TYPE". One record at a time, in any writer:
// records share one stream, and a record begun inside another would be cut
// into it.
void json_begin_record(JsonWriter *w, JsonKey type);
// The same, the record built straight in the output's room, saving a copy
// of it: only where nothing else writes output until json_end_record.
void json_begin_record_in_place(JsonWriter *w, JsonKey type);
// Ends the record with } and a line feed, and hands it to the output;
// everything opened in it must have been closed.
void json_end_record(JsonWriter *w);

// A whole record, from its { to its line feed, built by the caller straight
// in the output's room, length bytes at most (JSON_BUFFER_SIZE): for the
// record nearly every member makes, without the steps of the calls here.
// No record is open meanwhile.
char *json_reserve_record(size_t length);
void json_commit_record(const char *end);

// In the calls below key names the member of the enclosing object; inside
// an array it must be nullptr.
void json_begin_object(JsonWriter *w, JsonKey key);
void json_end_object(JsonWriter *w);
void json_begin_array(JsonWriter *w, JsonKey key);
void json_end_array(JsonWriter *w);

void json_number(JsonWriter *w, JsonKey key, ExactCount value);
// json_number of a value within 64 bits, as nearly every one is, without
// the wide arithmetic: the same text, from the same room.
void json_unsigned(JsonWriter *w, JsonKey key, uint64_t value);
void json_bool(JsonWriter *w, JsonKey key, bool value);
void json_null(JsonWriter *w, JsonKey key);
// Text the program itself holds (table names, hexadecimal digits): ASCII
// or valid UTF-8, escaped as JSON requires.
void json_string(JsonWriter *w, JsonKey key, const char *text);
// One of the program's own words (a hazard, a block's name, a time it
// formatted): printable ASCII without quote or backslash, written as it is,
// as json_string would write it.
void json_word(JsonWriter *w, JsonKey key, JsonKey word);
// Text from the archive, length bytes: valid UTF-8 as it is, anything else
// decoded as code page 437 with the exact bytes in hexadecimal under
// hex_key as well (when hex_key is not nullptr), so nothing is lost.
void json_archive_text(JsonWriter *w, JsonKey key, JsonKey hex_key, const uint8_t *bytes,
                       size_t length);

// Whether text (length bytes) stands for itself inside a JSON string:
// printable ASCII but the quote and the backslash, copied as it is.
bool json_text_is_plain(const uint8_t *bytes, size_t length);

// Room for length bytes (at most JSON_BUFFER_SIZE) of JSON built in place,
// as the text builders do, as the next element of the object being
// written: json_commit_built with the end of what was built, which lies
// within the room, then takes them.
enum { JSON_BUILD_LIMIT = 2048 };
char *json_reserve_built(JsonWriter *w, size_t length);
// The same for a value built in place: the comma and key are written, and
// the room returned is for the value, length bytes at most.
char *json_reserve_value(JsonWriter *w, JsonKey key, size_t length);
void json_commit_built(JsonWriter *w, const char *end);
// json_reserve_value, only where the buffer holds the key and length bytes
// with JSON_PIECE_MARGIN to spare: there the calls above, writing the same
// elements, would not have handed the buffer to the output on the way
// either, so the output comes in the same pieces. nullptr elsewhere, and
// nothing written: the calls above write them then.
enum { JSON_PIECE_MARGIN = 64 }; // beyond the room any call above asks for
char *json_reserve_value_in_place(JsonWriter *w, JsonKey key, size_t length);
// The same for an element of the array being written, built whole in
// place (an object, its braces included): the comma is written, and the
// room returned is for the element.
char *json_reserve_element_in_place(JsonWriter *w, size_t length);
