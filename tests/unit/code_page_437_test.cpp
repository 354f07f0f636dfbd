// Unit tests of code page 437 from its definition: the expected characters
// are the code page's, written out by hand.
#include "archive/code_page_437.h"

#include <cstdint>
#include <gtest/gtest.h>

// Checks 19 sample bytes: three from the lower half, where the character equals the byte, and 16
// from the upper half, where a table or rule has to translate.
TEST(CodePage437, TheUpperHalfAsTheCodePageDefinesIt)
{
    struct Case {
        // The byte as stored, and the Unicode code point it must become. Look-alikes matter here:
        // 0xE1 is the sharp s and not the Greek beta, and 0xE6 is the micro sign U+00B5 and not
        // the Greek mu U+03BC.
        uint8_t byte;
        uint32_t character;
    };
    const Case cases[] = {
        {0x00, 0x0000}, {0x41, 0x0041}, {0x7F, 0x007F}, {0x80, 0x00C7}, // Ç
        {0x81, 0x00FC},                                                 // ü
        {0x8E, 0x00C4},                                                 // Ä
        {0x9B, 0x00A2},                                                 // ¢
        {0x9E, 0x20A7},                                                 // ₧
        {0x9F, 0x0192},                                                 // ƒ
        {0xA9, 0x2310},                                                 // ⌐
        {0xB0, 0x2591},                                                 // ░
        {0xC4, 0x2500},                                                 // ─
        {0xDB, 0x2588},                                                 // █
        {0xE1, 0x00DF},                                                 // ß
        {0xE6, 0x00B5},                                                 // µ
        {0xEA, 0x03A9},                                                 // Ω
        {0xF9, 0x2219},                                                 // ∙
        {0xFE, 0x25A0},                                                 // ■
        {0xFF, 0x00A0},                                                 // no-break space
    };
    // The byte is widened for the message because a uint8_t would be streamed as a raw character
    // instead of a number.
    for (const Case &c : cases)
        EXPECT_EQ(code_page_437_character(c.byte), c.character) << "byte " << (unsigned)c.byte;
}
