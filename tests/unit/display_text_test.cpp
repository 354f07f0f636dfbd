// Unit tests of what a terminal is shown of archive text: one table of
// names and their shown form, holding each kind of control, the characters
// beside them that stay, text that is not UTF-8 and mixtures; every row
// holds for comments too. Then what comments keep (line feed, tab), where
// they end (a zero byte), and controls cut between two chunks.
#include "archive/display_text.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

struct ShownCase {
    const char *raw;
    const char *shown;
};

const ShownCase shown_cases[] = {
    {"", ""},
    {"plain/name.txt", "plain/name.txt"},

    // C0 controls and DEL.
    {"a\x01z\x1b[31mc", "a?z?[31mc"},
    {"\x1f x\x7f", "? x?"},
    {"\x1b]0;title\x07", "?]0;title?"},

    // C1 controls as raw bytes, and in UTF-8 (C2 9B is CSI).
    {"a\x9bK", "a?K"},
    {"\x80x\x9f", "?x?"},
    {"a\xc2\x9bK", "a?K"},
    {"\xc2\x80\xc2\x9f", "??"},
    {"\xc2\xa0", "\xc2\xa0"}, // U+00A0, the first character past them

    // Each bidirectional control, and the characters next to them.
    {"x\xd8\x9cy", "x?y"},     // U+061C
    {"x\xe2\x80\x8ey", "x?y"}, // U+200E
    {"x\xe2\x80\x8fy", "x?y"}, // U+200F
    {"x\xe2\x80\xaay", "x?y"}, // U+202A
    {"x\xe2\x80\xaby", "x?y"}, // U+202B
    {"x\xe2\x80\xacy", "x?y"}, // U+202C
    {"x\xe2\x80\xady", "x?y"}, // U+202D
    {"x\xe2\x80\xaey", "x?y"}, // U+202E
    {"x\xe2\x81\xa6y", "x?y"}, // U+2066
    {"x\xe2\x81\xa7y", "x?y"}, // U+2067
    {"x\xe2\x81\xa8y", "x?y"}, // U+2068
    {"x\xe2\x81\xa9y", "x?y"}, // U+2069
    {"\xd8\x9b\xe2\x80\x8d\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa",
     "\xd8\x9b\xe2\x80\x8d\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa"},
    {"evil\xe2\x80\xaegpj.exe", "evil?gpj.exe"},

    // Other UTF-8 stays, continuation bytes 0x80-0x9F and all.
    {"caf\xc3\xa9", "caf\xc3\xa9"},
    {"\xe2\x82\xac 5", "\xe2\x82\xac 5"},
    {"\xf0\x9f\x98\x80.png", "\xf0\x9f\x98\x80.png"},
    {"\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"}, // U+10FFFF

    // Bytes 0xA0-0xFF outside UTF-8 stay; 0x80-0x9F do not.
    {"caf\xe9", "caf\xe9"},
    {"\xe9t\xe9", "\xe9t\xe9"},
    {"\xc2Z\xff\xa0", "\xc2Z\xff\xa0"},
    {"\xc0\x9b", "\xc0?"},           // overlong U+001B
    {"\xe0\x82\x9b", "\xe0??"},      // overlong U+009B
    {"\xed\xa0\x80", "\xed\xa0?"},   // a surrogate
    {"\xf4\x90\x80\x80", "\xf4???"}, // past U+10FFFF
    {"\xf8\x88\x80\x80\x80", "\xf8????"},
    {"ab\xe2\x80", "ab\xe2?"}, // cut by the end
    {"ab\xc2", "ab\xc2"},
    {"\xe2\x9b", "\xe2?"},

    // Mixtures.
    {"\x1b\xc2\x9b\xe2\x80\xae\xc3\xa9\x9b\xe9!", "???\xc3\xa9?\xe9!"},
    {"\xc2\xc2\x9b\xe2\xe2\x80\xae", "\xc2?\xe2?"},
};

// Exactly strlen(name) + 1 bytes, so that the sanitizers see any overrun.
std::string shown_on_terminal(const char *name)
{
    std::vector<char> scratch(strlen(name) + 1, '#');
    const char *shown = displayed_name(name, true, scratch.data());
    EXPECT_EQ(shown, scratch.data());
    return shown;
}

// A buffer of exactly the chunk's bytes, filtered in place.
std::string comment_shown(const std::string &chunk)
{
    std::vector<uint8_t> buffer(chunk.begin(), chunk.end());
    size_t length = make_comment_displayable(buffer.data(), buffer.size());
    EXPECT_LE(length, buffer.size());
    return std::string((const char *)buffer.data(), length);
}

TEST(DisplayText, NamesOnATerminal)
{
    for (const ShownCase &c : shown_cases)
        EXPECT_EQ(shown_on_terminal(c.raw), c.shown) << "name " << testing::PrintToString(c.raw);
}

TEST(DisplayText, CommentsOnATerminal)
{
    for (const ShownCase &c : shown_cases)
        EXPECT_EQ(comment_shown(c.raw), c.shown) << "comment " << testing::PrintToString(c.raw);
}

TEST(DisplayText, NotATerminalGetsTheNameItself)
{
    const char *name = "\x1b[2J\xc2\x9b\xe2\x80\xae\x7f";
    char scratch[16] = "untouched";
    EXPECT_EQ(displayed_name(name, false, scratch), name);
    EXPECT_STREQ(scratch, "untouched");
}

TEST(DisplayText, CommentsKeepLineFeedAndTab)
{
    EXPECT_EQ(comment_shown("one\n\ttwo\x1b\n\x0b\r"), "one\n\ttwo?\n??");
    EXPECT_EQ(shown_on_terminal("one\n\ttwo"), "one??two");
}

TEST(DisplayText, CommentEndsAtItsFirstZeroByte)
{
    EXPECT_EQ(comment_shown(std::string("a\xc2\x9b\x1b\0\x1b\xc2\x9b", 8)), "a??");
    EXPECT_EQ(comment_shown(std::string("\0abc", 4)), "");
}

TEST(DisplayText, CommentIsReadNoFurtherThanItsLength)
{
    uint8_t buffer[] = {'a', 0xC2, 0x9B, 'b'};
    EXPECT_EQ(make_comment_displayable(buffer, 2), 2u);
    const uint8_t expected[] = {'a', 0xC2, 0x9B, 'b'};
    EXPECT_EQ(memcmp(buffer, expected, sizeof buffer), 0);
}

// A control cut between two chunks never reaches the terminal whole: what
// the two chunks show, one after the other.
TEST(DisplayText, ControlCutBetweenChunks)
{
    struct CutCase {
        const char *first;
        const char *second;
        const char *shown;
    };
    const CutCase cases[] = {
        {"x\xc2", "\x9bK", "x\xc2?K"},         {"x\xd8", "\x9cy", "x\xd8?y"},
        {"x\xe2", "\x80\xaey", "x\xe2?\xaey"}, {"x\xe2\x80", "\xaey", "x\xe2?\xaey"},
        {"x\xe2", "\x81\xa6y", "x\xe2?\xa6y"}, {"x\xe2\x81", "\xa6y", "x\xe2?\xa6y"},
        {"caf\xc3", "\xa9", "caf\xc3\xa9"},
    };
    for (const CutCase &c : cases)
        EXPECT_EQ(comment_shown(c.first) + comment_shown(c.second), c.shown)
            << testing::PrintToString(c.first) << " | " << testing::PrintToString(c.second);
}

// The decoder the filter and the JSON writer share: each sequence length at
// its bounds, and each way a sequence can fail to be valid UTF-8.
TEST(DecodeUtf8, ValidSequencesOnly)
{
    struct DecodeCase {
        std::string bytes;
        size_t length; // 0: no valid sequence starts there
        uint32_t character;
    };
    const DecodeCase cases[] = {
        {std::string("\0", 1), 1, 0x00},
        {"\x7f", 1, 0x7F},
        {"\xc2\x80", 2, 0x80},
        {"\xdf\xbf", 2, 0x7FF},
        {"\xe0\xa0\x80", 3, 0x800},
        {"\xef\xbf\xbf", 3, 0xFFFF},
        {"\xed\x9f\xbf", 3, 0xD7FF},
        {"\xf0\x90\x80\x80", 4, 0x10000},
        {"\xf4\x8f\xbf\xbf", 4, 0x10FFFF},
        {"\xc3\xa9tail", 2, 0xE9}, // only the sequence is read
        {"\x80", 0, 0},            // a continuation byte alone
        {"\xc0\x80", 0, 0},        // overlong forms
        {"\xc1\xbf", 0, 0},
        {"\xe0\x9f\xbf", 0, 0},
        {"\xf0\x8f\xbf\xbf", 0, 0},
        {"\xed\xa0\x80", 0, 0}, // surrogates
        {"\xed\xbf\xbf", 0, 0},
        {"\xf4\x90\x80\x80", 0, 0}, // past U+10FFFF
        {"\xf5\x80\x80\x80", 0, 0},
        {"\xff", 0, 0},
        {"\xc3", 0, 0}, // cut short
        {"\xe2\x82", 0, 0},
        {"\xf0\x9f\x98", 0, 0},
        {"\xc3"
         "A",
         0, 0}, // a continuation byte missing
        {"\xe2\x82"
         "A",
         0, 0},
        {"\xf0\x9f\x98\xc0", 0, 0},
    };
    for (const DecodeCase &c : cases) {
        uint32_t character = 0xABCDEF;
        size_t length = decode_utf8((const uint8_t *)c.bytes.data(), c.bytes.size(), &character);
        EXPECT_EQ(length, c.length) << testing::PrintToString(c.bytes);
        EXPECT_EQ(character, c.length != 0 ? c.character : 0xABCDEFu)
            << testing::PrintToString(c.bytes);
    }
}

TEST(WholeCharactersWithin, NoSequenceCut)
{
    struct Case {
        std::string text;
        size_t limit;
        size_t length;
    };
    const Case cases[] = {
        {"abcdef", 4, 4},
        {"ab\xc3\xa9", 3, 2},        // é would be cut
        {"ab\xc3\xa9", 4, 4},        // it fits
        {"a\xe2\x82\xac", 3, 1},     // so would €
        {"a\xe2\x82", 2, 2},         // not UTF-8: bytes one by one
        {"\xf0\x9f\x98\x80x", 4, 4}, // a 4-byte character
        {"\xf0\x9f\x98\x80x", 3, 0}, // no room for the first
        {"abc", 10, 3},              // all of it
    };
    for (const Case &c : cases)
        EXPECT_EQ(whole_characters_within((const uint8_t *)c.text.data(), c.text.size(), c.limit),
                  c.length)
            << testing::PrintToString(c.text) << " within " << c.limit;
}

TEST(IsValidUtf8, WholeTextOnly)
{
    const struct {
        std::string text;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain", true},
        {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", true},
        {"caf\xe9", false},
        {"\xc0\x80", false},         // overlong
        {"\xed\xa0\x80", false},     // a surrogate
        {"\xf4\x90\x80\x80", false}, // past U+10FFFF
        {"ab\xe2\x82", false},       // cut by the end
        {std::string("a\0b", 3), true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(is_valid_utf8((const uint8_t *)c.text.data(), c.text.size()), c.valid)
            << testing::PrintToString(c.text);
}

// The encoder the code page 437 text and the JSON writer share: each
// length at its bounds, read back by the decoder.
TEST(PutUtf8, EachLengthAtItsBounds)
{
    const struct {
        uint32_t character;
        std::string bytes;
    } cases[] = {
        {0x00, std::string("\0", 1)},
        {0x7F, "\x7f"},
        {0x80, "\xc2\x80"},
        {0x7FF, "\xdf\xbf"},
        {0x800, "\xe0\xa0\x80"},
        {0xFFFF, "\xef\xbf\xbf"},
        {0x10000, "\xf0\x90\x80\x80"},
        {0x10FFFF, "\xf4\x8f\xbf\xbf"},
    };
    for (const auto &c : cases) {
        char text[4];
        EXPECT_EQ(std::string(text, put_utf8(text, c.character)), c.bytes) << c.character;
        uint32_t decoded = 0;
        EXPECT_EQ(decode_utf8((const uint8_t *)c.bytes.data(), c.bytes.size(), &decoded),
                  c.bytes.size());
        EXPECT_EQ(decoded, c.character);
    }
}

} // namespace
