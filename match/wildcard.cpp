// match/wildcard.cpp: '*', '?' and bracket sets. Bytes are compared as
// unsigned values, so bytes from 128 up sort above all of ASCII in ranges.
#include "match/wildcard.h"

#include <cstdint>

static uint8_t byte_at(const char *p)
{
    return (uint8_t)*p;
}

// Skips from inside a set to just past its closing ']'. Returns nullptr
// when the pattern ends first.
static const char *skip_rest_of_set(const char *p)
{
    while (*p != ']') {
        if (*p == 0)
            return nullptr;
        if (*p == '\\') {
            ++p;
            if (*p == 0)
                return nullptr;
        }
        ++p;
    }
    return p + 1;
}

// Matches the name byte c against the set whose '[' *pattern points at,
// and on a match moves *pattern past the closing ']'.
static MatchResult match_set(const char **pattern, uint8_t c)
{
    const char *p = *pattern + 1;
    bool negated = *p == '!' || *p == '^';
    if (negated)
        ++p;
    if (*p == ']')
        return MATCH_BAD_SET;
    bool accepted = false;
    while (*p != ']') {
        if (*p == '\\')
            ++p;
        if (*p == 0)
            return MATCH_BAD_SET;
        uint8_t low = byte_at(p++);
        uint8_t high = low;
        if (*p == '-') {
            ++p;
            if (*p == 0 || *p == ']')
                return MATCH_BAD_SET;
            if (*p == '\\') {
                ++p;
                if (*p == 0)
                    return MATCH_BAD_SET;
            }
            high = byte_at(p++);
        }
        if (low > high) {
            uint8_t swap = low;
            low = high;
            high = swap;
        }
        if (c >= low && c <= high) {
            accepted = true;
            break;
        }
    }
    if (accepted == negated)
        return MATCH_SET_MISS;
    if (*p == ']') {
        *pattern = p + 1;
        return MATCH_FOUND;
    }
    const char *after = skip_rest_of_set(p);
    if (after == nullptr)
        return MATCH_BAD_SET;
    *pattern = after;
    return MATCH_FOUND;
}

MatchResult match_pattern(const char *pattern, const char *name)
{
    if (*pattern == 0)
        return *name == 0 ? MATCH_FOUND : MATCH_NAME_LEFT;
    for (;;) {
        if (*name == 0)
            return pattern[0] == '*' && pattern[1] == 0 ? MATCH_FOUND : MATCH_NAME_ENDED;
        if (*pattern == '*')
            return match_star(pattern, name);
        if (*pattern == '?') {
            ++pattern;
        } else if (*pattern == '[') {
            MatchResult set = match_set(&pattern, byte_at(name));
            if (set != MATCH_FOUND)
                return set;
        } else {
            if (*pattern != *name)
                return MATCH_CHAR_MISS;
            ++pattern;
        }
        ++name;
        if (*pattern == 0)
            return *name == 0 ? MATCH_FOUND : MATCH_NAME_LEFT;
    }
}

MatchResult match_star(const char *pattern, const char *name)
{
    for (; *pattern == '*' || *pattern == '?'; ++pattern) {
        if (*pattern == '?') {
            if (*name == 0)
                return MATCH_NAME_ENDED;
            ++name;
        }
    }
    if (*pattern == 0)
        return MATCH_FOUND;
    // A trial starts only where the literal after the stars can match, or
    // everywhere when a set follows; the name's terminating zero is the
    // last position tried.
    for (;; ++name) {
        MatchResult result = MATCH_CHAR_MISS;
        if (*name == *pattern || *pattern == '[')
            result = match_pattern(pattern, name);
        if (*name == 0)
            result = MATCH_NAME_ENDED;
        if (result == MATCH_FOUND || result == MATCH_NAME_ENDED || result == MATCH_BAD_SET)
            return result;
    }
}

bool match_filespec(const char *name, const char *pattern)
{
    return match_pattern(pattern, name) == MATCH_FOUND;
}
