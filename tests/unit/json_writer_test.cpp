// The JSON writer at the edges of its buffer: whatever piece of a record
// (plain text, an escape, a character of four bytes, a key, a number, a
// value built in place, the record's end) falls exactly at, just before or
// just after the end of the buffer, or fills a reservation to its limit,
// the record arrives whole, every byte once and in order, built in the
// writer's own buffer or in the output's room. And its own
// checks of the structure it writes: a well-formed record goes out as
// written, to the deepest level allowed; in Debug and sanitizer builds every
// misuse stops the program where it happens, and in any build a diagnostic
// arising inside a record leaves that record whole.
#include "report/json/writer.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "archive/diagnostic.h"
#include "archive/result.h"
#include "report/json/records.h"
#include "report/text_builder.h"
#include "test_support.h"

namespace
{

// What a tail writes after the padding, and the text it must give.
struct TailCase {
    const char *what;
    void (*write)(JsonWriter *w);
    std::string expected;
};

const uint8_t four_byte_character[] = {0xF0, 0x9F, 0x93, 0xA6}; // U+1F4E6
const uint8_t code_page_byte[] = {0xE9};                        // not UTF-8: Theta in code page 437

const TailCase tail_cases[] = {
    {"the record's end alone", [](JsonWriter *) {}, ""},
    {"an escape", [](JsonWriter *w) { json_string(w, "s", "\x01"); }, R"(,"s":"\u0001")"},
    {"a character of four bytes",
     [](JsonWriter *w) {
         json_archive_text(w, "u", nullptr, four_byte_character, sizeof four_byte_character);
     },
     ",\"u\":\"\xF0\x9F\x93\xA6\""},
    {"code page 437 text and its bytes",
     [](JsonWriter *w) {
         json_archive_text(w, "n", "n_hex", code_page_byte, sizeof code_page_byte);
     },
     ",\"n\":\"\xCE\x98\",\"n_hex\":\"e9\""},
    {"a long key", [](JsonWriter *w) { json_bool(w, "a_key_of_twenty_byte", true); },
     R"(,"a_key_of_twenty_byte":true)"},
    {"the widest unsigned number", [](JsonWriter *w) { json_number(w, "n", UINT64_MAX); },
     R"(,"n":18446744073709551615)"},
    {"a negative number", [](JsonWriter *w) { json_number(w, "n", -1); }, R"(,"n":-1)"},
    {"an array of two nulls",
     [](JsonWriter *w) {
         json_begin_array(w, "a");
         json_null(w, nullptr);
         json_null(w, nullptr);
         json_end_array(w);
     },
     R"(,"a":[null,null])"},
    {"a value built in place",
     [](JsonWriter *w) {
         char *at = json_reserve_value(w, "b", 10);
         memcpy(at, "\"01234567\"", 10);
         json_commit_built(w, at + 10);
     },
     R"(,"b":"01234567")"},
    {"the widest unsigned number without wide arithmetic",
     [](JsonWriter *w) { json_unsigned(w, "n", UINT64_MAX); }, R"(,"n":18446744073709551615)"},
    {"an element built in place where the buffer has room to spare, else by the calls",
     [](JsonWriter *w) {
         json_begin_array(w, "a");
         json_null(w, nullptr);
         char *at = json_reserve_element_in_place(w, 10);
         if (at == nullptr) {
             json_word(w, nullptr, "01234567");
         } else {
             memcpy(at, "\"01234567\"", 10);
             json_commit_built(w, at + 10);
         }
         json_end_array(w);
     },
     R"(,"a":[null,"01234567"])"},
    {"a word of the program's", [](JsonWriter *w) { json_word(w, "w", "extended_timestamp"); },
     R"(,"w":"extended_timestamp")"},
    {"a value built in place where the buffer has room to spare, else by the calls",
     [](JsonWriter *w) {
         char *at = json_reserve_value_in_place(w, "v", 10);
         if (at == nullptr) {
             json_word(w, "v", "01234567");
             return;
         }
         memcpy(at, "\"01234567\"", 10);
         json_commit_built(w, at + 10);
     },
     R"(,"v":"01234567")"},
    {"a piece built in place to the reservation's limit",
     [](JsonWriter *w) {
         std::string piece = ",\"z\":\"" + std::string(JSON_BUILD_LIMIT - 7, 'y') + "\"";
         char *at = json_reserve_built(w, JSON_BUILD_LIMIT);
         memcpy(at, piece.data(), piece.size());
         json_commit_built(w, at + piece.size());
     },
     ",\"z\":\"" + std::string(JSON_BUILD_LIMIT - 7, 'y') + "\""},
};

// One record: a plain padding string of padding bytes, then the tail;
// begun in the output's room or in the writer's own buffer.
std::string written(const TailCase &c, size_t padding, bool in_place = false)
{
    CapturedStreams streams;
    if (streams.out() == nullptr) {
        ADD_FAILURE() << "no temporary file for standard output";
        return "";
    }
    std::string pad(padding, 'p');
    JsonWriter w;
    if (in_place)
        json_begin_record_in_place(&w, "t");
    else
        json_begin_record(&w, "t");
    json_archive_text(&w, "pad", nullptr, (const uint8_t *)pad.data(), pad.size());
    c.write(&w);
    json_end_record(&w);
    return streams.out_text();
}

TEST(JsonWriter, EveryPieceArrivesWholeWhereverTheBufferEnds)
{
    const std::string head = R"({"type":"t","pad":")";
    // Each tail starts at every place from 96 bytes before the buffer's end
    // to 8 after it, and within 8 bytes of the largest reservation's size
    // from it, so that each piece's test for room (16 bytes for an escape,
    // the key's length and 4, 48 for a number, the reservation's length,
    // that and JSON_PIECE_MARGIN in place) meets exactly enough room, one
    // byte too few and one more than enough; the padding crosses the
    // buffer's end in one piece.
    const size_t windows[][2] = {
        {JSON_BUFFER_SIZE - 96, JSON_BUFFER_SIZE + 8},
        {JSON_BUFFER_SIZE - JSON_BUILD_LIMIT - 8, JSON_BUFFER_SIZE - JSON_BUILD_LIMIT + 8}};
    for (const TailCase &c : tail_cases) {
        for (const auto &window : windows) {
            for (size_t tail = window[0]; tail <= window[1]; ++tail) {
                size_t padding = tail - head.size() - 1;
                std::string expected = head + std::string(padding, 'p') + "\"" + c.expected + "}\n";
                EXPECT_EQ(written(c, padding), expected) << c.what << ", tail at " << tail;
                EXPECT_EQ(written(c, padding, true), expected)
                    << c.what << ", tail at " << tail << ", in place";
            }
        }
    }
}

// In place only with the margin to spare, and nothing written without it.
TEST(JsonWriter, BuildsInPlaceOnlyWithRoomToSpare)
{
    const size_t needed = 1 + 4 + 10 + JSON_PIECE_MARGIN; // the key "v", its quotes, colon, comma
    for (size_t room = needed - 2; room <= needed + 2; ++room) {
        CapturedStreams streams;
        JsonWriter w;
        json_begin_record(&w, "t");
        size_t used = w.used;
        std::string pad(JSON_BUFFER_SIZE - room - used - 7, 'p'); // 7: ,"p":"" around it
        json_archive_text(&w, "p", nullptr, (const uint8_t *)pad.data(), pad.size());
        ASSERT_EQ(JSON_BUFFER_SIZE - w.used, room);
        used = w.used;
        char *at = json_reserve_value_in_place(&w, "v", 10);
        EXPECT_EQ(at != nullptr, room >= needed) << "room " << room;
        if (at == nullptr)
            EXPECT_EQ(w.used, used) << "room " << room;
        else
            json_commit_built(&w, put_bytes(at, "\"01234567\"", 10));
        json_end_record(&w);
        std::string tail = at != nullptr ? R"(,"v":"01234567"})" : "}";
        EXPECT_EQ(streams.out_text(), "{\"type\":\"t\",\"p\":\"" + pad + "\"" + tail + "\n")
            << "room " << room;
    }
}

// A record of exactly the buffer's size, and a string of several buffers
// whose last byte ends one.
TEST(JsonWriter, RecordsOfWholeBuffers)
{
    const std::string head = R"({"type":"t","pad":")";
    const size_t closing = 3; // the quote, the brace and the line feed
    for (size_t record : {(size_t)JSON_BUFFER_SIZE, (size_t)JSON_BUFFER_SIZE * 3,
                          (size_t)JSON_BUFFER_SIZE * 3 + 1, (size_t)JSON_BUFFER_SIZE * 3 - 1}) {
        size_t padding = record - head.size() - closing;
        std::string expected = head + std::string(padding, 'p') + "\"}\n";
        ASSERT_EQ(expected.size(), record);
        EXPECT_EQ(written(tail_cases[0], padding), expected) << "record of " << record << " bytes";
    }
}

// The record is level 0; levels 1 to JSON_MAX_DEPTH - 1 may be opened in it.
TEST(JsonWriter, NestsToTheDeepestLevelAllowed)
{
    CapturedStreams streams;
    JsonWriter w;
    json_begin_record(&w, "t");
    json_begin_array(&w, "a");
    for (int level = 2; level < JSON_MAX_DEPTH - 1; ++level)
        json_begin_array(&w, nullptr);
    json_begin_object(&w, nullptr);
    json_number(&w, "n", 1);
    json_end_object(&w);
    for (int level = 1; level < JSON_MAX_DEPTH - 1; ++level)
        json_end_array(&w);
    json_begin_object(&w, "o");
    json_end_object(&w);
    json_end_record(&w);
    EXPECT_EQ(streams.out_text(), "{\"type\":\"t\",\"a\":[[[[[[{\"n\":1}]]]]]],\"o\":{}}\n");
}

#ifdef NDEBUG
// Without the checks the record in the making is still kept apart: the
// diagnostic's line goes out first and the record's whole behind it.
TEST(JsonWriter, ADiagnosticInsideARecordLeavesItWhole)
{
    CapturedStreams streams;
    diagnostic_sink = json_format.diagnostic;
    JsonWriter w;
    json_begin_record(&w, "member");
    json_number(&w, "index", 7);
    diagnose_quietly("read_failed", RESULT_READ_FAILED, "nothing");
    json_end_record(&w);
    diagnostic_sink = nullptr;
    EXPECT_EQ(streams.out_text(),
              "{\"type\":\"diagnostic\",\"severity\":\"fatal\",\"exit_code\":51,"
              "\"kind\":\"read_failed\",\"message\":\"nothing\"}\n"
              "{\"type\":\"member\",\"index\":7}\n");
}
#endif

#ifndef NDEBUG
// Each misuse, and the check that names it.
struct MisuseCase {
    const char *what;
    void (*misuse)(JsonWriter *w);
    const char *check;
};

const MisuseCase misuse_cases[] = {
    {"an object closed as an array",
     [](JsonWriter *w) {
         json_begin_object(w, "o");
         json_end_array(w);
     },
     "an end closes what was opened"},
    {"an array closed as an object",
     [](JsonWriter *w) {
         json_begin_array(w, "a");
         json_end_object(w);
     },
     "an end closes what was opened"},
    {"the record closed as an object", [](JsonWriter *w) { json_end_object(w); },
     "an end closes what was opened"},
    {"the record ended with an array open",
     [](JsonWriter *w) {
         json_begin_array(w, "a");
         json_end_record(w);
     },
     "a record ends with all it opened closed"},
    {"a key inside an array",
     [](JsonWriter *w) {
         json_begin_array(w, "a");
         json_number(w, "n", 1);
     },
     "a key inside an object, none in an array"},
    {"no key inside an object", [](JsonWriter *w) { json_bool(w, nullptr, true); },
     "a key inside an object, none in an array"},
    {"one level too deep",
     [](JsonWriter *w) {
         for (int depth = 1; depth <= JSON_MAX_DEPTH; ++depth)
             json_begin_object(w, "o");
     },
     "nested no deeper than JSON_MAX_DEPTH"},
    {"built one byte past the room",
     [](JsonWriter *w) {
         char *at = json_reserve_built(w, 8);
         json_commit_built(w, put_text(at, ",\"n\":123"));
         at = json_reserve_value(w, "m", 4);
         json_commit_built(w, put_text(at, "12345"));
     },
     "built within its reservation"},
    {"committed with no room given",
     [](JsonWriter *w) { json_commit_built(w, w->buffer + w->used); },
     "built within its reservation"},
    {"room asked beyond the buffer",
     [](JsonWriter *w) { json_reserve_built(w, JSON_BUFFER_SIZE + 1); }, "room within the buffer"},
    {"a record begun inside another",
     [](JsonWriter *) {
         static JsonWriter other;
         json_begin_record(&other, "member");
     },
     "one record at a time"},
    {"a diagnostic inside a record",
     [](JsonWriter *) {
         diagnostic_sink = json_format.diagnostic;
         diagnose("zip64_extra_too_short", RESULT_WARNING, {{"index", 3, nullptr}}, "warning\n");
     },
     "one record at a time"},
    {"a whole record reserved while one is open", [](JsonWriter *) { json_reserve_record(64); },
     "one record at a time"},
};

TEST(JsonWriterDeathTest, EachMisuseStopsADebugBuild)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const MisuseCase &c : misuse_cases) {
        EXPECT_DEATH(
            {
                static JsonWriter w;
                json_begin_record(&w, "test");
                c.misuse(&w);
            },
            c.check)
            << c.what;
    }
}
#endif

} // namespace
