// Unit tests of the text listings' method names: each number from 9 on that
// they name has its abbreviation of exactly 4 characters and its verbose
// name, and every other number has neither, so it keeps "u%03d" and
// "unknown (%d)".
#include "archive/format_names.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include <gtest/gtest.h>

static const std::map<uint16_t, std::pair<std::string, std::string>> named_methods = {
    {9, {"df64", "deflated (Deflate64)"}},
    {10, {"dcli", "PKWARE DCL imploded"}},
    {12, {"bzp2", "bzip2"}},
    {14, {"lzma", "LZMA"}},
    {16, {"cmps", "IBM z/OS CMPSC"}},
    {18, {"ters", "IBM TERSE"}},
    {19, {"lz77", "IBM LZ77 z Architecture"}},
    {20, {"zstd", "Zstandard (old number)"}},
    {93, {"zstd", "Zstandard"}},
    {94, {"mp3 ", "MP3"}},
    {95, {"xz  ", "XZ"}},
    {96, {"jpeg", "JPEG variant"}},
    {97, {"wavp", "WavPack"}},
    {98, {"ppmd", "PPMd version I, revision 1"}},
    {99, {"aes ", "AES encrypted"}},
};

TEST(MethodNames, EveryNumberFromNineOnIsNamedOrLeftAlone)
{
    for (uint32_t method = 9; method <= 0xFFFF; ++method) {
        const char *abbreviation = method_abbreviation((uint16_t)method);
        const char *name = method_report_name((uint16_t)method);
        auto named = named_methods.find((uint16_t)method);
        if (named == named_methods.end()) {
            EXPECT_EQ(abbreviation, nullptr) << "method " << method;
            EXPECT_EQ(name, nullptr) << "method " << method;
            continue;
        }
        ASSERT_NE(abbreviation, nullptr) << "method " << method;
        ASSERT_NE(name, nullptr) << "method " << method;
        EXPECT_EQ(abbreviation, named->second.first) << "method " << method;
        EXPECT_EQ(strlen(abbreviation), 4u) << "method " << method;
        EXPECT_EQ(name, named->second.second) << "method " << method;
    }
}
