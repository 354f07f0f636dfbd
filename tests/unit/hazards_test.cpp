// Unit tests of the name hazards: the kinds of byte are found wherever they
// stand in a name, its first byte, its last, or behind a run of 16 plain
// bytes, and two dots make a parent only as a whole component.
#include "archive/hazards.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>

struct NameCase {
    const char *label;
    std::string name;
    unsigned expected;
};

static const std::string plain_run(40, 'a'); // more than two vectors of bytes

static const NameCase name_cases[] = {
    {"plain", "dir/file.txt", 0},
    {"empty", "", 0},
    {"dots of an extension", "archive.tar..gz", 0},
    {"two dots inside a component", "a/b..c/d", 0},
    {"three dots", "a/.../b", 0},
    {"a parent first", "../a", HAZARD_PARENT},
    {"a parent last", "a/..", HAZARD_PARENT},
    {"a parent alone", "..", HAZARD_PARENT},
    {"a parent behind a long run", plain_run + "/../b", HAZARD_PARENT},
    {"a parent between backslashes", "a\\..\\b", HAZARD_PARENT | HAZARD_BACKSLASH},
    {"two dots late, no parent", plain_run + "..x", 0},
    {"a backslash first", "\\a", HAZARD_ABSOLUTE | HAZARD_BACKSLASH},
    {"a backslash last", plain_run + "\\", HAZARD_BACKSLASH},
    {"a control byte first",
     "\x01"
     "a",
     HAZARD_CONTROL},
    {"a control byte last", plain_run + "\x1f", HAZARD_CONTROL},
    {"DEL behind a long run", plain_run + "\x7f" + plain_run, HAZARD_CONTROL},
    {"a zero byte", std::string("a\0b", 3), HAZARD_CONTROL},
    {"a byte of 0x80 is no control",
     "a\x80"
     "b",
     0},
    {"a blank is no control", "a b", 0},
    {"absolute", "/etc/passwd", HAZARD_ABSOLUTE},
    {"a drive letter", "C:x", HAZARD_ABSOLUTE},
    {"everything", "/" + plain_run + "\\..\\\t",
     HAZARD_ABSOLUTE | HAZARD_PARENT | HAZARD_BACKSLASH | HAZARD_CONTROL},
};

TEST(MemberHazards, FindsEveryKindOfByteWhereverItStands)
{
    CentralEntryHeader header = {};
    header.made_by[1] = 0; // MS-DOS: no mode hazards
    for (const NameCase &c : name_cases) {
        EXPECT_EQ(member_hazards((const uint8_t *)c.name.data(), c.name.size(), &header),
                  c.expected)
            << c.label;
    }
}

// The same pass tells whether a name is plain: printable ASCII without the
// quote and the backslash. One byte that is not, at any place of a name of
// any length up to three blocks of the scan, makes the name not plain, and
// the hazards are those member_hazards finds.
TEST(MemberHazards, OneBytePlacedAnywhereMakesANameNotPlain)
{
    CentralEntryHeader header = {};
    struct {
        char byte;
        unsigned hazards;
    } const intruders[] = {
        {'"', 0},    {'\\', HAZARD_BACKSLASH}, {'\x1f', HAZARD_CONTROL}, {'\x7f', HAZARD_CONTROL},
        {'\x80', 0}, // code page 437, not UTF-8: no control, but not plain either
    };
    for (size_t length = 0; length <= 48; ++length) {
        std::string name(length, 'a');
        MemberScan plain = scan_member((const uint8_t *)name.data(), name.size(), &header);
        EXPECT_TRUE(plain.plain_name) << "length " << length;
        EXPECT_EQ(plain.hazards, 0U) << "length " << length;
        for (size_t at = 0; at < length; ++at) {
            for (const auto &intruder : intruders) {
                std::string marked = name;
                marked[at] = intruder.byte;
                const uint8_t *bytes = (const uint8_t *)marked.data();
                MemberScan scan = scan_member(bytes, marked.size(), &header);
                EXPECT_FALSE(scan.plain_name) << "length " << length << ", byte at " << at;
                unsigned expected = intruder.hazards;
                if (at == 0 && intruder.byte == '\\')
                    expected |= HAZARD_ABSOLUTE;
                EXPECT_EQ(scan.hazards, expected) << "length " << length << ", byte at " << at;
                EXPECT_EQ(member_hazards(bytes, marked.size(), &header), expected);
            }
        }
    }
}

// Two dots make a parent component wherever the pair falls against the
// scan's blocks of 16 bytes, the overlapping last block included.
TEST(MemberHazards, AParentIsFoundWhereverItsDotsFall)
{
    CentralEntryHeader header = {};
    for (size_t length = 2; length <= 48; ++length) {
        for (size_t at = 0; at + 2 <= length; ++at) {
            std::string name(length, 'a');
            name.replace(at, 2, "..");
            if (at >= 1)
                name[at - 1] = '/';
            if (at + 2 < length)
                name[at + 2] = '/';
            unsigned expected = HAZARD_PARENT | (at == 1 ? (unsigned)HAZARD_ABSOLUTE : 0U);
            EXPECT_EQ(member_hazards((const uint8_t *)name.data(), name.size(), &header), expected)
                << name;
        }
    }
}
