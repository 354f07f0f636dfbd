// tests/fuzz/json_check.cpp: recursive descent over the grammar, one
// function a production. The first fault ends the check; its offset is
// where a reader would first see that the text is not JSON.
#include "tests/fuzz/json_check.h"

#include <cstring>

namespace
{

// Checks that bytes are one JSON value, or lines that each hold one JSON object. The parse
// functions share this cursor: each one that succeeds leaves at just behind what it consumed, and
// each one that fails records the fault and returns false, which its callers pass up without
// backtracking. check_json_text starts a fresh Parser over its range and requires the value to
// fill it; check_json_lines runs that on each line and turns offsets within the line into offsets
// within the whole text.
struct Parser {
    const uint8_t *bytes;
    size_t length;
    size_t at;
    int depth;
    const char *fault;
    size_t fault_at;
};

// Returns false so that a caller can record the fault and give up in one statement. The offset is
// separate from p->at because escapes and UTF-8 sequences are reported at their first byte, not
// where the cursor stands. The text is kept by pointer, so it must outlive the check, as string
// literals do.
bool fail(Parser *p, size_t at, const char *fault)
{
    p->fault = fault;
    p->fault_at = at;
    return false;
}

bool at_end(const Parser *p)
{
    return p->at >= p->length;
}

// The int result keeps the end (-1) apart from a byte 0xFF (255), so callers can test the next
// byte without a bounds check of their own.
int peek(const Parser *p)
{
    return at_end(p) ? -1 : p->bytes[p->at];
}

void skip_whitespace(Parser *p)
{
    while (!at_end(p)) {
        uint8_t b = p->bytes[p->at];
        if (b != ' ' && b != '\t' && b != '\n' && b != '\r')
            return;
        ++p->at;
    }
}

bool is_digit(int b)
{
    return b >= '0' && b <= '9';
}

int hex_value(int b)
{
    if (b >= '0' && b <= '9')
        return b - '0';
    if (b >= 'a' && b <= 'f')
        return b - 'a' + 10;
    if (b >= 'A' && b <= 'F')
        return b - 'A' + 10;
    return -1;
}

// Declared ahead because objects and arrays call it for their contents while it calls them.
bool parse_value(Parser *p);

bool parse_literal(Parser *p, const char *word)
{
    size_t length = strlen(word);
    // The length comes first so memcmp stays inside the text. Only the word itself is matched: in
    // "truex" the x is left for the caller, which refuses it as neither a separator nor the end.
    if (p->length - p->at < length || memcmp(p->bytes + p->at, word, length) != 0)
        return fail(p, p->at, "not a value");
    p->at += length;
    return true;
}

// At least one digit; returns false (fault set) when there is none.
bool parse_digits(Parser *p, const char *fault)
{
    if (!is_digit(peek(p)))
        return fail(p, p->at, fault);
    while (is_digit(peek(p)))
        ++p->at;
    return true;
}

bool parse_number(Parser *p)
{
    if (peek(p) == '-')
        ++p->at;
    // A leading 0 must stand alone before the point or exponent: "0.5" passes, "01" fails at
    // offset 1.
    if (peek(p) == '0') {
        ++p->at;
        if (is_digit(peek(p)))
            return fail(p, p->at, "a digit after a leading zero");
    } else if (!parse_digits(p, "a number without digits")) {
        return false;
    }
    if (peek(p) == '.') {
        ++p->at;
        if (!parse_digits(p, "no digit after the decimal point"))
            return false;
    }
    if (peek(p) == 'e' || peek(p) == 'E') {
        ++p->at;
        if (peek(p) == '+' || peek(p) == '-')
            ++p->at;
        if (!parse_digits(p, "no digit in the exponent"))
            return false;
    }
    return true;
}

// Four hexadecimal digits after "\u"; -1 when they are not there.
long parse_hex4(Parser *p)
{
    if (p->length - p->at < 4)
        return -1;
    long value = 0;
    for (size_t i = 0; i < 4; ++i) {
        int digit = hex_value(p->bytes[p->at + i]);
        if (digit < 0)
            return -1;
        // Builds the value from the highest digit down: "00e9" goes 0, 0, 14, then 14 * 16 + 9 =
        // 233.
        value = value * 16 + digit;
    }
    // The cursor moves only once all four digits are good.
    p->at += 4;
    return value;
}

// p->at is on the 'u' of an escape that starts at start.
bool parse_unicode_escape(Parser *p, size_t start)
{
    ++p->at;
    long unit = parse_hex4(p);
    if (unit < 0)
        return fail(p, start, "\\u without four hexadecimal digits");
    if (unit >= 0xDC00 && unit <= 0xDFFF)
        return fail(p, start, "a low surrogate escape with no high one before it");
    // Outside the surrogate range one escape is a whole character; a high surrogate needs the
    // second escape read below.
    if (unit < 0xD800 || unit > 0xDBFF)
        return true;
    if (p->length - p->at < 2 || p->bytes[p->at] != '\\' || p->bytes[p->at + 1] != 'u')
        return fail(p, start, "a high surrogate escape with no low one after it");
    p->at += 2;
    long low = parse_hex4(p);
    // The -1 of a failed parse_hex4 is below 0xDC00 too, so this one test covers both missing
    // digits and a wrong unit. D83D followed by DE00 passes.
    if (low < 0xDC00 || low > 0xDFFF)
        return fail(p, start, "a high surrogate escape with no low one after it");
    return true;
}

bool parse_escape(Parser *p)
{
    // Remembered so that a fault in the escape is reported at its backslash.
    size_t start = p->at;
    ++p->at; // the backslash
    int b = peek(p);
    if (b == 'u')
        return parse_unicode_escape(p, start);
    if (b < 0 || strchr("\"\\/bfnrt", b) == nullptr)
        return fail(p, start, "an unknown escape");
    ++p->at;
    return true;
}

// The well-formed sequences of UTF-8, by their lead byte: the range of
// the second byte (which rules out overlong forms, surrogates and code
// points past U+10FFFF), then how many more continuation bytes follow.
bool parse_utf8_sequence(Parser *p)
{
    size_t start = p->at;
    uint8_t lead = p->bytes[start];
    uint8_t low = 0x80, high = 0xBF;
    size_t more;
    if (lead >= 0xC2 && lead <= 0xDF) {
        more = 0;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 1;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        more = 2;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return fail(p, start, "a byte that cannot start a UTF-8 sequence");
    }
    // Lead and second byte make 2, and more counts the rest: E2 82 AC has more = 1 and needs 3
    // bytes. Checking here keeps the reads below in range.
    if (p->length - start < 2 + more)
        return fail(p, start, "a UTF-8 sequence cut short");
    uint8_t second = p->bytes[start + 1];
    if (second < low || second > high)
        return fail(p, start, "an ill-formed UTF-8 sequence");
    for (size_t i = 0; i < more; ++i) {
        // A continuation byte has 10 as its top two bits.
        if ((p->bytes[start + 2 + i] & 0xC0) != 0x80)
            return fail(p, start, "an ill-formed UTF-8 sequence");
    }
    p->at = start + 2 + more;
    return true;
}

bool parse_string(Parser *p)
{
    ++p->at; // the opening quote
    for (;;) {
        if (at_end(p))
            return fail(p, p->at, "a string with no closing quote");
        uint8_t b = p->bytes[p->at];
        if (b == '"') {
            ++p->at;
            return true;
        }
        if (b < 0x20)
            return fail(p, p->at, "a control character not escaped");
        if (b == '\\') {
            if (!parse_escape(p))
                return false;
        } else if (b >= 0x80) {
            if (!parse_utf8_sequence(p))
                return false;
        } else {
            ++p->at;
        }
    }
}

// Counts one more level for the bracket at p->at.
bool enter(Parser *p)
{
    // Tested before counting, so at most JSON_CHECK_MAX_DEPTH brackets are open at once, which
    // bounds the recursion on hostile nesting. The caller lowers depth again when its bracket
    // closes; after a fault nobody does, as the check is over.
    if (p->depth == JSON_CHECK_MAX_DEPTH)
        return fail(p, p->at, "nesting too deep");
    ++p->depth;
    ++p->at;
    return true;
}

bool parse_object(Parser *p)
{
    if (!enter(p))
        return false;
    skip_whitespace(p);
    // The empty object is settled before the loop, which demands a member on every pass; so the
    // comma in {"a":1,} leads to a fault at the closing brace.
    if (peek(p) == '}') {
        ++p->at;
        --p->depth;
        return true;
    }
    for (;;) {
        skip_whitespace(p);
        if (peek(p) != '"')
            return fail(p, p->at, "a member without a string name");
        if (!parse_string(p))
            return false;
        skip_whitespace(p);
        if (peek(p) != ':')
            return fail(p, p->at, "a member name without a colon");
        ++p->at;
        if (!parse_value(p))
            return false;
        skip_whitespace(p);
        int b = peek(p);
        if (b != ',' && b != '}')
            return fail(p, p->at, "neither a comma nor } after a member");
        ++p->at;
        if (b == '}')
            break;
    }
    --p->depth;
    return true;
}

bool parse_array(Parser *p)
{
    if (!enter(p))
        return false;
    skip_whitespace(p);
    // Handled apart for the same reason as the empty object: in [1,] the loop calls parse_value on
    // the bracket, which is not a value.
    if (peek(p) == ']') {
        ++p->at;
        --p->depth;
        return true;
    }
    for (;;) {
        if (!parse_value(p))
            return false;
        skip_whitespace(p);
        int b = peek(p);
        if (b != ',' && b != ']')
            return fail(p, p->at, "neither a comma nor ] after an element");
        ++p->at;
        if (b == ']')
            break;
    }
    --p->depth;
    return true;
}

// A value with the whitespace before it.
bool parse_value(Parser *p)
{
    skip_whitespace(p);
    int b = peek(p);
    switch (b) {
    case '{':
        return parse_object(p);
    case '[':
        return parse_array(p);
    case '"':
        return parse_string(p);
    case 't':
        return parse_literal(p, "true");
    case 'f':
        return parse_literal(p, "false");
    case 'n':
        return parse_literal(p, "null");
    default:
        if (b == '-' || is_digit(b))
            return parse_number(p);
        return fail(p, p->at, at_end(p) ? "no value" : "not a value");
    }
}

JsonCheck verdict(const Parser *p, bool good)
{
    if (good)
        return JsonCheck{true, 0, nullptr};
    return JsonCheck{false, p->fault_at, p->fault};
}

} // namespace

// Whitespace may surround the value, but anything else behind it is a fault at its first byte.
// Empty or blank text fails with "no value".
JsonCheck check_json_text(const uint8_t *bytes, size_t length)
{
    Parser p = {bytes, length, 0, 0, nullptr, 0};
    bool good = parse_value(&p);
    if (good) {
        skip_whitespace(&p);
        if (!at_end(&p))
            good = fail(&p, p.at, "bytes after the value");
    }
    return verdict(&p, good);
}

// Empty text counts as valid, having no lines; a blank line does not, since it holds no value.
JsonCheck check_json_lines(const uint8_t *bytes, size_t length)
{
    size_t start = 0;
    while (start < length) {
        // Cutting at every line feed loses nothing valid, because a string cannot hold a raw one;
        // a value spread over two lines is refused.
        const void *feed = memchr(bytes + start, '\n', length - start);
        if (feed == nullptr)
            return JsonCheck{false, length, "the last line has no line feed"};
        size_t end = (size_t)((const uint8_t *)feed - bytes);
        JsonCheck line = check_json_text(bytes + start, end - start);
        // The offset counts from the line's start: a fault at 4 in a line starting at 10 is
        // reported at 14.
        if (!line.valid)
            return JsonCheck{false, start + line.offset, line.fault};
        size_t first = start;
        // Needs no bounds test: the line just passed as a value, so a byte that is not whitespace
        // comes before its line feed.
        while (bytes[first] == ' ' || bytes[first] == '\t' || bytes[first] == '\r')
            ++first;
        if (bytes[first] != '{')
            return JsonCheck{false, first, "a line whose value is not an object"};
        // Steps over the line feed; behind the last one start equals length and the loop ends.
        start = end + 1;
    }
    return JsonCheck{true, 0, nullptr};
}
