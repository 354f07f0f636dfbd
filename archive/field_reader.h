// archive/field_reader.h: the variable-length fields behind the records
// (member name, extra field, comments), stepped over or read.
#pragma once
#include <cstddef>
#include <cstdint>

#include "archive/reader.h"

enum FieldMode {
    SkipField = 0,
    ReadName = 2,
};

enum {
    NAME_CAPACITY = 65536,  // the longest name the format holds and a terminating zero
    EXTRA_CAPACITY = 65535, // the longest extra field a 16-bit length declares
};

// The current member's name, whole, and the bytes it holds (a name may
// hold a zero byte).
extern char entry_name[NAME_CAPACITY];
extern size_t entry_name_length;

// The longest extra field that is loaded (EXTRA_CAPACITY unless a test
// lowers it to reach the refusal); reset_run_state restores it.
extern size_t extra_field_limit;

// Treats the field of length bytes at the reader's position as mode says
// and leaves the reader behind it. Returns RESULT_OK, or
// RESULT_READ_FAILED when a read delivered no byte at all. A length of 0
// reads nothing (ReadName empties the name).
int read_field(ArchiveInput *in, uint32_t length, FieldMode mode);

// Reads the extra field of length bytes (at most extra_field_limit) at the
// reader's position into the one buffer of extra fields, which it returns
// (valid until the next call), and sets *held to the bytes the file held
// of it: fewer than length when the file ends inside the field (zeros fill
// the rest), 0 when it ends before (nothing is read; the reader has not
// moved). The reader stands behind the bytes held.
const uint8_t *read_extra_field(ArchiveInput *in, uint16_t length, size_t *held);

// Warns that the extra field of length bytes is too long to load and steps
// over it. Returns RESULT_OK or RESULT_READ_FAILED.
int refuse_extra_field(ArchiveInput *in, uint16_t length);

// Places the reader length bytes further on (0: where it stands) as
// seek_archive does. Returns RESULT_OK, or RESULT_READ_FAILED when the
// step cannot be taken (a block the file does not reach).
int step_over_bytes(ArchiveInput *in, uint32_t length);
