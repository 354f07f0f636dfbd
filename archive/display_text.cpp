// archive/display_text.cpp: bytes from 0x80 up stay as they are, so UTF-8
// names remain readable.
#include "archive/display_text.h"

static bool is_control(uint8_t byte)
{
    return byte < 0x20 || byte == 0x7F;
}

const char *displayed_name(const char *name, bool on_terminal, char *scratch)
{
    if (!on_terminal)
        return name;
    char *out = scratch;
    for (const char *p = name; *p != 0; ++p)
        *out++ = is_control((uint8_t)*p) ? '?' : *p;
    *out = 0;
    return scratch;
}

void make_comment_displayable(uint8_t *text, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == 0)
            break; // the zero ends what is shown of the chunk, everywhere
        if (is_control(text[i]) && text[i] != '\n' && text[i] != '\t')
            text[i] = '?';
    }
}
