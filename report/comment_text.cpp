// report/comment_text.cpp: a comment is read and printed one chunk at a
// time, so a comment of 65,535 bytes needs no buffer of its size.
#include "report/comment_text.h"

#include <cstddef>

#include "archive/display_text.h"
#include "archive/result.h"
#include "platform/platform.h"

uint8_t *print_buffer = nullptr;

// Drops each carriage return and keeps the byte after it unexamined, so
// CR LF becomes LF and CR CR keeps the second. Returns the length kept.
static size_t remove_carriage_returns(uint8_t *text, size_t length)
{
    size_t kept = 0;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == '\r') {
            if (++i == length)
                break;
        }
        text[kept++] = text[i];
    }
    return kept;
}

int print_comment_text(ArchiveInput *in, uint32_t length)
{
    if (length == 0)
        return RESULT_OK;
    uint32_t left = length;
    while (left > 0) {
        uint32_t chunk = left < (uint32_t)PRINT_CHUNK ? left : (uint32_t)PRINT_CHUNK;
        int delivered = read_bytes(in, print_buffer, chunk);
        if (delivered <= 0)
            return RESULT_READ_FAILED;
        left -= (uint32_t)delivered;
        size_t kept = remove_carriage_returns(print_buffer, (size_t)delivered);
        if (out_is_terminal)
            kept = make_comment_displayable(print_buffer, kept);
        print_buffer[kept] = 0;
        out_printf("%s", (const char *)print_buffer);
    }
    out_printf("\n");
    return RESULT_OK;
}
