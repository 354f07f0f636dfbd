// Unit tests of the filespec matcher: one table of pattern, name and the
// result the matcher must give, covering anchoring, exact bytes, star runs,
// sets with their escapes and ranges, and the malformed sets that end a
// search. match_filespec must agree with match_pattern on every row.
#include "match/wildcard.h"

#include <gtest/gtest.h>

struct WildcardCase {
    const char *pattern;
    const char *name;
    MatchResult expected;
};

static const WildcardCase wildcard_cases[] = {
    // Anchoring and the empty pattern.
    {"*", "abc", MATCH_FOUND},
    {"*", "", MATCH_FOUND},
    {"", "", MATCH_FOUND},
    {"", "a", MATCH_NAME_LEFT},
    {"abc", "abcd", MATCH_NAME_LEFT},
    {"abcd", "abc", MATCH_NAME_ENDED},
    {"a*", "a", MATCH_FOUND},
    {"a**", "a", MATCH_NAME_ENDED},
    {"a**", "ab", MATCH_FOUND},
    {"**", "", MATCH_NAME_ENDED},

    // '?' takes exactly one byte.
    {"a?", "a", MATCH_NAME_ENDED},
    {"*?", "a", MATCH_FOUND},
    {"*?", "abc", MATCH_FOUND},
    {"*?", "", MATCH_NAME_ENDED},
    {"?*", "a", MATCH_FOUND},
    {"?*", "abc", MATCH_FOUND},
    {"?*", "", MATCH_NAME_ENDED},

    // '/' and '.' are ordinary bytes that '*' runs across.
    {"*.c", "dir/x.c", MATCH_FOUND},
    {"*.c", "src/util/x.c", MATCH_FOUND},
    {"*.c", "x.c.c", MATCH_FOUND},
    {"*/x.c", "a/b/x.c", MATCH_FOUND},
    {"a*b*c", "aXbYc", MATCH_FOUND},
    {"a*b*c", "aXbY", MATCH_NAME_ENDED},

    // Letters must agree in case.
    {"README", "readme", MATCH_CHAR_MISS},
    {"*.[ch]", "X.H", MATCH_NAME_ENDED},
    {"[A-Z]", "a", MATCH_SET_MISS},

    // Sets, negation and reversed ranges.
    {"[abc]", "d", MATCH_SET_MISS},
    {"[!abc]", "d", MATCH_FOUND},
    {"[!abc]", "a", MATCH_SET_MISS},
    {"[^abc]", "d", MATCH_FOUND},
    {"[^abc]", "a", MATCH_SET_MISS},
    {"[c-a]x", "bx", MATCH_FOUND},
    {"[!a-c]", "b", MATCH_SET_MISS},
    {"[!a-c]", "d", MATCH_FOUND},

    // There is no empty set; ']' right after the opening is an error.
    {"[]", "a", MATCH_BAD_SET},
    {"[!]", "a", MATCH_BAD_SET},
    {"[^]", "a", MATCH_BAD_SET},
    {"[]]", "]", MATCH_BAD_SET},
    {"[]]", "a", MATCH_BAD_SET},
    {"[\\]]", "]", MATCH_FOUND},
    {"[\\]]", "\\", MATCH_SET_MISS},

    // A '-' that begins a member is literal; a '-' with no high end is an error.
    {"[-a]", "-", MATCH_FOUND},
    {"[-a]", "a", MATCH_FOUND},
    {"[a-]", "a", MATCH_BAD_SET},
    {"[a-]", "-", MATCH_BAD_SET},
    {"[ab", "a", MATCH_BAD_SET},
    {"[ab", "c", MATCH_BAD_SET},
    {"[ab", "", MATCH_NAME_ENDED},
    {"[a-c-e]", "a", MATCH_FOUND},
    {"[a-c-e]", "b", MATCH_FOUND},
    {"[a-c-e]", "c", MATCH_FOUND},
    {"[a-c-e]", "-", MATCH_FOUND},
    {"[a-c-e]", "e", MATCH_FOUND},
    {"[a-c-e]", "d", MATCH_SET_MISS},

    // An escaped first byte still starts a range: '-' up to '0'.
    {"[\\--0]", "-", MATCH_FOUND},
    {"[\\--0]", ".", MATCH_FOUND},
    {"[\\--0]", "/", MATCH_FOUND},
    {"[\\--0]", "0", MATCH_FOUND},
    {"[\\--0]", ",", MATCH_SET_MISS},
    {"[\\--0]", "1", MATCH_SET_MISS},

    // The rest of a set that already accepted the byte is only skipped to
    // its ']'; a broken range there is seen only by a byte that reaches it.
    {"[ab-]", "a", MATCH_FOUND},
    {"[ab-]", "b", MATCH_BAD_SET},
    {"[aX-]", "a", MATCH_FOUND},
    {"*[ab-]", "a", MATCH_FOUND},
    {"*[ab-]", "ca", MATCH_BAD_SET},

    // An unfinished set at the end of the pattern.
    {"a[", "a", MATCH_NAME_ENDED},
    {"a[", "ab", MATCH_BAD_SET},
    {"a[]", "a", MATCH_NAME_ENDED},
    {"[", "", MATCH_NAME_ENDED},

    // Outside a set a backslash is an ordinary byte; '*', '?' and '[' are
    // matched literally only through a set.
    {"a\\b", "a\\b", MATCH_FOUND},
    {"a\\b", "ab", MATCH_CHAR_MISS},
    {"\\*", "\\", MATCH_FOUND},
    {"\\*", "\\abc", MATCH_FOUND},
    {"\\*", "*", MATCH_CHAR_MISS},
    {"[*]", "*", MATCH_FOUND},
    {"[*]", "a", MATCH_SET_MISS},
    {"[?]", "?", MATCH_FOUND},
    {"[?]", "a", MATCH_SET_MISS},
    {"[[]", "[", MATCH_FOUND},
    {"[*?[]", "?", MATCH_FOUND},
    {"!a", "!a", MATCH_FOUND},
    {"^", "^", MATCH_FOUND},
    {"a]-", "a]-", MATCH_FOUND},

    // Star runs mixed with '?': each '?' in the run takes one byte.
    {"*?*?", "a", MATCH_NAME_ENDED},
    {"*?*?", "ab", MATCH_FOUND},
    {"??*", "a", MATCH_NAME_ENDED},
    {"*?*", "", MATCH_NAME_ENDED},
    {"*?*", "x", MATCH_FOUND},
    {"*?x", "x", MATCH_NAME_ENDED},
    {"*?x", "ax", MATCH_FOUND},
    {"*?x", "abx", MATCH_FOUND},
    {"*?x", "xx", MATCH_FOUND},

    // Trials after a star: a partial match goes on to the next start.
    {"*a", "aaa", MATCH_FOUND},
    {"*ab", "aab", MATCH_FOUND},
    {"*a*b", "xaybzb", MATCH_FOUND},
    {"*a[", "bab", MATCH_BAD_SET},
    {"*a[", "ba", MATCH_NAME_ENDED},

    // A set after a star is tried at every position.
    {"*[0-9]", "file7", MATCH_FOUND},
    {"*[0-9]", "file", MATCH_NAME_ENDED},
    {"*[0-9]", "7x", MATCH_NAME_ENDED},
    {"*[", "ab", MATCH_BAD_SET},
    {"*[", "", MATCH_NAME_ENDED},
    {"*[]", "x", MATCH_BAD_SET},
    {"x*[a-]", "x", MATCH_NAME_ENDED},
    {"[a-c]x", "by", MATCH_CHAR_MISS},
    {"[a-c]x", "b", MATCH_NAME_ENDED},
    {"[a-c]x", "bxy", MATCH_NAME_LEFT},

    // Bytes from 128 up compare unsigned, above all of ASCII.
    {"[\x80-\xff]", "\xc3", MATCH_FOUND},
    {"[\x80-\xff]", "\x80", MATCH_FOUND},
    {"[\x80-\xff]", "\xff", MATCH_FOUND},
    {"[\x80-\xff]", "\x7f", MATCH_SET_MISS},
    {"[\x80-\xff]", "z", MATCH_SET_MISS},
    {"[\xff-\x80]", "\x80", MATCH_FOUND},
    {"[a-\xff]", "\x90", MATCH_FOUND},
    {"[a-\xff]", "A", MATCH_SET_MISS},
    {"[\x01-\x7f]", "\x80", MATCH_SET_MISS},
    {"[!\x80-\xff]", "\xe9", MATCH_SET_MISS},
    {"[!\x80-\xff]", "e", MATCH_FOUND},
    {"[!a-z]", "\xe0", MATCH_FOUND},
    {"?", "\xff", MATCH_FOUND},
    {"caf\xe9", "caf\xe9", MATCH_FOUND},
    {"caf\xe9", "cafe", MATCH_CHAR_MISS},
    {"*\xe9", "caf\xe9", MATCH_FOUND},

    // '!' and '^' other than first in a set are ordinary members.
    {"[a!]", "!", MATCH_FOUND},
    {"[a^]", "^", MATCH_FOUND},
    {"[a^]", "b", MATCH_SET_MISS},
    {"[!!]", "!", MATCH_SET_MISS},
    {"[!!]", "a", MATCH_FOUND},
    {"[^^]", "^", MATCH_SET_MISS},
    {"[!^]", "^", MATCH_SET_MISS},
    {"[!^]", "!", MATCH_FOUND},
    {"[\\!]", "!", MATCH_FOUND},
    {"[\\!]", "a", MATCH_SET_MISS},
    {"[\\^a]", "^", MATCH_FOUND},

    // Escaped range ends, and escapes that run into the end of the pattern.
    {"[a-\\]]", "]", MATCH_FOUND},
    {"[a-\\]]", "_", MATCH_FOUND},
    {"[a-\\]]", "b", MATCH_SET_MISS},
    {"[\\!-\\#]", "\"", MATCH_FOUND},
    {"[\\!-\\#]", "$", MATCH_SET_MISS},
    {"[\\--\\-]", "-", MATCH_FOUND},
    {"[\\\\]", "\\", MATCH_FOUND},
    {"[a\\]]", "]", MATCH_FOUND},
    {"[a-\\", "b", MATCH_BAD_SET},
    {"[\\", "a", MATCH_BAD_SET},
    {"[a\\", "a", MATCH_BAD_SET},
    {"[a\\]", "a", MATCH_BAD_SET},
};

static const char *result_name(MatchResult result)
{
    switch (result) {
    case MATCH_FOUND:
        return "MATCH_FOUND";
    case MATCH_NAME_LEFT:
        return "MATCH_NAME_LEFT";
    case MATCH_NAME_ENDED:
        return "MATCH_NAME_ENDED";
    case MATCH_SET_MISS:
        return "MATCH_SET_MISS";
    case MATCH_CHAR_MISS:
        return "MATCH_CHAR_MISS";
    case MATCH_BAD_SET:
        return "MATCH_BAD_SET";
    }
    return "(not a MatchResult)";
}

TEST(Wildcard, EveryRowGivesItsResult)
{
    for (const WildcardCase &c : wildcard_cases) {
        MatchResult result = match_pattern(c.pattern, c.name);
        EXPECT_STREQ(result_name(result), result_name(c.expected))
            << "pattern '" << c.pattern << "' against name '" << c.name << "'";
        EXPECT_EQ(match_filespec(c.name, c.pattern), c.expected == MATCH_FOUND)
            << "match_filespec of name '" << c.name << "', pattern '" << c.pattern << "'";
    }
}
