// report/extra_report.cpp: one line per block, built in place. A block
// whose content does not have the form its kind is known by is named and
// sized, and no more is said of it.
#include "report/extra_report.h"

#include <cstring>

#include "archive/calendar.h"
#include "archive/extra_blocks.h"
#include "archive/layout.h"
#include "archive/member_text.h"
#include "platform/platform.h"
#include "report/method_text.h"
#include "report/name_text.h"
#include "report/text_builder.h"

enum {
    // The longest fixed line (three NTFS times) with room, and a Unicode
    // text built in place.
    LINE_SIZE = 512 + NAME_IN_PLACE_LIMIT,
    UNICODE_VERSION = 1,
    UNIX_IDS_VERSION = 1,
};

// A Unicode block's text, terminated for the terminal filter.
static char unicode_text[LONGEST_FIELD + 1];

struct ListContext {
    const CentralEntry *entry;
    const uint8_t *comment;
    size_t comment_length;
};

// Each appends ": " and the block's content, or nothing when the block
// does not hold what its kind is known by.
typedef char *(*ContentWriter)(char *at, const ExtraBlock *block, const ListContext *context);

static char *put_content_start(char *at)
{
    return PUT_LITERAL(at, ": ");
}

enum : uint32_t {
    SECONDS_PER_DAY = 86400,
    // Days from 1901-12-13, before the earliest 32-bit Unix time, to
    // 1970-01-01, and from 0000-03-01 to 1901-12-13.
    DAYS_BEFORE_1970 = 24856,
    DAYS_0000_03_01_TO_START = 719468 - DAYS_BEFORE_1970,
};

char *put_block_unix_time(char *at, int32_t seconds)
{
    // The days counted here are never negative. The date comes from the
    // days since 0000-03-01 by Neri and Schneider's multiplications, which
    // cost half the calendar's divisions: many members hold a timestamp.
    uint64_t shifted = (uint64_t)((int64_t)seconds + (int64_t)DAYS_BEFORE_1970 * SECONDS_PER_DAY);
    uint32_t days = (uint32_t)(shifted / SECONDS_PER_DAY) + DAYS_0000_03_01_TO_START;
    uint32_t second_of_day = (uint32_t)(shifted % SECONDS_PER_DAY);
    uint32_t century_days = 4 * days + 3;
    uint32_t century = century_days / DAYS_PER_ERA;
    uint32_t year_days = century_days % DAYS_PER_ERA / 4 * 4 + 3;
    uint64_t year_product = (uint64_t)2939745 * year_days;
    uint32_t year = 100 * century + (uint32_t)(year_product >> 32);
    uint32_t day_of_year = (uint32_t)year_product / 2939745 / 4; // from March 1
    uint32_t month_product = 2141 * day_of_year + 197913;
    uint32_t month = month_product >> 16, day = (month_product & 0xFFFF) / 2141 + 1;
    if (day_of_year >= 306) { // January and February: the next year's
        ++year;
        month -= 12;
    }
    prepare_digit_quads();
    at = put_digit_pair(put_char(put_digit_quad(at, year), '-'), month);
    at = put_digit_pair(put_char(at, '-'), day);
    at = put_digit_pair(put_char(at, ' '), second_of_day / 3600);
    at = put_digit_pair(put_char(at, ':'), second_of_day / 60 % 60);
    at = put_digit_pair(put_char(at, ':'), second_of_day % 60);
    return PUT_LITERAL(at, " UTC");
}

// "YYYY-MM-DD HH:MM:SS.fffffff UTC", or "none" for a time not set.
static char *put_filetime(char *at, uint64_t filetime)
{
    if (filetime == 0)
        return PUT_LITERAL(at, "none");
    CivilTime time = civil_from_filetime(filetime);
    at = put_char(put_datetime(at, time, ' '), '.');
    at = put_unsigned(at, time.ticks, 7, '0');
    return PUT_LITERAL(at, " UTC");
}

static char *put_zip64_content(char *at, const ExtraBlock *block, const ListContext *context)
{
    Zip64BlockValues values;
    decode_zip64_block(&context->entry->header, block->data, block->data_size, &values);
    const char *separator = ": ";
    for (unsigned i = 0; i < 4; ++i) {
        if (!(values.fields & zip64_value_names[i].field))
            continue;
        at = put_char(put_text(put_text(at, separator), zip64_value_names[i].words), ' ');
        at = put_unsigned(at, values.values[i], 0, ' ');
        separator = ", ";
    }
    return at;
}

static char *put_os2_content(char *at, const ExtraBlock *block, const ListContext *)
{
    Os2Attributes attributes;
    decode_os2_attributes(block->data, block->data_size, &attributes);
    if (!attributes.ea_size.present)
        return at;
    at = put_unsigned(put_content_start(at), attributes.ea_size.value, 0, ' ');
    return PUT_LITERAL(at, " bytes of OS/2 EA's");
}

static char *put_ntfs_content(char *at, const ExtraBlock *block, const ListContext *)
{
    NtfsTimes times;
    decode_ntfs_times(block->data, block->data_size, &times);
    if (times.count < 3)
        return at;
    at = put_filetime(PUT_LITERAL(put_content_start(at), "modified "), times.filetimes[0]);
    at = put_filetime(PUT_LITERAL(at, ", accessed "), times.filetimes[1]);
    return put_filetime(PUT_LITERAL(at, ", created "), times.filetimes[2]);
}

static char *put_timestamp_content(char *at, const ExtraBlock *block, const ListContext *)
{
    ExtendedTimestamp stamp;
    decode_extended_timestamp(block->data, block->data_size, &stamp);
    // Labels of known length, the separator ahead of each included.
    static const PaddedText first_labels[] = {
        padded_text(": modified "), padded_text(": accessed "), padded_text(": created ")};
    static const PaddedText later_labels[] = {
        padded_text(", modified "), padded_text(", accessed "), padded_text(", created ")};
    const BlockUnixTime *times[] = {&stamp.modified, &stamp.accessed, &stamp.created};
    const PaddedText *labels = first_labels;
    for (size_t i = 0; i < 3; ++i) {
        if (!times[i]->present)
            continue;
        at = put_padded(at, labels[i]);
        at = put_block_unix_time(at, times[i]->seconds);
        labels = later_labels;
    }
    return at;
}

static char *put_ids(char *at, const BlockNumber &uid, const BlockNumber &gid)
{
    at = put_unsigned(PUT_LITERAL(at, "UID "), uid.value, 0, ' ');
    return put_unsigned(PUT_LITERAL(at, ", GID "), gid.value, 0, ' ');
}

static char *put_unix_original_content(char *at, const ExtraBlock *block, const ListContext *)
{
    UnixOriginal unix_block;
    decode_unix_original(block->data, block->data_size, &unix_block);
    if (!unix_block.accessed.present || !unix_block.modified.present)
        return at;
    at = put_block_unix_time(PUT_LITERAL(put_content_start(at), "accessed "),
                             unix_block.accessed.seconds);
    at = put_block_unix_time(PUT_LITERAL(at, ", modified "), unix_block.modified.seconds);
    if (unix_block.uid.present && unix_block.gid.present)
        at = put_ids(PUT_LITERAL(at, ", "), unix_block.uid, unix_block.gid);
    return at;
}

static char *put_unix_new_content(char *at, const ExtraBlock *block, const ListContext *)
{
    UnixNew unix_block;
    decode_unix_new(block->data, block->data_size, &unix_block);
    if (!unix_block.uid.present || !unix_block.gid.present)
        return at;
    return put_ids(put_content_start(at), unix_block.uid, unix_block.gid);
}

static char *put_unix_ids_content(char *at, const ExtraBlock *block, const ListContext *)
{
    UnixIds ids;
    decode_unix_ids(block->data, block->data_size, &ids);
    if (!ids.version.present || ids.version.value != UNIX_IDS_VERSION || !ids.uid.present ||
        !ids.gid.present)
        return at;
    return put_ids(put_content_start(at), ids.uid, ids.gid);
}

// The quoted text of a version-1 block whose CRC field is there, and
// whether it was written for what the header holds.
static char *put_unicode(char *at, const ExtraBlock *block, const uint8_t *original,
                         size_t original_length, const char *matches, const char *stale)
{
    UnicodeField field;
    decode_unicode_field(block->data, block->data_size, original, original_length, &field);
    if (!field.version.present || field.version.value != UNICODE_VERSION || !field.has_crc)
        return at;
    memcpy(unicode_text, field.text, field.text_size);
    unicode_text[field.text_size] = 0;
    at = put_char(put_content_start(at), '"');
    at = put_name(at, name_for_output(unicode_text), LINE_SIZE);
    at = put_char(at, '"');
    return put_text(at, field.crc_matches ? matches : stale);
}

static char *put_unicode_path_content(char *at, const ExtraBlock *block, const ListContext *context)
{
    const CentralEntry *entry = context->entry;
    return put_unicode(at, block, (const uint8_t *)entry->name, entry->name_size,
                       " (matches the header's name)", " (written for another name: not used)");
}

static char *put_unicode_comment_content(char *at, const ExtraBlock *block,
                                         const ListContext *context)
{
    return put_unicode(at, block, context->comment, context->comment_length,
                       " (matches the file comment)", " (written for another comment: not used)");
}

static char *put_aes_content(char *at, const ExtraBlock *block, const ListContext *)
{
    AesInfo aes;
    decode_aes(block->data, block->data_size, &aes);
    unsigned bits = aes_key_bits(&aes);
    if (bits == 0)
        return at;
    at = put_unsigned(PUT_LITERAL(put_content_start(at), "AE-"), aes.vendor_version.value, 0, ' ');
    at = put_unsigned(PUT_LITERAL(at, ", AES-"), bits, 0, ' ');
    return put_method_report_name(PUT_LITERAL(at, ", actual method "), (uint16_t)aes.method.value);
}

struct ListedKind {
    uint16_t id;
    PaddedText name;
    ContentWriter put_content; // nullptr: a kind named, its content not described
};

static const ListedKind block_kinds[] = {
    {EXTRA_ZIP64, padded_text("ZIP64 extended information"), put_zip64_content},
    {EXTRA_OS2_ATTRIBUTES, padded_text("OS/2 extended attributes"), put_os2_content},
    {EXTRA_NTFS, padded_text("NTFS times"), put_ntfs_content},
    {EXTRA_EXTENDED_TIMESTAMP, padded_text("extended timestamp"), put_timestamp_content},
    {EXTRA_UNIX_ORIGINAL, padded_text("Unix (original)"), put_unix_original_content},
    {EXTRA_UNIX_NEW, padded_text("Unix UID/GID (new)"), put_unix_new_content},
    {EXTRA_UNIX_IDS, padded_text("Unix UID/GID"), put_unix_ids_content},
    {EXTRA_UNICODE_PATH, padded_text("Unicode path"), put_unicode_path_content},
    {EXTRA_UNICODE_COMMENT, padded_text("Unicode comment"), put_unicode_comment_content},
    {EXTRA_AES, padded_text("AES encryption"), put_aes_content},
    {EXTRA_JAR_MARKER, padded_text("Java JAR marker"), nullptr},
};

static const ListedKind unknown_kind = {0, padded_text("unknown"), nullptr};

static const ListedKind &kind_of(uint16_t id)
{
    size_t count = sizeof block_kinds / sizeof block_kinds[0];
    for (size_t i = 0; i < count; ++i) {
        if (block_kinds[i].id == id)
            return block_kinds[i];
    }
    return unknown_kind;
}

// "    ID 0x%04X, %s, " of any block with a header.
static char *put_block_start(char *at, const ExtraBlock *block, const ListedKind &kind)
{
    at = put_hex(PUT_LITERAL(at, "    ID 0x"), block->id, 4, true);
    at = put_padded(PUT_LITERAL(at, ", "), kind.name);
    return PUT_LITERAL(at, ", ");
}

// The block's line at `at`, where LINE_SIZE bytes are reserved.
static char *put_block_line(char *at, const ExtraBlock *block, const ListContext *context)
{
    if (!block->has_header) {
        // "    %u byte%s of padding\n"
        at = put_unsigned(PUT_LITERAL(at, "    "), block->data_size, 0, ' ');
        at = block->data_size == 1 ? PUT_LITERAL(at, " byte") : PUT_LITERAL(at, " bytes");
        return PUT_LITERAL(at, " of padding\n");
    }
    const ListedKind &kind = kind_of(block->id);
    at = put_block_start(at, block, kind);
    if (block->malformed) {
        // "declares %u bytes but %u remain; the rest of the field is not read\n"
        at = put_unsigned(PUT_LITERAL(at, "declares "), block->declared_size, 0, ' ');
        at = put_unsigned(PUT_LITERAL(at, " bytes but "), block->data_size, 0, ' ');
        return PUT_LITERAL(at, " remain; the rest of the field is not read\n");
    }
    at = PUT_LITERAL(put_unsigned(at, block->declared_size, 0, ' '), " bytes");
    if (kind.put_content != nullptr)
        at = kind.put_content(at, block, context);
    return put_char(at, '\n');
}

// The blocks next_extra_block gives a header: one per step while a header's
// bytes are left, the walk ending at a block that runs past the field.
// Counted from the sizes alone, without a walk's blocks.
static uint64_t count_headed_blocks(const uint8_t *extra, size_t length)
{
    uint64_t count = 0;
    size_t at = 0;
    while (extra != nullptr && length - at >= EXTRA_BLOCK_HEADER_SIZE) {
        ++count;
        size_t declared = get_u16_le(extra + at + 2);
        if (declared > length - at - EXTRA_BLOCK_HEADER_SIZE)
            break;
        at += EXTRA_BLOCK_HEADER_SIZE + declared;
    }
    return count;
}

// The two blocks Info-ZIP writes into most central headers: a timestamp
// of the modification time alone, and Unix IDs of four bytes each.
enum { MODIFIED_STAMP_SIZE = 9, UNIX_IDS_4_SIZE = 15 };

static bool is_modified_stamp(const uint8_t *block)
{
    return get_u16_le(block) == EXTRA_EXTENDED_TIMESTAMP && get_u16_le(block + 2) == 5 &&
           (block[4] & 1) != 0;
}

static bool is_unix_ids_4(const uint8_t *block)
{
    return get_u16_le(block) == EXTRA_UNIX_IDS && get_u16_le(block + 2) == 11 &&
           block[4] == UNIX_IDS_VERSION && block[5] == 4 && block[10] == 4;
}

// put_block_line of either block, from one literal.
static char *put_modified_stamp_line(char *at, const uint8_t *block)
{
    at = PUT_LITERAL(at, "    ID 0x5455, extended timestamp, 5 bytes: modified ");
    return put_char(put_block_unix_time(at, (int32_t)get_u32_le(block + 5)), '\n');
}

static char *put_unix_ids_4_line(char *at, const uint8_t *block)
{
    prepare_digit_quads();
    at = put_count(PUT_LITERAL(at, "    ID 0x7875, Unix UID/GID, 11 bytes: UID "),
                   get_u32_le(block + 6));
    return put_char(put_count(PUT_LITERAL(at, ", GID "), get_u32_le(block + 11)), '\n');
}

// The list of a field of those blocks alone, in the reservations the walk
// takes; false, and nothing built, for any other field.
static bool put_common_block_list(char **at, const uint8_t *extra, size_t length)
{
    if (extra == nullptr || length < MODIFIED_STAMP_SIZE || !is_modified_stamp(extra))
        return false;
    if (length == MODIFIED_STAMP_SIZE) {
        char *line =
            out_reserve_more(PUT_LITERAL(*at, "\n  The extra field holds 1 block:\n"), LINE_SIZE);
        *at = put_modified_stamp_line(line, extra);
        return true;
    }
    if (length != MODIFIED_STAMP_SIZE + UNIX_IDS_4_SIZE ||
        !is_unix_ids_4(extra + MODIFIED_STAMP_SIZE))
        return false;
    char *line =
        out_reserve_more(PUT_LITERAL(*at, "\n  The extra field holds 2 blocks:\n"), LINE_SIZE);
    line = out_reserve_more(put_modified_stamp_line(line, extra), LINE_SIZE);
    *at = put_unix_ids_4_line(line, extra + MODIFIED_STAMP_SIZE);
    return true;
}

char *put_extra_block_list(char *at, const CentralEntry *entry, const uint8_t *extra, size_t length,
                           const uint8_t *comment, size_t comment_length)
{
    if (put_common_block_list(&at, extra, length)) // a fifth of all members: no walk
        return at;
    uint64_t count = count_headed_blocks(extra, length);
    // "\n  The extra field holds %lu block%s:\n"
    at = put_unsigned(PUT_LITERAL(at, "\n  The extra field holds "), count, 0, ' ');
    at = count == 1 ? PUT_LITERAL(at, " block:\n") : PUT_LITERAL(at, " blocks:\n");
    ListContext context = {entry, comment, comment_length};
    ExtraWalk walk;
    ExtraBlock block;
    begin_extra_walk(&walk, extra, length);
    while (next_extra_block(&walk, &block))
        at = put_block_line(out_reserve_more(at, LINE_SIZE), &block, &context);
    return at;
}
