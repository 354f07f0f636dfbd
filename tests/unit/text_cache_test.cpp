// The text cache of the JSON records: a key's text is built once and then
// copied, and keys that share a slot rebuild theirs, so whatever the order
// of the keys, each gets its own text.
#include "report/json/text_cache.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>

namespace
{

enum { ROOM = 32 };
TextCache<4, ROOM> cache; // few slots: the keys below must meet in them
int builds = 0;

std::string text_of(uint64_t key)
{
    char out[ROOM];
    char *end = put_cached_text(out, &cache, key, [key](char *start) {
        ++builds;
        std::string text = "key " + std::to_string(key);
        return std::copy(text.begin(), text.end(), start);
    });
    return std::string(out, end);
}

TEST(TextCache, EachKeyGetsItsOwnTextBuiltOnceWhileItKeepsItsSlot)
{
    builds = 0;
    EXPECT_EQ(text_of(7), "key 7");
    EXPECT_EQ(text_of(7), "key 7");
    EXPECT_EQ(builds, 1);
    // Twelve keys in four slots: some meet, and every text stays its own.
    for (int round = 0; round < 3; ++round) {
        for (uint64_t key = 0; key < 12; ++key)
            EXPECT_EQ(text_of(key << 20), "key " + std::to_string(key << 20)) << round;
    }
    EXPECT_GT(builds, 4);
    EXPECT_LE(builds, 1 + 3 * 12);
    // An empty text is a text too.
    char out[ROOM];
    char *end = put_cached_text(out, &cache, 99, [](char *start) { return start; });
    EXPECT_EQ(end, out);
}

} // namespace
