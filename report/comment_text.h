// report/comment_text.h: archive and member comments printed as text, of
// any length, through one fixed buffer.
#pragma once
#include <cstddef>
#include <cstdint>

#include "archive/reader.h"

enum {
    PRINT_CHUNK = BLOCK_SIZE,   // text is printed in chunks of this many bytes
    FIELD_TEXT_CAPACITY = 65535 // the longest comment the format holds
};

// PRINT_CHUNK + 1 bytes, allocated at start-up.
extern uint8_t *print_buffer;

// Prints the length bytes at the reader's position to standard output
// without carriage returns (on a terminal, filtered as
// make_comment_displayable says; on one that shows UTF-8, as
// print_field_text does), then a line break, and leaves the reader behind
// them. Returns RESULT_OK, or RESULT_READ_FAILED when a read delivered no
// byte at all (what was read is printed, the line break is not). A length
// of 0 reads and prints nothing.
int print_comment_text(ArchiveInput *in, uint32_t length);

// A comment read whole (see read_field_text): its bytes as stored, as many
// as were there.
extern uint8_t field_text[FIELD_TEXT_CAPACITY];
extern size_t field_text_length;

// Reads the text field of length bytes whole into field_text and leaves the
// reader behind it. Returns RESULT_OK, or RESULT_READ_FAILED when fewer
// bytes were there (field_text then holds those).
int read_field_text(ArchiveInput *in, uint32_t length);

// Prints field_text as print_comment_text prints a comment; on a terminal
// that shows UTF-8 as text (see archive/member_text.h): unicode_text
// (unicode_length bytes) when a Unicode block written for it is given,
// else its bytes as UTF-8 or code page 437. The line break is left out
// when read_status, returned then, is not RESULT_OK (the field was cut
// short).
int print_field_text(const uint8_t *unicode_text, size_t unicode_length, int read_status);
