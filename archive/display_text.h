// archive/display_text.h: member names and comments come from whoever made
// the archive, and a name holding escape sequences can retitle or
// reprogram the reader's terminal. On a terminal, and only there, control
// bytes are shown as '?', the way ls does; files and pipes get every byte.
#pragma once
#include <cstddef>
#include <cstdint>

// The name as it may be shown on a stream that is (or is not) a terminal:
// name itself, or a copy in scratch (at least strlen(name) + 1 bytes) with
// every byte below 0x20 and the byte 0x7F replaced by '?'.
const char *displayed_name(const char *name, bool on_terminal, char *scratch);

// Replaces, in place, the control bytes of a comment other than line feed
// and tab (and 0x7F) by '?', up to the first zero byte.
void make_comment_displayable(uint8_t *text, size_t length);
