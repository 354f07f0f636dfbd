// report/name_text.cpp: one buffer of the longest name's size for the
// terminal's copy, so no printer holds one on its stack.
#include "report/name_text.h"

#include <cstring>

#include "archive/display_text.h"
#include "archive/member_text.h"
#include "platform/platform.h"
#include "report/text_builder.h"

// The longest text a name makes; the filter never lengthens it.
static char shown[TEXT_CAPACITY];

char *put_long_name(char *at, const char *name, size_t length, size_t rest)
{
    out_commit(at);
    out_write(name, length);
    return out_reserve(rest);
}

const char *name_for_output(const char *name)
{
    return displayed_name(name, out_is_terminal, shown);
}
