// tests/fuzz/json_check.h: a strict JSON validator, written apart from the
// program's JSON writer so that it can judge the -j listing. It accepts
// exactly the JSON texts of RFC 8259 in UTF-8, and refuses what they leave
// to chance: unpaired surrogate escapes, and nesting deeper than a bound
// (so that the recursion stays small).
#pragma once
#include <cstddef>
#include <cstdint>

enum { JSON_CHECK_MAX_DEPTH = 64 };

struct JsonCheck {
    bool valid;
    size_t offset;     // of the byte where the first fault was seen
    const char *fault; // what is wrong there; nullptr when valid
};

// One JSON text: optional whitespace, one value, optional whitespace.
JsonCheck check_json_text(const uint8_t *bytes, size_t length);

// JSON Lines of objects: every line (the bytes up to a line feed) is a JSON
// text whose value is an object, and the last line ends in a line feed too.
// No bytes at all are no lines, which is valid.
JsonCheck check_json_lines(const uint8_t *bytes, size_t length);
