// Unit tests of the text of names and comments: UTF-8 kept as it is,
// anything else read as code page 437, and a Unicode path block taken only
// when it is version 1 and was written for the header's very bytes.
#include "archive/member_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "archive/crc32.h"

#include <gtest/gtest.h>

namespace
{

using Bytes = std::vector<uint8_t>;

// A Unicode path block: version, the CRC-32 of for_name, the text.
Bytes unicode_path(uint8_t version, const std::string &for_name, const std::string &text)
{
    // The CRC goes in low byte first, after the version. It ties the block to for_name, so passing
    // a name other than the entry's makes a stale block.
    Bytes data = {version};
    uint32_t crc = crc32_of((const uint8_t *)for_name.data(), for_name.size());
    for (int i = 0; i < 4; ++i)
        data.push_back((uint8_t)(crc >> (8 * i)));
    data.insert(data.end(), text.begin(), text.end());
    // Built at its full size first: growing a four-byte vector by insert
    // draws a false bounds warning from g++ 12 at -O3.
    Bytes block(4 + data.size());
    // The ID 0x7075, low byte first, then the length without these four bytes: for good.txt that
    // is 1 + 4 + 8 = 13.
    block[0] = 0x75;
    block[1] = 0x70;
    block[2] = (uint8_t)data.size();
    block[3] = (uint8_t)(data.size() >> 8);
    std::copy(data.begin(), data.end(), block.begin() + 4);
    return block;
}

std::string text_of(const std::string &raw)
{
    // A code page 437 character takes up to three bytes in UTF-8, as B0 becomes E2 96 91. The
    // extra byte keeps the buffer from being empty when raw is.
    std::vector<uint8_t> scratch(3 * raw.size() + 1);
    size_t length = 0;
    const uint8_t *text =
        utf8_text_of((const uint8_t *)raw.data(), raw.size(), scratch.data(), &length);
    // Copied by length while scratch and raw still exist, so the result holds whichever of them
    // the pointer leads into.
    return std::string((const char *)text, length);
}

} // namespace

TEST(MemberText, UTF8StaysAndAnythingElseIsCodePage437)
{
    struct Case {
        const char *what;
        std::string raw;
        std::string text;
    };
    // The choice is made for the whole text. In C3 A9 E9 the first two bytes are valid UTF-8, but
    // the last is an unfinished sequence, so all three are read as code page 437 and give three
    // characters.
    const Case cases[] = {
        {"ASCII", "plain.txt", "plain.txt"},
        {"UTF-8 without the flag", "na\xc3\xafve.txt", "na\xc3\xafve.txt"},
        {"code page 437", "M\x81ller-\x8epfel.txt", "M\xc3\xbcller-\xc3\x84pfel.txt"},
        {"3-byte characters", "\xb0\xfe", "\xe2\x96\x91\xe2\x96\xa0"},
        {"one byte spoils UTF-8", "\xc3\xa9\xe9", "\xe2\x94\x9c\xe2\x8c\x90\xce\x98"},
        {"controls stay for the filter", "\x1b[\x9b", "\x1b[\xc2\xa2"},
        {"empty", "", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(text_of(c.raw), c.text) << c.what;
}

TEST(MemberText, NameFromAUnicodePathBlockWrittenForIt)
{
    // Byte 84 is not valid UTF-8 here and stands for ä in code page 437, so a row that falls back
    // to the header's name shows C3 A4.
    const std::string name = "legacy-\x84.txt";
    // Two bytes are too few for a block's four-byte header; the block found before them must still
    // count.
    const Bytes stray_tail = {0x01, 0x00};
    struct Case {
        const char *what;
        Bytes extra;
        std::string text;
    };
    const Case cases[] = {
        {"no extra field", {}, "legacy-\xc3\xa4.txt"},
        {"a matching block", unicode_path(1, name, "unicode-\xc3\xa4.txt"), "unicode-\xc3\xa4.txt"},
        {"a stale block", unicode_path(1, "other", "unicode.txt"), "legacy-\xc3\xa4.txt"},
        {"version 2", unicode_path(2, name, "unicode.txt"), "legacy-\xc3\xa4.txt"},
        {"a stale block, then a matching one",
         [&] {
             Bytes extra = unicode_path(1, "other", "stale.txt");
             Bytes good = unicode_path(1, name, "good.txt");
             extra.insert(extra.end(), good.begin(), good.end());
             return extra;
         }(),
         "good.txt"},
        {"behind a malformed block",
         [&] {
             // The length field says 255, but just the 17 bytes of the good block follow. The walk
             // cannot step over it, so the good block is not reached.
             Bytes extra = {0x55, 0x54, 0xff, 0x00};
             Bytes good = unicode_path(1, name, "good.txt");
             extra.insert(extra.end(), good.begin(), good.end());
             return extra;
         }(),
         "legacy-\xc3\xa4.txt"},
        {"a matching block, then a short tail",
         [&] {
             Bytes extra = unicode_path(1, name, "good.txt");
             extra.insert(extra.end(), stray_tail.begin(), stray_tail.end());
             return extra;
         }(),
         "good.txt"},
    };
    for (const Case &c : cases) {
        CentralEntry entry = {};
        entry.name = name.c_str();
        entry.name_size = name.size();
        // An entry without an extra field is given a null pointer with size 0. The entry borrows
        // from name and c, which both outlive it.
        entry.extra = c.extra.empty() ? nullptr : c.extra.data();
        entry.extra_size = c.extra.size();
        EXPECT_EQ(std::string(member_name_text(&entry)), c.text) << c.what;
    }
}

TEST(MemberText, AUTF8NameWithoutABlockIsTheNameItself)
{
    const char name[] = "na\xc3\xafve.txt";
    CentralEntry entry = {};
    entry.name = name;
    entry.name_size = sizeof name - 1;
    // EXPECT_EQ compares C strings by address, so this asks for the very pointer put into the
    // entry, not for an equal copy.
    EXPECT_EQ(member_name_text(&entry), name);
}
