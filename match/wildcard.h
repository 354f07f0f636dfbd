// match/wildcard.h: whether a filespec selects a member. Matching is
// anchored at both ends and exact byte by byte; '/' and '.' are ordinary.
#pragma once

enum MatchResult {
    MATCH_FOUND = 1,      // the pattern matches the whole name
    MATCH_NAME_LEFT = 2,  // the pattern ended while name bytes remain
    MATCH_NAME_ENDED = 3, // the name ended while pattern remains; ends a star scan
    MATCH_SET_MISS = 4,   // a set did not accept the name byte
    MATCH_CHAR_MISS = 5,  // an ordinary pattern byte differs from the name byte
    MATCH_BAD_SET = 6,    // a malformed set was met; ends a star scan
};

// True exactly when match_pattern(pattern, name) is MATCH_FOUND. Note the
// order: the name comes first.
bool match_filespec(const char *name, const char *pattern);

// Matches the whole of pattern against the whole of name.
MatchResult match_pattern(const char *pattern, const char *name);

// Matches pattern, standing at a '*', against name.
MatchResult match_star(const char *pattern, const char *name);
