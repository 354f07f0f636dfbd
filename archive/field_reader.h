// archive/field_reader.h: the variable-length fields behind the records
// (member name, extra field, comments), stepped over or read.
#pragma once
#include <cstddef>
#include <cstdint>

#include "archive/reader.h"

enum FieldMode {
    SkipField = 0,
    ReadName = 2,
    ReadExtra = 3,
};

enum {
    NAME_CAPACITY = 65536, // the longest name the format holds and a terminating zero
};

// The current member's name, whole, and the bytes it holds (a name may
// hold a zero byte).
extern char entry_name[NAME_CAPACITY];
extern size_t entry_name_length;

// The current member's extra field, or nullptr before the first ReadExtra and
// after a refused allocation; extra_block_length is its size.
extern uint8_t *extra_block;
extern size_t extra_block_length;

// Treats the field of length bytes at the reader's position as mode says
// and leaves the reader behind it. Returns RESULT_OK, or
// RESULT_READ_FAILED when a read delivered no byte at all. A length of 0
// reads nothing (ReadName empties the name).
int read_field(ArchiveInput *in, uint32_t length, FieldMode mode);

// Steps over a member's extra field and then its comment, each only when it
// is there. Returns RESULT_OK or RESULT_READ_FAILED.
int skip_extra_and_comment(ArchiveInput *in, uint16_t extra_length, uint16_t comment_length);

// Releases the extra field copy.
void release_extra_block(void);
