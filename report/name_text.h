// report/name_text.h: member names run to 65,535 bytes, far more than the
// room a line is built in; a short name is built in place with its line,
// a long one is written on its own between the line's two parts.
#pragma once
#include <cstddef>
#include <cstring>

#include "archive/entry.h"
#include "platform/output.h"

enum { NAME_IN_PLACE_LIMIT = 1024 }; // names up to this long are built in place

// Appends name at `at`, within a reservation that has room for
// NAME_IN_PLACE_LIMIT bytes here. A longer name commits what was built,
// writes the name, and opens a new reservation of rest bytes for what
// follows. Returns where the line goes on.
char *put_long_name(char *at, const char *name, size_t length, size_t rest);
inline char *put_name(char *at, const char *name, size_t rest)
{
    // Inline: a listing puts a name, nearly always a short one, on every line.
    size_t length = strlen(name);
    if (length <= NAME_IN_PLACE_LIMIT) {
        memcpy(at, name, length);
        return at + length;
    }
    return put_long_name(at, name, length, rest);
}

// The name as it may be shown on standard output (see displayed_name),
// kept in a buffer of this file's.
const char *name_for_output(const char *name);

// The member's name as shown on standard output: its text on a terminal
// that shows UTF-8 (see archive/member_text.h), else its bytes, filtered
// on a terminal.
inline const char *entry_name_for_output(const CentralEntry *entry)
{
    const char *name = out_shows_utf8 ? entry->text : entry->name;
    // Files and pipes get every byte: no call to filter the name.
    return out_is_terminal ? name_for_output(name) : name;
}
