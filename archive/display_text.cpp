// archive/display_text.cpp: the text is read as UTF-8 where it is valid and
// as single bytes elsewhere, and each character is kept or shown as '?'.
#include "archive/display_text.h"

#include <cstring>

size_t decode_utf8(const uint8_t *text, size_t available, uint32_t *character)
{
    uint8_t lead = text[0];
    if (lead < 0x80) {
        *character = lead;
        return 1;
    }
    size_t length = 0;
    uint8_t second_low = 0x80, second_high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        second_low = lead == 0xE0 ? 0xA0 : 0x80;
        second_high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        second_low = lead == 0xF0 ? 0x90 : 0x80;
        second_high = lead == 0xF4 ? 0x8F : 0xBF;
    }
    if (length == 0 || available < length || text[1] < second_low || text[1] > second_high)
        return 0;
    uint32_t decoded = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if (i > 1 && (text[i] < 0x80 || text[i] > 0xBF))
            return 0;
        decoded = decoded << 6 | (text[i] & 0x3F);
    }
    *character = decoded;
    return length;
}

// How many bytes from the start, in whole words of 8, are ASCII: most texts
// are throughout, and a word is looked at in a few instructions.
static size_t ascii_words_length(const uint8_t *bytes, size_t length)
{
    const uint64_t high_bits = 0x8080808080808080U;
    size_t at = 0;
    for (; length - at >= 8; at += 8) {
        uint64_t word;
        memcpy(&word, bytes + at, sizeof word);
        if ((word & high_bits) != 0)
            break;
    }
    return at;
}

bool is_valid_utf8(const uint8_t *bytes, size_t length)
{
    for (size_t at = ascii_words_length(bytes, length); at < length;) {
        // Most names are ASCII throughout: no decoding for them.
        if (bytes[at] < 0x80) {
            ++at;
            continue;
        }
        uint32_t c;
        size_t step = decode_utf8(bytes + at, length - at, &c);
        if (step == 0)
            return false;
        at += step;
    }
    return true;
}

char *put_utf8(char *at, uint32_t c)
{
    if (c < 0x80) {
        *at++ = (char)c;
    } else if (c < 0x800) {
        *at++ = (char)(0xC0 | c >> 6);
        *at++ = (char)(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *at++ = (char)(0xE0 | c >> 12);
        *at++ = (char)(0x80 | ((c >> 6) & 0x3F));
        *at++ = (char)(0x80 | (c & 0x3F));
    } else {
        *at++ = (char)(0xF0 | c >> 18);
        *at++ = (char)(0x80 | ((c >> 12) & 0x3F));
        *at++ = (char)(0x80 | ((c >> 6) & 0x3F));
        *at++ = (char)(0x80 | (c & 0x3F));
    }
    return at;
}

// The character at text and its length: a valid UTF-8 sequence, or else
// the first byte alone, read as ISO 8859-1.
static size_t next_character(const uint8_t *text, size_t available, uint32_t *character)
{
    size_t length = decode_utf8(text, available, character);
    if (length != 0)
        return length;
    *character = text[0];
    return 1;
}

bool is_bidi_control(uint32_t character)
{
    return character == 0x061C || character == 0x200E || character == 0x200F ||
           (character >= 0x202A && character <= 0x202E) ||
           (character >= 0x2066 && character <= 0x2069);
}

static bool is_hidden(uint32_t character, bool keep_layout)
{
    if (keep_layout && (character == '\n' || character == '\t'))
        return false;
    return character < 0x20 || (character >= 0x7F && character <= 0x9F) ||
           is_bidi_control(character);
}

// Writes the shown form of text[0, length) to out, which may be text
// itself: out never gets ahead of what has been read. Returns its length.
static size_t filter(const uint8_t *text, size_t length, uint8_t *out, bool keep_layout)
{
    size_t written = 0;
    size_t at = 0;
    while (at < length) {
        uint32_t character;
        size_t size = next_character(text + at, length - at, &character);
        if (is_hidden(character, keep_layout)) {
            out[written++] = '?';
        } else {
            for (size_t i = 0; i < size; ++i)
                out[written++] = text[at + i];
        }
        at += size;
    }
    return written;
}

size_t whole_characters_within(const uint8_t *text, size_t length, size_t limit)
{
    size_t at = 0;
    while (at < length) {
        uint32_t character;
        size_t size = next_character(text + at, length - at, &character);
        if (at + size > limit)
            break;
        at += size;
    }
    return at;
}

const char *displayed_name(const char *name, bool on_terminal, char *scratch)
{
    if (!on_terminal)
        return name;
    size_t shown = filter((const uint8_t *)name, strlen(name), (uint8_t *)scratch, false);
    scratch[shown] = 0;
    return scratch;
}

size_t make_comment_displayable(uint8_t *text, size_t length)
{
    size_t shown = 0;
    while (shown < length && text[shown] != 0)
        ++shown;
    return filter(text, shown, text, true);
}
