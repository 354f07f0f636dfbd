// tests/fuzz/fuzz_matcher.cpp: the filespec matcher alone under libFuzzer.
//
// The input is the pattern, a zero byte, then the name (an input without a
// zero byte is a pattern and an empty name). Both are copied into buffers
// of their own with a terminating zero, so the matcher reading one byte too
// far is caught by the address sanitizer. A second zero byte ends the name.
//
// Besides crashes and undefined behaviour the target checks the one promise
// the walk relies on: match_filespec is true exactly when match_pattern
// finds a match, and match_pattern answers one of its six results.
//
// The regression test compiles this file too (with ARCSIFT_FUZZ_REPLAY).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "match/wildcard.h"

static std::vector<char> terminated_copy(const uint8_t *bytes, size_t length)
{
    std::vector<char> copy(bytes, bytes + length);
    copy.push_back(0);
    return copy;
}

// Returns the result of match_pattern; aborts when the two entry points
// disagree or the result is not one of MatchResult's values.
static MatchResult run_matcher_input(const uint8_t *data, size_t size)
{
    const uint8_t *separator = size > 0 ? (const uint8_t *)memchr(data, 0, size) : nullptr;
    size_t pattern_length = separator != nullptr ? (size_t)(separator - data) : size;
    size_t name_start = separator != nullptr ? pattern_length + 1 : size;
    std::vector<char> pattern = terminated_copy(data, pattern_length);
    std::vector<char> name = terminated_copy(data + name_start, size - name_start);

    MatchResult result = match_pattern(pattern.data(), name.data());
    bool selected = match_filespec(name.data(), pattern.data());
    if (result < MATCH_FOUND || result > MATCH_BAD_SET) {
        fprintf(stderr, "match_pattern returned %d, not a MatchResult\n", (int)result);
        abort();
    }
    if (selected != (result == MATCH_FOUND)) {
        fprintf(stderr, "match_filespec says %s but match_pattern returned %d\n",
                selected ? "selected" : "not selected", (int)result);
        abort();
    }
    return result;
}

#ifndef ARCSIFT_FUZZ_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    run_matcher_input(data, size);
    return 0;
}
#endif
