// Unit tests of the attribute texts: Unix permissions and VMS protection
// letters.
#include "archive/attributes.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>

struct ModeCase {
    uint16_t mode;
    const char *expected;
};
static const ModeCase mode_cases[] = {
    // every value of the file-type nibble, permissions clear
    {0x0000, "?---------"},
    {0x1000, "p---------"},
    {0x2000, "c---------"},
    {0x3000, "?---------"},
    {0x4000, "d---------"},
    {0x5000, "?---------"},
    {0x6000, "b---------"},
    {0x7000, "?---------"},
    {0x8000, "----------"},
    {0x9000, "?---------"},
    {0xA000, "l---------"},
    {0xB000, "?---------"},
    {0xC000, "s---------"},
    {0xD000, "?---------"},
    {0xE000, "?---------"},
    {0xF000, "?---------"},
    // each read and write bit alone
    {0x8100, "-r--------"},
    {0x8080, "--w-------"},
    {0x8020, "----r-----"},
    {0x8010, "-----w----"},
    {0x8004, "-------r--"},
    {0x8002, "--------w-"},
    // set-user-ID, set-group-ID and sticky in every combination, first
    // without any execute bit, then with all three
    {0x8800, "---S------"},
    {0x8400, "------l---"},
    {0x8200, "---------T"},
    {0x8C00, "---S--l---"},
    {0x8A00, "---S-----T"},
    {0x8600, "------l--T"},
    {0x8E00, "---S--l--T"},
    {0x8049, "---x--x--x"},
    {0x8849, "---s--x--x"},
    {0x8449, "---x--s--x"},
    {0x8249, "---x--x--t"},
    {0x8C49, "---s--s--x"},
    {0x8A49, "---s--x--t"},
    {0x8649, "---x--s--t"},
    {0x8E49, "---s--s--t"},
    // mixed: only the group execute bit beside all three special bits
    {0x8E08, "---S--s--T"},
    // usual modes
    {0x81A4, "-rw-r--r--"},
    {0x81ED, "-rwxr-xr-x"},
    {0x41ED, "drwxr-xr-x"},
    {0x43FF, "drwxrwxrwt"},
    {0xA1FF, "lrwxrwxrwx"},
    {0xFFFF, "?rwsrwsrwt"},
};

TEST(UnixModeString, ShowsTypeAndPermissionsInTenCharacters)
{
    for (const ModeCase &c : mode_cases) {
        char text[MODE_STRING_SIZE];
        memset(text, 'Z', sizeof text);
        unix_mode_string(c.mode, text);
        EXPECT_STREQ(text, c.expected) << "mode 0x" << std::hex << c.mode;
    }
}

struct VmsCase {
    uint16_t mode;
    const char *first, *second, *third;
};
static const VmsCase vms_cases[] = {
    {0x01FF, "RWED", "RWED", "RWED"},
    {0x0124, "R", "R", "R"},
    {0x0000, "", "", ""},
    // W and D share one bit
    {0x0092, "WD", "WD", "WD"},
    {0x0049, "E", "E", "E"},
    {0x01C0, "RWED", "", ""},
    {0x0038, "", "RWED", ""},
    {0x0007, "", "", "RWED"},
    {0x0105, "R", "", "RE"},
    // the bits above the nine protection bits play no part
    {0xFE00, "", "", ""},
    {0xFFFF, "RWED", "RWED", "RWED"},
};

TEST(VmsProtectionGroups, LettersComeFromThreeBitsPerGroup)
{
    for (const VmsCase &c : vms_cases) {
        char groups[3][VMS_GROUP_SIZE];
        memset(groups, 'Z', sizeof groups);
        vms_protection_groups(c.mode, groups);
        EXPECT_STREQ(groups[0], c.first) << "mode 0x" << std::hex << c.mode;
        EXPECT_STREQ(groups[1], c.second) << "mode 0x" << std::hex << c.mode;
        EXPECT_STREQ(groups[2], c.third) << "mode 0x" << std::hex << c.mode;
    }
}
