// report/check_report.cpp: the messages of -c, each one format string with
// its exact text. Names are shown as the listings show them, with control
// characters as '?' on a terminal.
#include "report/check_report.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "archive/diagnostic.h"
#include "archive/display_text.h"
#include "archive/member_check.h"
#include "archive/offsets.h"
#include "archive/result.h"
#include "archive/surroundings.h"
#include "platform/platform.h"
#include "report/text_builder.h"

// Turns what the archive checks find into warnings and errors: each finding goes to diagnose as a
// key, a set of fields and a message, and each reporting function returns the worst result it met.
// allocate_check_memory must succeed first; report_archive_surroundings then looks at both ends of
// the file, begin_member_checks starts a walk, check_walked_member takes one member at a time, and
// report_layout_findings closes with what shows only over the whole walk. The window, the layout
// track and the local header are static and carry over between these calls, so only one archive
// can be checked at a time.
static uint8_t *window_memory = nullptr;
// Lent to the layout track by begin_member_checks, so it has to outlive the walk and its summary.
static void *table_memory = nullptr;
static ForwardWindow window;
// Gathers the placement of the members over a whole walk; begin_layout starts it and
// summarize_layout reads it at the end.
static LayoutTrack track;
// Overwritten by check_member for each member; report_name_mismatch reads the local name from
// here, so it has to run before the next member is checked.
static LocalHeaderRecord local_header;
// Kept from begin_member_checks, because check_walked_member is not given the ArchiveInput.
static int64_t walk_compensation;
// Room for a name shown on the error stream (each character at most as
// long as it is), and the local name with its terminating zero.
static char shown_name[LOCAL_NAME_CAPACITY];
// A second buffer, since the name mismatch message shows the central and the local name at once
// and shown() already uses shown_name.
static char shown_local_name[LOCAL_NAME_CAPACITY];
static char local_name_text[LOCAL_NAME_CAPACITY];

// Returns RESULT_NO_MEMORY when either block is refused. The one that was granted stays held then,
// so release_check_memory is due after a failure too.
int allocate_check_memory(void)
{
    window_memory = (uint8_t *)platform_alloc(FORWARD_WINDOW_SIZE);
    table_memory = platform_alloc(NAME_TABLE_BYTES);
    if (window_memory == nullptr || table_memory == nullptr)
        return RESULT_NO_MEMORY;
    return RESULT_OK;
}

// Works after a partly failed allocation and when called twice: freeing null does nothing, and
// both pointers are null afterwards. The window and the track still refer to the old blocks, so
// neither may be used until the memory is allocated and they are set up again.
void release_check_memory(void)
{
    platform_free(window_memory);
    platform_free(table_memory);
    window_memory = nullptr;
    table_memory = nullptr;
}

// Needs window_memory to be allocated. Both entry points that begin work on an archive call it, so
// neither depends on the other having run.
static void attach(ArchiveInput *in)
{
    attach_window(&window, in->handle, in->archive_size, window_memory);
}

// For the PRIu64 conversions, which need an unsigned argument. The value must not be negative: -1
// would print as 18446744073709551615.
static uint64_t as_count(int64_t value)
{
    return (uint64_t)value;
}

int report_archive_surroundings(ArchiveInput *in, const EndCentralRecord *end)
{
    attach(in);
    int rc = RESULT_OK;
    int64_t trailing = trailing_bytes(in, end);
    if (trailing > 0) {
        // The trailing bytes are the last ones of the file, so with 1000 bytes and 20 of them
        // trailing they start at offset 980.
        int64_t offset = in->archive_size - trailing;
        diagnose("after_end_record", RESULT_WARNING,
                 {{"offset", offset, nullptr}, {"bytes", trailing, nullptr}},
                 "\nwarning:  %" PRIu64
                 " bytes follow the end-of-central-dir record and its comment\n",
                 as_count(trailing));
        rc = RESULT_WARNING;
    }
    int64_t front_offset = 0;
    uint64_t front_entries = 0;
    // Searched only when the compensation is positive, that is, when there are bytes in front of
    // the archive that could hold another one.
    if (in->compensation > 0 &&
        find_front_archive(&window, in->compensation, &front_offset, &front_entries)) {
        diagnose("front_archive", RESULT_WARNING,
                 {{"offset", front_offset, nullptr}, {"entries", front_entries, nullptr}},
                 "\nwarning:  the %" PRIu64
                 " bytes in front of the archive hold another archive (end "
                 "record at offset %" PRIu64 ", %" PRIu64 " entries)\n",
                 as_count(in->compensation), as_count(front_offset), (uint64_t)front_entries);
        rc = RESULT_WARNING;
    }
    return rc;
}

// Must run before the first check_walked_member of a walk. The start handed to the layout has the
// compensation added, as check_member is given the same compensation for the headers.
void begin_member_checks(ArchiveInput *in)
{
    attach(in);
    walk_compensation = in->compensation;
    begin_layout(&track, add_offsets(next_archive_offset(in), in->compensation), table_memory);
}

// The result may lie in shown_name, so it holds only until the next call; a message that needs two
// names needs another buffer for the second.
static const char *shown(const char *name)
{
    return displayed_name(name, err_is_terminal, shown_name);
}

// "method 8", "flags 0x0808", "CRC 3610a686", "compressed size 5".
struct FieldWords {
    const char *key;  // the JSON field value
    const char *word; // in the message
};
// Indexed by CheckedField, so the rows must stay in the order of that enum.
static const FieldWords field_words[CHECKED_FIELD_COUNT] = {
    {"name", "name"},
    {"method", "method"},
    {"flags", "flags"},
    {"crc", "CRC"},
    {"compressed_size", "compressed size"},
    {"uncompressed_size", "uncompressed size"},
};

// Flags and CRC keep their leading zeros and are cut to 32 bits: flags of 8 give 0x0008, a CRC of
// 0x1f gives 0000001f. The rest print as plain decimals.
static void format_value(CheckedField field, uint64_t value, char *text, size_t size)
{
    if (field == CHECKED_FLAGS)
        snprintf(text, size, "0x%04x", (unsigned)value);
    else if (field == CHECKED_CRC)
        snprintf(text, size, "%08x", (unsigned)value);
    else
        snprintf(text, size, "%" PRIu64, (uint64_t)value);
}

static void report_name_mismatch(const CentralEntry *entry, uint64_t index)
{
    // The copied name gets its terminating zero here, so name_present must be below
    // LOCAL_NAME_CAPACITY. The field takes this text as it is, while the message takes the
    // displayed form.
    memcpy(local_name_text, local_header.name, local_header.name_present);
    local_name_text[local_header.name_present] = 0;
    const char *local_shown = displayed_name(local_name_text, err_is_terminal, shown_local_name);
    diagnose("lh_mismatch", RESULT_ERROR,
             {{"index", index, nullptr},
              {"field", 0, "name"},
              {"local", 0, local_name_text},
              {"central", 0, entry->name}},
             "error:  file #%" PRIu64 " (%s): its local header names it %s\n", (uint64_t)index,
             shown(entry->name), local_shown);
}

static void report_value_mismatch(const CentralEntry *entry, uint64_t index,
                                  const MemberCheck *check, CheckedField field)
{
    // The longest value is a 64-bit decimal of 20 digits, which fits with its terminating zero.
    char local[24], central[24];
    format_value(field, check->local_value[field], local, sizeof local);
    format_value(field, check->central_value[field], central, sizeof central);
    const char *key = field_words[field].key;
    // In JSON the CRC stays the 8-digit string; the others are numbers.
    if (field == CHECKED_CRC)
        diagnose("lh_mismatch", RESULT_ERROR,
                 {{"index", index, nullptr},
                  {"field", 0, key},
                  {"local", 0, local},
                  {"central", 0, central}},
                 "error:  file #%" PRIu64 " (%s): local %s %s, central %s\n", (uint64_t)index,
                 shown(entry->name), field_words[field].word, local, central);
    else
        diagnose("lh_mismatch", RESULT_ERROR,
                 {{"index", index, nullptr},
                  {"field", 0, key},
                  {"local", check->local_value[field], nullptr},
                  {"central", check->central_value[field], nullptr}},
                 "error:  file #%" PRIu64 " (%s): local %s %s, central %s\n", (uint64_t)index,
                 shown(entry->name), field_words[field].word, local, central);
}

// The comparisons with the local header, for a selected member.
static int report_member_findings(const CentralEntry *entry, uint64_t index,
                                  const MemberCheck *check)
{
    int rc = RESULT_OK;
    // A missing header does not end the function: the findings below are still looked at, so
    // check_member has to leave them set in that case too.
    if (!check->header_found) {
        diagnose("lh_missing", RESULT_ERROR,
                 {{"index", index, nullptr}, {"offset", check->header_offset, nullptr}},
                 "error:  local header of file #%" PRIu64 " (%s) not found at offset %" PRId64 "\n",
                 (uint64_t)index, shown(entry->name), check->header_offset);
        rc = RESULT_ERROR;
    }
    if (check->mismatches & (1U << CHECKED_NAME))
        report_name_mismatch(entry, index);
    // mismatches holds one bit per field, numbered as in field_words: 0x0A has bits 1 and 3 set
    // and reports the method, then the CRC. The name has its own report above, so the loop starts
    // behind it.
    for (int field = CHECKED_METHOD; field < CHECKED_FIELD_COUNT; ++field) {
        if (check->mismatches & (1U << field))
            report_value_mismatch(entry, index, check, (CheckedField)field);
    }
    if (check->mismatches != 0)
        rc = RESULT_ERROR;
    if (check->time_differs) {
        diagnose("lh_time", RESULT_WARNING, {{"index", index, nullptr}},
                 "warning:  file #%" PRIu64 " (%s): local date/time differ from the central ones\n",
                 (uint64_t)index, shown(entry->name));
        // worse() keeps an error found above from being lowered to a warning.
        rc = worse(rc, RESULT_WARNING);
    }
    if (check->extra_malformed) {
        diagnose("lh_extra", RESULT_WARNING, {{"index", index, nullptr}},
                 "warning:  file #%" PRIu64 " (%s): local extra field malformed\n", (uint64_t)index,
                 shown(entry->name));
        rc = worse(rc, RESULT_WARNING);
    }
    if (check->stored_sizes_differ) {
        diagnose("stored_size", RESULT_ERROR, {{"index", index, nullptr}},
                 "error:  file #%" PRIu64 " (%s) is stored but its sizes differ\n", (uint64_t)index,
                 shown(entry->name));
        rc = RESULT_ERROR;
    }
    return rc;
}

// Overlaps, runs into the directory and gaps concern the layout of the file and are reported for
// unselected members as well; only the duplicate name depends on the selection.
static int report_record_findings(const CentralEntry *entry, uint64_t index,
                                  const RecordFindings *findings, bool selected)
{
    int rc = RESULT_OK;
    if (findings->overlap) {
        diagnose("overlap", RESULT_ERROR,
                 {{"index", index, nullptr}, {"other_index", findings->overlapped_index, nullptr}},
                 "error:  file #%" PRIu64 " (%s) begins inside file #%" PRIu64
                 ": members overlap\n",
                 (uint64_t)index, shown(entry->name), (uint64_t)findings->overlapped_index);
        rc = RESULT_ERROR;
    }
    if (findings->into_directory) {
        diagnose("into_directory", RESULT_ERROR,
                 {{"index", index, nullptr}, {"bytes", findings->into_directory_bytes, nullptr}},
                 "error:  file #%" PRIu64 " (%s) runs %" PRIu64
                 " bytes into the central directory\n",
                 (uint64_t)index, shown(entry->name), as_count(findings->into_directory_bytes));
        rc = RESULT_ERROR;
    }
    // The gap lies in front of this member, so the message names the earlier member first and this
    // one second.
    if (findings->gap) {
        diagnose("gap", RESULT_WARNING,
                 {{"index", index, nullptr},
                  {"offset", findings->gap_offset, nullptr},
                  {"bytes", findings->gap_bytes, nullptr}},
                 "warning:  %" PRIu64 " bytes between file #%" PRIu64 " and file #%" PRIu64
                 " (offset %" PRIu64 ")\n",
                 as_count(findings->gap_bytes), (uint64_t)findings->gap_previous_index,
                 (uint64_t)index, as_count(findings->gap_offset));
        rc = worse(rc, RESULT_WARNING);
    }
    if (findings->duplicate && selected) {
        diagnose("duplicate_name", RESULT_WARNING,
                 {{"index", index, nullptr}, {"other_index", findings->duplicate_index, nullptr}},
                 "warning:  file #%" PRIu64 " has the name of file #%" PRIu64 "\n", (uint64_t)index,
                 (uint64_t)findings->duplicate_index);
        rc = worse(rc, RESULT_WARNING);
    }
    return rc;
}

int check_walked_member(const CentralEntry *entry, uint64_t index, bool selected)
{
    MemberCheck check;
    // Has to come first: it fills check, which place_record needs, and local_header, which the
    // name report reads.
    check_member(&window, entry, walk_compensation, &local_header, &check);
    RecordFindings findings;
    // Done for unselected members too, so that the track knows their records when later ones are
    // placed.
    place_record(&track, index, (const uint8_t *)entry->name, entry->name_size, &check, &findings);
    int rc = selected ? report_member_findings(entry, index, &check) : RESULT_OK;
    return worse(rc, report_record_findings(entry, index, &findings, selected));
}

// Call it after the last check_walked_member, while the window and table memory are still held,
// since the summary is drawn from the track.
int report_layout_findings(void)
{
    LayoutSummary summary;
    summarize_layout(&window, &track, &summary);
    int rc = RESULT_OK;
    if (summary.before_directory) {
        diagnose(
            "before_directory", RESULT_WARNING,
            {{"offset", summary.before_offset, nullptr}, {"bytes", summary.before_bytes, nullptr}},
            "\nwarning:  %" PRIu64 " bytes between the last member and the central directory "
            "(offset %" PRIu64 ")\n",
            as_count(summary.before_bytes), as_count(summary.before_offset));
        rc = RESULT_WARNING;
    }
    if (summary.overlap_total) {
        // Two buffers, because both formatted numbers are used in the same message.
        char total[EXACT_TEXT_SIZE], excess[EXACT_TEXT_SIZE];
        diagnose("overlap_total", RESULT_ERROR,
                 {{"bytes", summary.total, nullptr}, {"excess", summary.excess, nullptr}},
                 "\nerror:  the members' records add up to %s bytes, %s more than the file "
                 "holds before the central directory: members overlap\n",
                 format_exact(summary.total, total), format_exact(summary.excess, excess));
        // Replaces a warning from above, as the error is the worse of the two. With records adding
        // up to 1500 bytes and an excess of 500, the file holds 1000 before the directory.
        rc = RESULT_ERROR;
    }
    return rc;
}
