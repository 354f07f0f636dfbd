// archive/hazards.cpp: the name is read as extraction would read it, with
// both separators, so a hazard hidden behind a backslash is still found.
#include "archive/hazards.h"

#include "archive/attributes.h"
#include "archive/byte_kinds.h"
#include "archive/display_text.h"
#include "archive/format_codes.h"

static bool is_separator(uint8_t byte)
{
    return byte == '/' || byte == '\\';
}

static bool is_letter(uint8_t byte)
{
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

static bool is_parent_component(const uint8_t *name, size_t start, size_t end)
{
    return end - start == 2 && name[start] == '.' && name[start + 1] == '.';
}

// Whether a component of the name is "..", between separators of either kind.
static bool has_parent_component(const uint8_t *name, size_t length)
{
    size_t component_start = 0;
    for (size_t i = 0; i < length; ++i) {
        if (!is_separator(name[i]))
            continue;
        if (is_parent_component(name, component_start, i))
            return true;
        component_start = i + 1;
    }
    return is_parent_component(name, component_start, length);
}

// The kinds of byte a name holds, in one pass without branches over every
// byte: a backslash, a control byte, two dots in a row (without which no
// component is ".."), a byte beyond ASCII (without which no character is a
// C1 or bidirectional control), a quote (which with the others but the dots
// keeps a name from being plain ASCII).
enum { HAS_BACKSLASH = 1, HAS_CONTROL = 2, HAS_DOT_PAIR = 4, HAS_NON_ASCII = 8, HAS_QUOTE = 16 };
// The kind where the lanes of a comparison hold, 0 elsewhere.
static ByteVector kind_where(ByteVector holds, uint8_t kind)
{
    return holds & kind;
}

// The same kinds, a block of 16 bytes at a time.
static ByteVector block_byte_kinds(ByteVector bytes, ByteVector neighbours)
{
    ByteVector dot_pair = (ByteVector)(bytes == '.') & (ByteVector)(neighbours == '.');
    return kind_where((ByteVector)(bytes == '\\'), HAS_BACKSLASH) |
           kind_where((ByteVector)((bytes < 0x20) | (bytes == 0x7F)), HAS_CONTROL) |
           kind_where((ByteVector)(bytes >= 0x80), HAS_NON_ASCII) |
           kind_where((ByteVector)(bytes == '"'), HAS_QUOTE) | kind_where(dot_pair, HAS_DOT_PAIR);
}

// Most names hold none of the kinds but the dots: a first pass looks for
// any byte of the other kinds at once, the second, should it find one,
// tells them apart.
enum { HAS_UNUSUAL = HAS_BACKSLASH };
static ByteVector block_usual_kinds(ByteVector bytes, ByteVector neighbours)
{
    ByteVector unusual =
        outside_printable_ascii(bytes) | (ByteVector)((bytes == '\\') | (bytes == '"'));
    ByteVector dot_pair = (ByteVector)(bytes == '.') & (ByteVector)(neighbours == '.');
    return kind_where(unusual, HAS_UNUSUAL) | kind_where(dot_pair, HAS_DOT_PAIR);
}

static unsigned name_byte_kinds(const uint8_t *name, size_t length)
{
    unsigned kinds = or_of_vector_kinds(name, length, block_usual_kinds);
    if (kinds & HAS_UNUSUAL)
        kinds = or_of_vector_kinds(name, length, block_byte_kinds);
    return kinds;
}

// The controls only UTF-8 can spell: a C1 control or a bidirectional
// control, which can make a name display as another ("invoice\u202etxt.exe"
// reads "invoiceexe.txt"). None when the name is not valid UTF-8: its bytes
// 0x80-0x9F are then code page 437 letters.
static unsigned utf8_control_hazards(const uint8_t *name, size_t length)
{
    unsigned hazards = 0;
    for (size_t at = 0; at < length;) {
        uint32_t character = 0;
        size_t size = decode_utf8(name + at, length - at, &character);
        if (size == 0)
            return 0;
        if (character >= 0x80 && character <= 0x9F)
            hazards |= HAZARD_CONTROL;
        if (is_bidi_control(character))
            hazards |= HAZARD_BIDI;
        at += size;
    }
    return hazards;
}

static unsigned name_hazards(const uint8_t *name, size_t length, unsigned kinds)
{
    unsigned hazards = 0;
    if ((length > 0 && is_separator(name[0])) ||
        (length > 1 && is_letter(name[0]) && name[1] == ':'))
        hazards |= HAZARD_ABSOLUTE;
    if (kinds & HAS_BACKSLASH)
        hazards |= HAZARD_BACKSLASH;
    if (kinds & HAS_CONTROL)
        hazards |= HAZARD_CONTROL;
    if ((kinds & HAS_DOT_PAIR) && has_parent_component(name, length))
        hazards |= HAZARD_PARENT;
    if (kinds & HAS_NON_ASCII)
        hazards |= utf8_control_hazards(name, length);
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

MemberScan scan_member(const uint8_t *name, size_t length, const CentralEntryHeader *header)
{
    unsigned kinds = name_byte_kinds(name, length);
    unsigned hazards = name_hazards(name, length, kinds) | mode_hazards(header);
    if (header->flags & FLAG_ENCRYPTED)
        hazards |= HAZARD_ENCRYPTED;
    return MemberScan{hazards,
                      (kinds & (HAS_BACKSLASH | HAS_CONTROL | HAS_NON_ASCII | HAS_QUOTE)) == 0};
}

unsigned member_hazards(const uint8_t *name, size_t length, const CentralEntryHeader *header)
{
    return scan_member(name, length, header).hazards;
}

const char *hazard_word(unsigned hazard)
{
    static const char *const words[HAZARD_COUNT] = {"absolute", "parent",   "backslash", "control",
                                                    "bidi",     "symlink",  "device",    "setuid",
                                                    "setgid",   "encrypted"};
    for (unsigned bit = 0; bit < HAZARD_COUNT; ++bit) {
        if (hazard == 1U << bit)
            return words[bit];
    }
    return "";
}
