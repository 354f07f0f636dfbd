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

char *put_name(char *at, const char *name, size_t rest)
{
    size_t length = strlen(name);
    if (length <= NAME_IN_PLACE_LIMIT)
        return put_bytes(at, name, length);
    out_commit(at);
    out_write(name, length);
    return out_reserve(rest);
}

const char *name_for_output(const char *name)
{
    return displayed_name(name, out_is_terminal, shown);
}

const char *entry_name_for_output(const CentralEntry *entry)
{
    return name_for_output(out_shows_utf8 ? entry->text : entry->name);
}
