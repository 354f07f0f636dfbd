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
