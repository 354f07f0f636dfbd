// archive/hazards.cpp: the name is read as extraction would read it, with
// both separators, so a hazard hidden behind a backslash is still found.
#include "archive/hazards.h"

#include <initializer_list>

#include "archive/attributes.h"
#include "archive/format_codes.h"

static bool is_separator(uint8_t byte)
{
    return byte == '/' || byte == '\\';
}

static bool is_letter(uint8_t byte)
{
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

// Whether the byte can matter to a hazard of the name: a separator, a dot,
// a control byte. Most bytes of most names cannot; a table decides.
struct NotableBytes {
    bool notable[256];
    constexpr NotableBytes() : notable()
    {
        for (int byte = 0; byte < 0x20; ++byte)
            notable[byte] = true;
        for (char byte : {'/', '\\', '.', '\x7f'})
            notable[(unsigned char)byte] = true;
    }
};
static constexpr NotableBytes notable_bytes;

static bool is_notable(uint8_t byte)
{
    return notable_bytes.notable[byte];
}

static bool is_parent_component(const uint8_t *name, size_t start, size_t end)
{
    return end - start == 2 && name[start] == '.' && name[start + 1] == '.';
}

static unsigned name_hazards(const uint8_t *name, size_t length)
{
    unsigned hazards = 0;
    if ((length > 0 && is_separator(name[0])) ||
        (length > 1 && is_letter(name[0]) && name[1] == ':'))
        hazards |= HAZARD_ABSOLUTE;
    size_t component_start = 0;
    for (size_t i = 0; i < length; ++i) {
        uint8_t byte = name[i];
        if (!is_notable(byte))
            continue;
        if (is_separator(byte)) {
            if (is_parent_component(name, component_start, i))
                hazards |= HAZARD_PARENT;
            component_start = i + 1;
        }
        if (byte == '\\')
            hazards |= HAZARD_BACKSLASH;
        if (byte < 0x20 || byte == 0x7F)
            hazards |= HAZARD_CONTROL;
    }
    if (is_parent_component(name, component_start, length))
        hazards |= HAZARD_PARENT;
    return hazards;
}

static unsigned mode_hazards(const CentralEntryHeader *header)
{
    if (has_dos_attributes_only(host_index(header->made_by[1])) ||
        host_index(header->made_by[1]) == HOST_VMS)
        return 0;
    uint16_t mode = external_mode((uint32_t)header->external_attributes);
    unsigned hazards = 0;
    unsigned type = mode & UNIX_TYPE_MASK;
    if (type == UNIX_SYMBOLIC_LINK)
        hazards |= HAZARD_SYMLINK;
    if (type == UNIX_CHARACTER_DEVICE || type == UNIX_BLOCK_DEVICE || type == UNIX_FIFO ||
        type == UNIX_SOCKET)
        hazards |= HAZARD_DEVICE;
    if (mode & UNIX_SET_UID)
        hazards |= HAZARD_SETUID;
    if (mode & UNIX_SET_GID)
        hazards |= HAZARD_SETGID;
    return hazards;
}

unsigned member_hazards(const uint8_t *name, size_t length, const CentralEntryHeader *header)
{
    unsigned hazards = name_hazards(name, length) | mode_hazards(header);
    if (header->flags & FLAG_ENCRYPTED)
        hazards |= HAZARD_ENCRYPTED;
    return hazards;
}

const char *hazard_word(unsigned hazard)
{
    static const char *const words[HAZARD_COUNT] = {"absolute", "parent",  "backslash",
                                                    "control",  "symlink", "device",
                                                    "setuid",   "setgid",  "encrypted"};
    for (unsigned bit = 0; bit < HAZARD_COUNT; ++bit) {
        if (hazard == 1U << bit)
            return words[bit];
    }
    return "";
}
