// report/comment_text.h: archive and member comments printed as text, of
// any length, through one fixed buffer.
#pragma once
#include <cstdint>

#include "archive/reader.h"

enum { PRINT_CHUNK = BLOCK_SIZE }; // text is printed in chunks of this many bytes

// PRINT_CHUNK + 1 bytes, allocated at start-up.
extern uint8_t *print_buffer;

// Prints the length bytes at the reader's position to standard output
// without carriage returns (on a terminal, filtered as
// make_comment_displayable says), then a line break, and leaves the reader
// behind them. Returns RESULT_OK, or RESULT_READ_FAILED when a read
// delivered no byte at all (what was read is printed, the line break is
// not). A length of 0 reads and prints nothing.
int print_comment_text(ArchiveInput *in, uint32_t length);
