// report/comment_text.cpp: a comment is read and printed one chunk at a
// time, so a comment of 65,535 bytes needs no buffer of its size.
#include "report/comment_text.h"

#include <cstddef>
#include <cstring>

#include "archive/display_text.h"
#include "archive/member_text.h"
#include "archive/result.h"
#include "platform/platform.h"

uint8_t *print_buffer = nullptr;
uint8_t field_text[FIELD_TEXT_CAPACITY];
size_t field_text_length = 0;
// A comment's text decoded for a terminal that shows UTF-8.
static uint8_t shown_text[TEXT_CAPACITY];

// Drops each carriage return and keeps the byte after it unexamined, so
// CR LF becomes LF and CR CR keeps the second. Returns the length kept.
static size_t remove_carriage_returns(uint8_t *text, size_t length)
{
    // Most comments have none: one search instead of a copy byte by byte.
    const uint8_t *first = (const uint8_t *)memchr(text, '\r', length);
    if (first == nullptr)
        return length;
    size_t kept = (size_t)(first - text);
    for (size_t i = kept; i < length; ++i) {
        if (text[i] == '\r') {
            if (++i == length)
                break;
        }
        text[kept++] = text[i];
    }
    return kept;
}

// Prints the delivered bytes of text in print_buffer, carriage returns
// dropped and, on a terminal, filtered.
static void print_chunk(size_t delivered)
{
    size_t kept = remove_carriage_returns(print_buffer, delivered);
    if (out_is_terminal)
        kept = make_comment_displayable(print_buffer, kept);
    print_buffer[kept] = 0;
    // Up to a zero byte, as "%s" prints it.
    out_print_text((const char *)print_buffer, strlen((const char *)print_buffer));
}

// Text held whole, printed in the chunks it would be read in; decoded text
// is cut between characters only, since the cut is not the archive's.
static void print_in_chunks(const uint8_t *text, size_t length, bool whole_characters)
{
    while (length > 0) {
        size_t chunk = length < (size_t)PRINT_CHUNK ? length : (size_t)PRINT_CHUNK;
        size_t whole = whole_characters ? whole_characters_within(text, length, PRINT_CHUNK) : 0;
        if (whole > 0)
            chunk = whole;
        memcpy(print_buffer, text, chunk);
        print_chunk(chunk);
        text += chunk;
        length -= chunk;
    }
}

int print_comment_text(ArchiveInput *in, uint32_t length)
{
    if (length == 0)
        return RESULT_OK;
    if (out_shows_utf8)
        return print_field_text(nullptr, 0, read_field_text(in, length));
    uint32_t left = length;
    while (left > 0) {
        uint32_t chunk = left < (uint32_t)PRINT_CHUNK ? left : (uint32_t)PRINT_CHUNK;
        int delivered = read_bytes(in, print_buffer, chunk);
        if (delivered <= 0)
            return RESULT_READ_FAILED;
        left -= (uint32_t)delivered;
        print_chunk((size_t)delivered);
    }
    out_print_text("\n", 1);
    return RESULT_OK;
}

int read_field_text(ArchiveInput *in, uint32_t length)
{
    field_text_length = 0;
    if (length == 0)
        return RESULT_OK;
    int delivered = read_bytes(in, field_text, length);
    if (delivered > 0)
        field_text_length = (size_t)delivered;
    return field_text_length == length ? RESULT_OK : RESULT_READ_FAILED;
}

int print_field_text(const uint8_t *unicode_text, size_t unicode_length, int read_status)
{
    if (!out_shows_utf8) {
        print_in_chunks(field_text, field_text_length, false);
    } else if (unicode_text != nullptr) {
        print_in_chunks(unicode_text, unicode_length, true);
    } else {
        size_t length;
        const uint8_t *text = utf8_text_of(field_text, field_text_length, shown_text, &length);
        print_in_chunks(text, length, true);
    }
    if (read_status != RESULT_OK)
        return read_status;
    out_print_text("\n", 1);
    return RESULT_OK;
}
