// report/json/records.cpp: the records of the -j listing. Keys come in a
// fixed order, documented in docs/arcsift-json.schema.json; every number
// is exact, and every text from the archive keeps its bytes.
#include "report/json/records.h"

#include <cstring>

#include "archive/attributes.h"
#include "archive/calendar.h"
#include "archive/diagnostic.h"
#include "archive/format_codes.h"
#include "archive/format_names.h"
#include "archive/hazards.h"
#include "archive/offsets.h"
#include "archive/result.h"
#include "archive/surroundings.h"
#include "archive/zip64_end.h"
#include "report/json/extra.h"
#include "report/json/text_cache.h"
#include "report/json/writer.h"
#include "report/percent.h"
#include "report/permissions.h"
#include "report/text_builder.h"
#include "report/walk.h"

enum {
    COMMENT_CAPACITY = 65535, // the longest comment the format can hold
};

static JsonWriter writer;
static uint8_t comment_text[COMMENT_CAPACITY];
static bool archive_written = false;

static const char *severity_of(int exit_code)
{
    if (exit_code <= RESULT_WARNING)
        return "warning";
    return exit_code == RESULT_ERROR ? "error" : "fatal";
}

// The message without the blank lines and indentation that set it off on
// a terminal.
static void put_message(JsonWriter *w, const char *message)
{
    size_t length = strlen(message);
    size_t start = 0;
    while (start < length && (message[start] == '\n' || message[start] == ' '))
        ++start;
    while (length > start && (message[length - 1] == '\n' || message[length - 1] == ' '))
        --length;
    json_archive_text(w, "message", nullptr, (const uint8_t *)message + start, length - start);
}

// A diagnostic has a writer of its own, so that one arising while a record
// is being built leaves that record's text alone.
static JsonWriter diagnostic_writer;

static void print_diagnostic(const Diagnostic *d)
{
    JsonWriter *w = &diagnostic_writer;
    json_begin_record(w, "diagnostic");
    json_string(w, "severity", severity_of(d->exit_code));
    json_number(w, "exit_code", d->exit_code);
    json_string(w, "kind", d->kind);
    for (size_t i = 0; i < d->field_count; ++i) {
        const char *text = d->fields[i].text;
        if (text == diagnostic_null)
            json_null(w, d->fields[i].key);
        else if (text == diagnostic_true || text == diagnostic_false)
            json_bool(w, d->fields[i].key, text == diagnostic_true);
        else if (text != nullptr)
            // A word of the program's, or a name from the archive: text
            // either way, kept as the archive's text is.
            json_archive_text(w, d->fields[i].key, nullptr, (const uint8_t *)text, strlen(text));
        else
            json_number(w, d->fields[i].key, d->fields[i].number);
    }
    put_message(w, d->message);
    json_end_record(w);
}

void json_stop_listening(void)
{
    diagnostic_sink = nullptr;
    archive_written = false;
}

static void put_text_of(JsonWriter *w, const char *key, const char *hex_key, const char *text)
{
    json_archive_text(w, key, hex_key, (const uint8_t *)text, strlen(text));
}

// Much of every record is built in place, as the text listings build
// their lines: the program's own texts in it (table names, permission
// letters) need no escaping.
static char *put_boolean(char *at, bool value)
{
    return value ? PUT_LITERAL(at, "true") : PUT_LITERAL(at, "false");
}

static char *put_quoted(char *at, const char *text)
{
    return put_char(put_text(put_char(at, '"'), text), '"');
}

// {"version":"2.0","host":3,"host_name":"Unix"}
static char *put_version_object(char *at, const uint8_t version[2])
{
    at = PUT_LITERAL(at, "{\"version\":\"");
    at = put_unsigned(at, version[0] / 10U, 0, ' ');
    at = put_char(at, '.');
    at = put_unsigned(at, version[0] % 10U, 0, ' ');
    at = PUT_LITERAL(at, "\",\"host\":");
    at = put_unsigned(at, version[1], 0, ' ');
    at = PUT_LITERAL(at, ",\"host_name\":");
    return put_char(put_quoted(at, host_system_name(version[1])), '}');
}

// The version object of every member record, from a cache keyed by the two
// bytes: an archive holds few pairs.
enum { VERSION_OBJECT_ROOM = 64 }; // the longest object with the longest host name
// 256 slots, as for the caches below: an archive of many hosts and versions
// still meets few collisions, for some 150 KiB in all, fixed.
static TextCache<256, VERSION_OBJECT_ROOM> version_objects;

static char *put_cached_version_object(char *at, const uint8_t version[2])
{
    uint64_t key = (uint64_t)version[0] | (uint64_t)version[1] << 8;
    return put_cached_text(at, &version_objects, key,
                           [version](char *start) { return put_version_object(start, version); });
}

// The same object as a member of the record being written.
static void put_version(JsonWriter *w, const char *key, const uint8_t version[2])
{
    json_commit_built(w, put_version_object(json_reserve_value(w, key, 128), version));
}

static void put_end_record(JsonWriter *w, const EndCentralRecord *end, int64_t expected)
{
    const ClassicEndFields *recorded = &end->recorded;
    json_begin_object(w, "end_record");
    json_number(w, "offset", end->end_record_offset);
    json_number(w, "expected_offset", expected);
    json_number(w, "this_disk", recorded->this_disk);
    json_number(w, "directory_disk", recorded->directory_disk);
    json_number(w, "entries_here", recorded->entries_here);
    json_number(w, "entries_total", recorded->entries_total);
    json_number(w, "directory_size", recorded->directory_size);
    json_number(w, "directory_offset", recorded->directory_offset);
    json_number(w, "comment_length", end->comment_length);
    json_end_object(w);
}

static void put_zip64_records(JsonWriter *w, const EndCentralRecord *end)
{
    const Zip64End *zip64 = &end->zip64;
    if (!zip64->record_found) {
        json_null(w, "zip64_end_record");
    } else {
        json_begin_object(w, "zip64_end_record");
        json_number(w, "offset", zip64->record_offset);
        json_number(w, "expected_offset", end->expected_offset);
        json_number(w, "length", (ExactCount)zip64->record_size + ZIP64_RECORD_LEAD);
        put_version(w, "version_made_by", zip64->made_by);
        put_version(w, "version_needed", zip64->needed);
        json_number(w, "this_disk", end->this_disk);
        json_number(w, "directory_disk", end->directory_disk);
        json_number(w, "entries_here", end->entries_here);
        json_number(w, "entries_total", end->entries_total);
        json_number(w, "directory_size", (uint64_t)end->directory_size);
        json_number(w, "directory_offset", (uint64_t)end->directory_offset);
        json_end_object(w);
    }
    if (!zip64->locator_found) {
        json_null(w, "zip64_locator");
        return;
    }
    json_begin_object(w, "zip64_locator");
    json_number(w, "offset", end->end_record_offset - ZIP64_LOCATOR_SIZE);
    json_number(w, "record_disk", zip64->record_disk);
    json_number(w, "record_offset", zip64->locator_offset);
    json_number(w, "total_disks", zip64->total_disks);
    json_end_object(w);
}

static void put_layout(JsonWriter *w, const EndCentralRecord *end)
{
    json_bool(w, "zip64", end->zip64.record_found);
    put_end_record(w, end, expected_end_record_offset(end));
    put_zip64_records(w, end);
    json_number(w, "entries", end->entries_total);
    // As the text formats print them: a small archive's 32-bit pattern.
    json_number(w, "directory_size", offset_digits(end->directory_size));
    json_number(w, "directory_offset", offset_digits(end->directory_offset));
    json_number(w, "compensation", sub_offsets(end->found_offset, end->expected_offset));
}

static void begin_archive_record(JsonWriter *w, const ArchiveInput *in)
{
    json_begin_record(w, "archive");
    put_text_of(w, "name", "name_hex", in->archive_name);
    if (in->archive_size < 0)
        json_null(w, "size"); // a stream scanned as it is read
    else
        json_number(w, "size", in->archive_size);
}

// Reads the archive comment behind the end record from the reader, then
// writes the archive record. Cannot fail: a comment cut short by the end
// of the file is given as far as it goes, and said to be cut.
static void json_print_archive(ArchiveInput *in, const EndCentralRecord *end)
{
    int delivered =
        end->comment_length == 0 ? 0 : read_bytes(in, comment_text, end->comment_length);
    size_t length = delivered > 0 ? (size_t)delivered : 0;
    JsonWriter *w = &writer;
    begin_archive_record(w, in);
    put_layout(w, end);
    json_archive_text(w, "comment", "comment_hex", comment_text, length);
    json_bool(w, "comment_truncated", length < end->comment_length);
    json_number(w, "trailing_bytes", trailing_bytes(in, end));
    int64_t directory_start =
        add_offsets(end->directory_offset, sub_offsets(end->found_offset, end->expected_offset));
    int64_t apk_length = apk_signing_block_length(in->handle, directory_start, 0);
    if (apk_length != 0)
        json_number(w, "apk_signing_block", apk_length);
    else
        json_null(w, "apk_signing_block");
    json_end_record(w);
    archive_written = true;
}

// Writes the archive record of a run that ended before its end record
// was read, when none was written yet, and the record of a read that
// delivered nothing when rc says so.
// The archive record of an archive whose end record is not known, unless
// one was written already.
static void print_unknown_archive_record(const ArchiveInput *in)
{
    if (!archive_written) {
        JsonWriter *w = &writer;
        begin_archive_record(w, in);
        json_bool(w, "zip64", false);
        json_null(w, "end_record");
        json_null(w, "zip64_end_record");
        json_null(w, "zip64_locator");
        const char *unknown[] = {"entries", "directory_size", "directory_offset", "compensation",
                                 "comment"};
        for (const char *key : unknown)
            json_null(w, key);
        json_bool(w, "comment_truncated", false);
        json_null(w, "trailing_bytes");
        json_null(w, "apk_signing_block");
        json_end_record(w);
        archive_written = true;
    }
}

static void json_finish_run(const ArchiveInput *in, int rc)
{
    print_unknown_archive_record(in);
    if (rc != RESULT_READ_FAILED)
        return;
    uint64_t walk_stop_index = 0;
    if (walk_stopped_in_member(&walk_stop_index))
        diagnose_quietly("read_failed", RESULT_READ_FAILED, {{"index", walk_stop_index, nullptr}},
                         "a read that had to deliver data delivered none");
    else
        diagnose_quietly("read_failed", RESULT_READ_FAILED,
                         "a read that had to deliver data delivered none");
}

// The deflating level or the imploding dictionary and trees, as the
// verbose report names them; nullptr for other methods.
static const char *compression_subtype(const CentralEntryHeader *header)
{
    static const char *const implosion[] = {"4K dictionary, 2 trees", "8K dictionary, 2 trees",
                                            "4K dictionary, 3 trees", "8K dictionary, 3 trees"};
    unsigned bits = method_option_bits(header->flags);
    if (header->method == METHOD_DEFLATED)
        return deflation_level_name(header->flags);
    if (header->method == METHOD_IMPLODED)
        return implosion[bits];
    return nullptr;
}

static char *put_pair(char *at, unsigned value)
{
    memcpy(at, digit_pairs + 2 * (size_t)value, 2);
    return at + 2;
}

// "1992-08-20T14:03:16" with its quotes, or null when the fields make no
// date. The calendar decides; the digits are written here from the fields,
// two at a time, every member record having a date.
static char *put_modified(char *at, uint16_t dos_date, uint16_t dos_time)
{
    if (!dos_words_name_moment(dos_date, dos_time))
        return PUT_LITERAL(at, "null");
    DosDateTime dos = dos_date_time(dos_date, dos_time);
    // An MS-DOS year has four digits: 1980 to 2107.
    at = put_pair(put_pair(put_char(at, '"'), dos.year / 100), dos.year % 100);
    at = put_pair(put_char(at, '-'), dos.month);
    at = put_pair(put_char(at, '-'), dos.day);
    at = put_pair(put_char(at, 'T'), dos.hour);
    at = put_pair(put_char(at, ':'), dos.minute);
    return put_char(put_pair(put_char(at, ':'), dos.second), '"');
}

// An exact count as put_exact writes it; within 64 bits, as nearly every
// one is, without 128-bit arithmetic.
static char *put_exact_count(char *at, ExactCount value)
{
    if (value >= 0 && value <= (ExactCount)UINT64_MAX)
        return put_unsigned(at, (uint64_t)value, 0, ' ');
    if (value < 0 && value >= -(ExactCount)INT64_MAX)
        return put_decimal(at, (uint64_t)-value, 0, ' ', true);
    return put_exact(at, value, 0);
}

// The percentage of a member's sizes; for a member not encrypted whose sizes
// have 32 bits, nearly every one, by the 64-bit rule inline.
static char *put_member_percent(char *at, const CentralEntry *entry)
{
    if ((entry->header.flags & FLAG_ENCRYPTED) == 0 && entry->unpacked_size <= UINT32_MAX &&
        entry->packed_size <= UINT32_MAX) {
        int64_t percent =
            percent_saved_of_32_bits((uint32_t)entry->unpacked_size, (uint32_t)entry->packed_size);
        if (percent < 0)
            return put_count(put_char(at, '-'), 0 - (uint64_t)percent);
        return put_count(at, (uint64_t)percent);
    }
    return put_exact_count(
        at, percent_saved(entry->unpacked_size, compressed_data_size(entry, OVERHEAD_HEADER)));
}

// From "flags" to "compression_subtype": a few flag and method values make
// every member's, so they come from a cache keyed by both.
enum { METHOD_TEXT_ROOM = 192 }; // the longest flags, method name and subtype
static TextCache<256, METHOD_TEXT_ROOM, 128> method_texts;

static char *build_method_text(char *at, const CentralEntryHeader *header)
{
    at = PUT_LITERAL(at, ",\"flags\":");
    at = put_unsigned(at, header->flags, 0, ' ');
    at = PUT_LITERAL(at, ",\"encrypted\":");
    at = put_boolean(at, header->flags & FLAG_ENCRYPTED);
    at = PUT_LITERAL(at, ",\"data_descriptor\":");
    at = put_boolean(at, header->flags & FLAG_DATA_DESCRIPTOR);
    at = PUT_LITERAL(at, ",\"method\":");
    at = put_unsigned(at, header->method, 0, ' ');
    at = PUT_LITERAL(at, ",\"method_name\":");
    at = put_quoted(at, compression_method_name(header->method));
    at = PUT_LITERAL(at, ",\"compression_subtype\":");
    const char *subtype = compression_subtype(header);
    return subtype != nullptr ? put_quoted(at, subtype) : PUT_LITERAL(at, "null");
}

static char *put_method_text(char *at, const CentralEntryHeader *header)
{
    uint64_t key = (uint64_t)header->flags | (uint64_t)header->method << 16;
    return put_cached_text(at, &method_texts, key,
                           [header](char *start) { return build_method_text(start, header); });
}

static char *put_origin(char *at, const CentralEntry *entry)
{
    const CentralEntryHeader *header = &entry->header;
    at = PUT_LITERAL(at, ",\"version_made_by\":");
    at = put_cached_version_object(at, header->made_by);
    at = PUT_LITERAL(at, ",\"version_needed\":");
    at = put_cached_version_object(at, header->needed);
    return put_method_text(at, header);
}

static char *put_sizes(char *at, const CentralEntry *entry)
{
    const CentralEntryHeader *header = &entry->header;
    at = PUT_LITERAL(at, ",\"crc\":\"");
    at = put_hex(at, (uint32_t)header->crc, 8, false);
    at = PUT_LITERAL(at, "\",\"compressed_size\":");
    at = put_count(at, entry->packed_size);
    at = PUT_LITERAL(at, ",\"uncompressed_size\":");
    at = put_count(at, entry->unpacked_size);
    at = PUT_LITERAL(at, ",\"percent_saved\":");
    at = put_member_percent(at, entry);
    at = PUT_LITERAL(at, ",\"dos_date\":");
    at = put_count(at, header->dos_date);
    at = PUT_LITERAL(at, ",\"dos_time\":");
    at = put_count(at, header->dos_time);
    at = PUT_LITERAL(at, ",\"modified\":");
    return put_modified(at, header->dos_date, header->dos_time);
}

static char *put_dos_attribute_names(char *at, uint8_t attributes)
{
    static const struct {
        uint8_t bit;
        const char *name;
    } names[] = {{DOS_READ_ONLY, "read-only"}, {DOS_HIDDEN, "hidden"},
                 {DOS_SYSTEM, "system"},       {DOS_VOLUME_LABEL, "volume-label"},
                 {DOS_DIRECTORY, "directory"}, {DOS_ARCHIVE, "archive"}};
    at = PUT_LITERAL(at, ",\"dos_attributes\":[");
    const char *separator = "";
    for (const auto &attribute : names) {
        if (!(attributes & attribute.bit))
            continue;
        at = put_quoted(put_text(at, separator), attribute.name);
        separator = ",";
    }
    return put_char(at, ']');
}

// From "internal_attributes" to "dos_attributes": all of it follows from
// the attributes and the host, which few members of an archive vary, so it
// comes from a cache keyed by them.
enum { ATTRIBUTE_TEXT_ROOM = 256 }; // every DOS attribute named, the longest permissions
static TextCache<256, ATTRIBUTE_TEXT_ROOM, 160> attribute_texts;

static char *build_attribute_text(char *at, const CentralEntryHeader *header)
{
    uint32_t external = (uint32_t)header->external_attributes;
    at = PUT_LITERAL(at, ",\"internal_attributes\":");
    at = put_unsigned(at, header->internal_attributes, 0, ' ');
    at = PUT_LITERAL(at, ",\"text\":");
    at = put_boolean(at, header->internal_attributes & 1);
    at = PUT_LITERAL(at, ",\"external_attributes\":");
    at = put_unsigned(at, external, 0, ' ');
    at = PUT_LITERAL(at, ",\"permissions\":\"");
    at = put_permissions(at, header);
    at = PUT_LITERAL(at, "\",\"mode\":");
    if (has_dos_attributes_only(host_index(header->made_by[1]))) {
        at = PUT_LITERAL(at, "null");
    } else {
        at = put_char(at, '"');
        at = put_char(put_octal(at, external_mode(external), 6), '"');
    }
    return put_dos_attribute_names(at, (uint8_t)external);
}

static char *put_attributes(char *at, const CentralEntry *entry)
{
    const CentralEntryHeader *header = &entry->header;
    at = PUT_LITERAL(at, ",\"disk\":");
    at = put_count(at, entry->first_disk);
    uint64_t key = (uint64_t)(uint32_t)header->external_attributes |
                   (uint64_t)header->made_by[1] << 32 | (uint64_t)header->internal_attributes << 40;
    at = put_cached_text(at, &attribute_texts, key,
                         [header](char *start) { return build_attribute_text(start, header); });
    at = PUT_LITERAL(at, ",\"local_offset\":");
    return put_count(at, entry->local_offset);
}

static char *put_zip64_values(char *at, const CentralEntry *entry)
{
    // Nearly every member takes none of its values from a ZIP64 block.
    if (entry->zip64_fields == 0)
        return PUT_LITERAL(at, ",\"zip64_values\":[]");
    at = PUT_LITERAL(at, ",\"zip64_values\":[");
    const char *separator = "";
    for (const Zip64ValueName &value : zip64_value_names) {
        if (!(entry->zip64_fields & value.field))
            continue;
        at = put_quoted(put_text(at, separator), value.key);
        separator = ",";
    }
    return put_char(at, ']');
}

// From "utf8" to "zip64_values": the fields of the header, decoded, in at
// most JSON_BUILD_LIMIT bytes.
static char *put_header_fields(char *at, const CentralEntry *entry)
{
    at = PUT_LITERAL(at, ",\"utf8\":");
    at = put_boolean(at, entry->header.flags & FLAG_UTF8);
    at = put_origin(at, entry);
    at = put_sizes(at, entry);
    at = put_attributes(at, entry);
    return put_zip64_values(at, entry);
}

static void put_member_fields(JsonWriter *w, const CentralEntry *entry)
{
    json_commit_built(w, put_header_fields(json_reserve_built(w, JSON_BUILD_LIMIT), entry));
}

static void put_hazards(JsonWriter *w, unsigned hazards)
{
    json_begin_array(w, "hazards");
    for (unsigned bit = 0; bit < HAZARD_COUNT; ++bit) {
        if (hazards & (1U << bit))
            json_word(w, nullptr, hazard_word(1U << bit));
    }
    json_end_array(w);
}

// The index right behind the record type, built in place: the comma and key
// are known, and the figure is never beyond 64 bits.
static void put_index(JsonWriter *w, uint64_t index)
{
    char *at = json_reserve_built(w, 32);
    json_commit_built(w, put_unsigned(PUT_LITERAL(at, ",\"index\":"), index, 0, ' '));
}

// The start of a member's record, from "index" to "zip64_values", in one
// reservation: what put_index, json_archive_text and put_member_fields
// write, for a name that needs no escaping and is short, as nearly every
// name is (plain_start). Such a start fits the writer's buffer whole, so the
// buffer reaches the output when it did from those three. The empty values
// among the last three follow in it as literals, up to the first that is
// not empty (empty_values).
enum { SHORT_NAME = 1024 };
#define EMPTY_COMMENT ",\"comment\":\"\""
#define NO_HAZARDS ",\"hazards\":[]"
#define NOTHING_MORE EMPTY_COMMENT NO_HAZARDS ",\"extra\":[]"
enum { PLAIN_START_ROOM = 64 + SHORT_NAME + JSON_BUILD_LIMIT + sizeof NOTHING_MORE };
// Behind {"type":"member" (16 bytes) the whole reservation fits the buffer.
static_assert(16 + PLAIN_START_ROOM + 2 <= JSON_BUFFER_SIZE,
              "a plain start never hands the buffer over");

static bool plain_start(const CentralEntry *entry, const MemberScan *scan)
{
    return scan->plain_name && entry->name_size <= SHORT_NAME;
}

// How many of the comment, the hazards and the extra blocks, in that order,
// are empty before the first that is not: 3 when all are.
static int empty_values(size_t comment_length, unsigned hazards, size_t extra_size)
{
    if (comment_length != 0)
        return 0;
    if (hazards != 0)
        return 1;
    return extra_size != 0 ? 2 : 3;
}

static char *put_plain_start(char *at, const CentralEntry *entry, uint64_t index, int empty)
{
    at = put_count(PUT_LITERAL(at, ",\"index\":"), index);
    at = put_char(put_bytes(PUT_LITERAL(at, ",\"name\":\""), entry->name, entry->name_size), '"');
    at = put_header_fields(at, entry);
    if (empty == 3)
        return PUT_LITERAL(at, NOTHING_MORE);
    if (empty >= 1)
        at = PUT_LITERAL(at, EMPTY_COMMENT);
    if (empty >= 2)
        at = PUT_LITERAL(at, NO_HAZARDS);
    return at;
}

// Most members have no comment, no hazard and no extra field: the three
// empty values as one literal.
static void put_nothing_more(JsonWriter *w)
{
    char *at = json_reserve_built(w, sizeof NOTHING_MORE - 1);
    json_commit_built(w, PUT_LITERAL(at, NOTHING_MORE));
}

// The record of such a member with a plain start, nearly every one, built
// whole in one piece: the writer would hand it to the output in one piece
// too, of the same length.
static void print_plain_member(const CentralEntry *entry, uint64_t index)
{
    char *at = json_reserve_record(16 + PLAIN_START_ROOM + 2);
    at = PUT_LITERAL(at, "{\"type\":\"member\"");
    at = put_plain_start(at, entry, index, 3);
    json_commit_record(PUT_LITERAL(at, "}\n"));
}

// Past the extra field, which the walk read, then the comment.
static int read_member_fields(ArchiveInput *in, const CentralEntry *entry, size_t *comment_length)
{
    *comment_length = 0;
    int s = pass_extra_field(in, entry);
    if (s != RESULT_OK)
        return s;
    if (entry->header.comment_length == 0)
        return RESULT_OK;
    int delivered = read_bytes(in, comment_text, entry->header.comment_length);
    if (delivered <= 0)
        return RESULT_READ_FAILED;
    *comment_length = (size_t)delivered;
    return RESULT_OK;
}

// Writes the member's record, reading its extra field (unless the walk read
// it ahead) and its comment from the reader. Returns RESULT_OK or
// RESULT_READ_FAILED.
static int json_print_member(ArchiveInput *in, const CentralEntry *entry, uint64_t index)
{
    prepare_digit_quads(); // the sizes, offsets and date words are put_count's
    size_t comment_length;
    int s = read_member_fields(in, entry, &comment_length);
    if (s != RESULT_OK)
        return s;
    MemberScan scan = scan_member((const uint8_t *)entry->name, entry->name_size, &entry->header);
    unsigned hazards = scan.hazards;
    // A field too long to load leaves no block to describe.
    int empty = empty_values(comment_length, hazards, entry->extra_size);
    bool plain = plain_start(entry, &scan);
    if (plain && empty == 3) {
        print_plain_member(entry, index);
        return RESULT_OK;
    }
    JsonWriter *w = &writer;
    json_begin_record_in_place(w, "member");
    if (plain) {
        char *at = json_reserve_built(w, PLAIN_START_ROOM);
        json_commit_built(w, put_plain_start(at, entry, index, empty));
    } else {
        put_index(w, index);
        json_archive_text(w, "name", "name_hex", (const uint8_t *)entry->name, entry->name_size);
        put_member_fields(w, entry);
        if (empty == 3)
            put_nothing_more(w);
        else
            empty = 0; // the values through the writer, as they always went
    }
    if (empty < 1)
        json_archive_text(w, "comment", "comment_hex", comment_text, comment_length);
    if (empty < 2)
        put_hazards(w, hazards);
    if (empty < 3)
        json_extra_blocks(w, entry, entry->extra, entry->extra_size, comment_text, comment_length);
    json_end_record(w);
    return RESULT_OK;
}

static void json_print_not_found(const char *filespec)
{
    JsonWriter *w = &writer;
    json_begin_record(w, "not_found");
    put_text_of(w, "filespec", "filespec_hex", filespec);
    json_end_record(w);
}

static void json_print_totals(uint64_t files, ExactCount uncompressed, ExactCount compressed)
{
    JsonWriter *w = &writer;
    json_begin_record(w, "totals");
    json_number(w, "files", files);
    json_number(w, "uncompressed", uncompressed);
    json_number(w, "compressed", compressed);
    json_number(w, "percent_saved", percent_saved(uncompressed, compressed));
    json_end_record(w);
}

static const char *sizes_origin(SizesFrom from)
{
    switch (from) {
    case SIZES_FROM_LOCAL_HEADER:
        return "local_header";
    case SIZES_FROM_ZIP64_EXTRA:
        return "zip64_extra";
    case SIZES_FROM_DESCRIPTOR:
        return "descriptor";
    case SIZES_UNKNOWN:
        break;
    }
    return nullptr;
}

// The central-header view of a local header that the shared decoders
// take: what the local header records, nothing it does not.
static CentralEntry entry_of_local(const LocalMember *member)
{
    CentralEntry entry = {};
    entry.header.needed[0] = member->needed[0];
    entry.header.needed[1] = member->needed[1];
    entry.header.flags = member->flags;
    entry.header.method = member->method;
    entry.header.dos_time = member->dos_time;
    entry.header.dos_date = member->dos_date;
    entry.header.packed_size = (int32_t)member->recorded_packed;
    entry.header.unpacked_size = (int32_t)member->recorded_unpacked;
    entry.header.name_length = member->name_length;
    entry.header.extra_length = member->extra_length;
    entry.name = member->name;
    entry.name_size = member->name_size;
    return entry;
}

// From "utf8" to "compression_subtype", then the sizes and where they lie.
static char *put_local_fields(char *at, const LocalMember *member, const CentralEntry *entry)
{
    const CentralEntryHeader *header = &entry->header;
    at = PUT_LITERAL(at, ",\"utf8\":");
    at = put_boolean(at, member->flags & FLAG_UTF8);
    at = PUT_LITERAL(at, ",\"version_needed\":");
    at = put_version_object(at, member->needed);
    at = PUT_LITERAL(at, ",\"flags\":");
    at = put_unsigned(at, member->flags, 0, ' ');
    at = PUT_LITERAL(at, ",\"encrypted\":");
    at = put_boolean(at, member->flags & FLAG_ENCRYPTED);
    at = PUT_LITERAL(at, ",\"data_descriptor\":");
    at = put_boolean(at, member->flags & FLAG_DATA_DESCRIPTOR);
    at = PUT_LITERAL(at, ",\"method\":");
    at = put_unsigned(at, member->method, 0, ' ');
    at = PUT_LITERAL(at, ",\"method_name\":");
    at = put_quoted(at, compression_method_name(member->method));
    at = PUT_LITERAL(at, ",\"compression_subtype\":");
    const char *subtype = compression_subtype(header);
    at = subtype != nullptr ? put_quoted(at, subtype) : PUT_LITERAL(at, "null");
    at = PUT_LITERAL(at, ",\"crc\":");
    if (member->crc_known)
        at = put_char(put_hex(put_char(at, '"'), member->crc, 8, false), '"');
    else
        at = PUT_LITERAL(at, "null");
    at = PUT_LITERAL(at, ",\"compressed_size\":");
    at = member->sizes_known ? put_unsigned(at, member->packed_size, 0, ' ')
                             : PUT_LITERAL(at, "null");
    at = PUT_LITERAL(at, ",\"uncompressed_size\":");
    at = member->sizes_known ? put_unsigned(at, member->unpacked_size, 0, ' ')
                             : PUT_LITERAL(at, "null");
    at = PUT_LITERAL(at, ",\"sizes_from\":");
    const char *origin = sizes_origin(member->sizes_from);
    at = origin != nullptr ? put_quoted(at, origin) : PUT_LITERAL(at, "null");
    at = PUT_LITERAL(at, ",\"dos_date\":");
    at = put_unsigned(at, member->dos_date, 0, ' ');
    at = PUT_LITERAL(at, ",\"dos_time\":");
    at = put_unsigned(at, member->dos_time, 0, ' ');
    at = PUT_LITERAL(at, ",\"modified\":");
    at = put_modified(at, member->dos_date, member->dos_time);
    at = PUT_LITERAL(at, ",\"data_offset\":");
    at = put_unsigned(at, (uint64_t)member->data_offset, 0, ' ');
    at = PUT_LITERAL(at, ",\"data_present\":");
    at = put_unsigned(at, (uint64_t)member->data_present, 0, ' ');
    at = PUT_LITERAL(at, ",\"cut\":");
    at = put_boolean(at, member->cut || member->header_cut);
    at = PUT_LITERAL(at, ",\"descriptor\":");
    if (!member->has_descriptor)
        return PUT_LITERAL(at, "null");
    at = PUT_LITERAL(at, "{\"offset\":");
    at = put_unsigned(at, (uint64_t)member->descriptor.offset, 0, ' ');
    at = PUT_LITERAL(at, ",\"signed\":");
    at = put_boolean(at, member->descriptor.is_signed);
    at = PUT_LITERAL(at, ",\"width\":");
    at = put_unsigned(at, member->descriptor.width, 0, ' ');
    return put_char(at, '}');
}

static void json_print_local_member(const LocalMember *member)
{
    CentralEntry entry = entry_of_local(member);
    JsonWriter *w = &writer;
    json_begin_record(w, "local_member");
    json_number(w, "index", member->index);
    json_number(w, "offset", member->offset);
    json_archive_text(w, "name", "name_hex", (const uint8_t *)member->name, member->name_size);
    json_commit_built(w, put_local_fields(json_reserve_built(w, JSON_BUILD_LIMIT), member, &entry));
    // Only what the name shows: the local header holds no mode.
    unsigned hazards =
        member_hazards((const uint8_t *)member->name, member->name_size, &entry.header) &
        (HAZARD_ABSOLUTE | HAZARD_PARENT | HAZARD_BACKSLASH | HAZARD_CONTROL);
    json_begin_array(w, "hazards");
    for (unsigned bit = 0; bit < HAZARD_COUNT; ++bit) {
        if (hazards & (1U << bit))
            json_word(w, nullptr, hazard_word(1U << bit));
    }
    json_end_array(w);
    json_extra_blocks(w, &entry, member->extra_size != 0 ? member->extra : nullptr,
                      member->extra_size, nullptr, 0);
    json_end_record(w);
}

static int print_archive_record(ArchiveInput *in, const EndCentralRecord *end,
                                const ListingOptions *)
{
    json_print_archive(in, end);
    return RESULT_OK;
}

static void note_empty_archive(void)
{
    diagnose_quietly("empty_archive", RESULT_WARNING, "Empty zipfile.");
}

static void print_totals_record(const WalkTotals *totals, const ListingOptions *)
{
    json_print_totals(totals->listed, totals->uncompressed, totals->compressed);
}

static bool nothing_selected(const ListingOptions *options, const bool *selected_some)
{
    for (int i = 0; i < options->filespec_count; ++i) {
        if (selected_some[i])
            return false;
    }
    return true;
}

// When nothing was selected the stream ends with its totals record even
// so, of nothing; otherwise the walk has the totals printed next.
static void print_not_found_records(const ArchiveInput *, const ListingOptions *options,
                                    const bool *selected_some)
{
    bool none = nothing_selected(options, selected_some);
    if (none)
        diagnose_quietly("nothing_selected", RESULT_WARNING,
                         "no member was selected by the filespecs");
    for (int i = 0; i < options->filespec_count; ++i) {
        if (!selected_some[i])
            json_print_not_found(options->filespecs[i]);
    }
    if (none)
        json_print_totals(0, 0, 0);
}

static void print_recovered_record(const ArchiveInput *in, const uint64_t *, const ListingOptions *)
{
    print_unknown_archive_record(in);
}

const FormatPrinters json_format = {
    LINES_ALWAYS,            // line_defaults
    OVERHEAD_HEADER,         // overhead: its records keep one rule for every encrypted member
    print_archive_record,    // archive
    note_empty_archive,      // empty_archive
    json_print_member,       // member
    print_not_found_records, // not_found
    print_totals_record,     // totals
    print_nothing_more,      // directory_end
    json_finish_run,         // run_end
    print_diagnostic,        // diagnostic
    print_recovered_record,  // recovered_archive
    json_print_local_member, // local_member
    false,                   // recovery_hint
};
