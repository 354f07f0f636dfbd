// The JSON writer at the edges of its buffer: whatever piece of a record
// (plain text, an escape, a character of four bytes, a key, a number, a
// value built in place, the record's end) falls exactly at, just before or
// just after the end of the buffer, or fills a reservation to its limit,
// the record arrives whole, every byte once and in order.
#include "report/json/writer.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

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
    {"a piece built in place to the reservation's limit",
     [](JsonWriter *w) {
         std::string piece = ",\"z\":\"" + std::string(JSON_BUILD_LIMIT - 7, 'y') + "\"";
         char *at = json_reserve_built(w, JSON_BUILD_LIMIT);
         memcpy(at, piece.data(), piece.size());
         json_commit_built(w, at + piece.size());
     },
     ",\"z\":\"" + std::string(JSON_BUILD_LIMIT - 7, 'y') + "\""},
};

// One record: a plain padding string of padding bytes, then the tail.
std::string written(const TailCase &c, size_t padding)
{
    CapturedStreams streams;
    if (streams.out() == nullptr) {
        ADD_FAILURE() << "no temporary file for standard output";
        return "";
    }
    std::string pad(padding, 'p');
    JsonWriter w;
    json_begin_record(&w, "t");
    json_archive_text(&w, "pad", nullptr, (const uint8_t *)pad.data(), pad.size());
    c.write(&w);
    json_end_record(&w);
    return streams.out_text();
}

TEST(JsonWriter, EveryPieceArrivesWholeWhereverTheBufferEnds)
{
    const std::string head = R"({"type":"t","pad":")";
    // Each tail starts at every place from 64 bytes before the buffer's end
    // to 8 after it, and within 8 bytes of the largest reservation's size
    // from it, so that each piece's test for room (16 bytes for an escape,
    // the key's length and 4, 48 for a number, the reservation's length)
    // meets exactly enough room, one byte too few and one more than
    // enough; the padding crosses the buffer's end in one piece.
    const size_t windows[][2] = {
        {JSON_BUFFER_SIZE - 64, JSON_BUFFER_SIZE + 8},
        {JSON_BUFFER_SIZE - JSON_BUILD_LIMIT - 8, JSON_BUFFER_SIZE - JSON_BUILD_LIMIT + 8}};
    for (const TailCase &c : tail_cases) {
        for (const auto &window : windows) {
            for (size_t tail = window[0]; tail <= window[1]; ++tail) {
                size_t padding = tail - head.size() - 1;
                std::string expected = head + std::string(padding, 'p') + "\"" + c.expected + "}\n";
                EXPECT_EQ(written(c, padding), expected) << c.what << ", tail at " << tail;
            }
        }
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

} // namespace
