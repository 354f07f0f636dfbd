// archive/member_text.cpp: the choice of text and the code page 437
// decoding, into buffers of the longest text a field can make.
#include "archive/member_text.h"

#include <cstring>

#include "archive/code_page_437.h"
#include "archive/display_text.h"
#include "archive/extra_blocks.h"

// Turns a member's raw bytes into displayable text by trying sources in order of trust.
// member_name_text asks find_unicode_text first and falls back to utf8_text_of, which decodes only
// bytes that fail the UTF-8 test. Replaced or decoded names share one static buffer, so a caller
// needing two names must copy the first.
enum { UNICODE_VERSION = 1 };

static uint8_t name_text[TEXT_CAPACITY];

const uint8_t *find_unicode_text(const uint8_t *extra, size_t extra_length, uint16_t id,
                                 const uint8_t *original, size_t original_length,
                                 size_t *text_length)
{
    ExtraWalk walk;
    ExtraBlock block;
    begin_extra_walk(&walk, extra, extra_length);
    while (next_extra_block(&walk, &block)) {
        if (block.malformed)
            return nullptr;
        if (block.id != id)
            continue;
        UnicodeField field;
        decode_unicode_field(block.data, block.data_size, original, original_length, &field);
        // A block whose CRC no longer matches, as after a rename that left it behind, is passed
        // over, and the search goes on.
        if (field.version.present && field.version.value == UNICODE_VERSION && field.crc_matches) {
            *text_length = field.text_size;
            return field.text;
        }
    }
    return nullptr;
}

const uint8_t *utf8_text_of(const uint8_t *bytes, size_t length, uint8_t *scratch,
                            size_t *text_length)
{
    if (is_valid_utf8(bytes, length)) {
        *text_length = length;
        return bytes;
    }
    // Code page 437 reaches no further than U+25A0: 3 bytes a character.
    char *start = (char *)scratch;
    // A lone byte 0x82 is invalid UTF-8, so it becomes é, C3 A9, with length 2.
    char *at = start;
    for (size_t i = 0; i < length; ++i)
        at = put_utf8(at, code_page_437_character(bytes[i]));
    *text_length = (size_t)(at - start);
    return scratch;
}

const char *member_name_text(const CentralEntry *entry)
{
    const uint8_t *extra = entry->extra;
    size_t extra_length = extra_bytes_held(entry);
    const uint8_t *name = (const uint8_t *)entry->name;
    size_t length = 0;
    const uint8_t *text =
        find_unicode_text(extra, extra_length, EXTRA_UNICODE_PATH, name, entry->name_size, &length);
    // Getting name back means name_text was not written, so no copy is needed.
    if (text != nullptr)
        memcpy(name_text, text, length);
    else if (utf8_text_of(name, entry->name_size, name_text, &length) == name)
        return entry->name;
    // The longest decoding, 196605 bytes, leaves exactly the last element for this zero.
    name_text[length] = 0;
    return (const char *)name_text;
}
