// archive/member_text.h: a name or comment as its writer meant it, for a
// terminal that shows UTF-8 and for filespecs typed on one: the text of a
// Unicode block written for exactly these bytes, else the bytes when they
// are UTF-8 (whatever flag bit 11 says: some writers set none), else the
// bytes read as code page 437, the format's default.
#pragma once
#include <cstddef>
#include <cstdint>

#include "archive/entry.h"

enum {
    LONGEST_FIELD = 65535, // a 16-bit length
    // Every byte of a field as code page 437 takes at most 3 bytes of
    // UTF-8, and a terminating zero follows.
    TEXT_CAPACITY = 3 * LONGEST_FIELD + 1,
};

// The text of the first Unicode block of kind id (EXTRA_UNICODE_PATH or
// EXTRA_UNICODE_COMMENT) in extra (extra_length bytes) that is version 1
// and holds the CRC-32 of original (original_length bytes), and its length
// in *text_length; nullptr when there is none. A malformed block ends the
// search. Reads nothing beyond the field.
const uint8_t *find_unicode_text(const uint8_t *extra, size_t extra_length, uint16_t id,
                                 const uint8_t *original, size_t original_length,
                                 size_t *text_length);

// bytes itself when they are valid UTF-8, else their code page 437
// decoding written to scratch (3 * length bytes). *text_length is set.
const uint8_t *utf8_text_of(const uint8_t *bytes, size_t length, uint8_t *scratch,
                            size_t *text_length);

// The member's name as text, terminated, from its name and the extra field
// the walk loaded: entry->name itself when it is UTF-8 and no Unicode path
// block replaces it, else a copy kept by this file until the next call.
const char *member_name_text(const CentralEntry *entry);
