// report/walk.cpp: selection in command-line order, the totals, and the
// check that the end record follows the last member. The walk never seeks
// on its own account: it consumes the directory strictly in order.
#include "report/walk.h"

#include <cinttypes>
#include <cstdint>
#include <cstring>

#include "archive/diagnostic.h"
#include "archive/entry.h"
#include "archive/field_reader.h"
#include "archive/member_text.h"
#include "archive/result.h"
#include "archive/zip64_extra.h"
#include "match/wildcard.h"
#include "report/check_report.h"
#include "report/name_text.h"
#include "platform/platform.h"

bool *filespec_used = nullptr;

bool allocate_filespec_marks(int count)
{
    release_filespec_marks();
    if (count <= 0)
        return true;
    filespec_used = (bool *)platform_alloc((size_t)count * sizeof(bool));
    if (filespec_used == nullptr)
        return false;
    for (int i = 0; i < count; ++i)
        filespec_used[i] = false;
    return true;
}

void release_filespec_marks(void)
{
    platform_free(filespec_used);
    filespec_used = nullptr;
}

// A filespec selects a member by its name's bytes or by its text, so that
// what a user types as the shown name selects it too.
static bool matches(const char *name, const char *text, const char *filespec)
{
    if (match_filespec(name, filespec))
        return true;
    return text != name && match_filespec(text, filespec);
}

// Marks each filespec the member matches. Once a member is selected, only
// the filespecs that selected nothing yet are tried, so a long list of
// filespecs that all match costs what one would.
bool is_selected(const char *name, const char *text, const ListingOptions *options)
{
    if (options->all_files)
        return true;
    bool selected = false;
    for (int i = 0; i < options->filespec_count; ++i) {
        if (selected && filespec_used[i])
            continue;
        if (matches(name, text, options->filespecs[i])) {
            filespec_used[i] = true;
            selected = true;
        }
    }
    return selected;
}

static bool some_filespec_unused(const ListingOptions *options)
{
    for (int i = 0; i < options->filespec_count; ++i) {
        if (!filespec_used[i])
            return true;
    }
    return false;
}

// A sum of 64-bit sizes as a word and the count of its carries: an add and
// an add of the carry a member, where a 128-bit total went through memory.
struct SizeSum {
    uint64_t low;
    uint64_t carries;
};

static inline void add_size(SizeSum *sum, uint64_t size)
{
    sum->carries += __builtin_add_overflow(sum->low, size, &sum->low);
}

static ExactCount size_sum_value(const SizeSum *sum)
{
    const ExactCount carry_value = (ExactCount)UINT64_MAX + 1;
    return (ExactCount)sum->low + (ExactCount)sum->carries * carry_value;
}

// What a walk counts of the members it lists, added to its state's totals
// once, when it ends.
struct WalkCounts {
    uint64_t listed;
    SizeSum uncompressed;
    SizeSum compressed; // of the plain members; an encrypted one is counted in the totals
};

static void count_member(WalkCounts *counts, WalkTotals *totals, const CentralEntry *entry,
                         EncryptionOverhead overhead)
{
    ++counts->listed;
    add_size(&counts->uncompressed, entry->unpacked_size);
    // What an encrypted member adds may be negative.
    if ((entry->header.flags & FLAG_ENCRYPTED) == 0)
        add_size(&counts->compressed, entry->packed_size);
    else
        totals->compressed += encrypted_data_size(entry, overhead);
}

static void add_counts(WalkTotals *totals, const WalkCounts *counts)
{
    totals->listed += counts->listed;
    totals->uncompressed += size_sum_value(&counts->uncompressed);
    totals->compressed += size_sum_value(&counts->compressed);
}

// Out of the walk's way: the setup of its call would cost every member.
__attribute__((cold, noinline)) static int warn_zip64_too_short(uint64_t index)
{
    diagnose("zip64_extra_too_short", RESULT_WARNING, {{"index", index, nullptr}},
             "warning:  zip64 extra field of file #%" PRIu64 " is too short\n", index);
    return RESULT_WARNING;
}

// Takes the ZIP64 values of a member whose header holds a sentinel from
// its loaded extra field. Returns RESULT_OK, or RESULT_WARNING (the ZIP64
// block too short, warning written). Inline in the walk: most members of
// a large archive come through here.
__attribute__((always_inline)) static inline int take_zip64_values(CentralEntry *entry,
                                                                   uint64_t index)
{
    if (take_zip64_extra_values(entry, entry->extra, entry->extra_size) != ZIP64_EXTRA_TOO_SHORT)
        return RESULT_OK;
    return warn_zip64_too_short(index);
}

// Every member's extra field is read here, once, for the ZIP64 values and
// for whichever printer shows it. A field that cannot be loaded is left to
// the printers to report, except where its ZIP64 values are needed before
// anything is printed. Returns RESULT_OK, RESULT_WARNING (the ZIP64 block
// too short, warning written) or RESULT_READ_FAILED.
static int load_extra_field(ArchiveInput *in, CentralEntry *entry, uint64_t index)
{
    uint16_t length = entry->header.extra_length;
    entry->extra = nullptr;
    entry->extra_size = 0;
    entry->extra_cut = 0;
    entry->extra_state = EXTRA_LOADED;
    if (length == 0)
        return RESULT_OK;
    bool values_needed = has_zip64_sentinel(&entry->header);
    if (length > extra_field_limit) {
        entry->extra_state = EXTRA_TOO_LONG;
        if (!values_needed)
            return RESULT_OK;
        entry->extra_state = EXTRA_STEPPED_OVER;
        return refuse_extra_field(in, length);
    }
    size_t held;
    const uint8_t *field = read_extra_field(in, length, &held);
    if (held == 0) {
        entry->extra_state = EXTRA_MISSING;
        return values_needed ? RESULT_READ_FAILED : RESULT_OK;
    }
    entry->extra = field;
    entry->extra_size = length;
    entry->extra_cut = length - held;
    if (held < length)
        entry->extra_state = EXTRA_LOADED_CUT;
    return values_needed ? take_zip64_values(entry, index) : RESULT_OK;
}

// Copies the name into entry_name and terminates it; most names are 16 to
// 64 bytes long, copied inline.
static void copy_name(const uint8_t *name, uint32_t length)
{
    char *to = entry_name;
    if (length >= 16 && length <= 64)
        copy_name_bytes(to, name, length);
    else
        memcpy(to, name, length);
    to[length] = 0;
}

// The member's whole record (header, name, extra field and comment) lies
// in the block held: decoded there behind one bounds check, the name copied
// once, the extra field left in place (nothing read of the member loads
// another block). Leaves the reader behind the extra field, the values in
// effect set but for the ZIP64 ones; false, having read nothing, for the
// reads of read_member to take over. entry->name is entry_name already.
static bool read_member_in_block(ArchiveInput *in, CentralEntry *entry, uint32_t central_word)
{
    int32_t remaining = in->remaining;
    if (remaining < ENTRY_HEADER_SIZE)
        return false;
    const uint8_t *record = in->buffer + in->cursor;
    if (get_u32_le(record) != central_word)
        return false;
    uint32_t name_length = get_u16_le(record + 28);
    uint32_t extra_length = get_u16_le(record + 30);
    uint32_t comment_length = get_u16_le(record + 32);
    uint32_t taken = ENTRY_HEADER_SIZE + name_length + extra_length;
    if (taken + comment_length > (uint32_t)remaining || extra_length > extra_field_limit)
        return false;
    // First: its byte stores could alias anything read before them, so
    // the values decoded behind it stay in registers for the walk.
    const uint8_t *name = record + ENTRY_HEADER_SIZE;
    copy_name(name, name_length);
    entry_name_length = name_length; // put_name copies entry_name by it
    decode_central_header(record, &entry->header);
    take_recorded_values(entry);
    entry->name_size = name_length;
    entry->extra = extra_length == 0 ? nullptr : name + name_length;
    entry->extra_size = extra_length;
    entry->extra_cut = 0;
    entry->extra_state = EXTRA_LOADED;
    in->cursor += (int32_t)taken;
    in->remaining -= (int32_t)taken;
    return true;
}

// Reads one member's signature, header, name and extra field, and the
// values in effect. Returns RESULT_OK, RESULT_WARNING (name cut, ZIP64
// block too short), or a code that ends the walk.
static int read_member(ArchiveInput *in, CentralEntry *entry, uint64_t index, uint32_t central_word)
{
    if (read_member_in_block(in, entry, central_word))
        return has_zip64_sentinel(&entry->header) ? take_zip64_values(entry, index) : RESULT_OK;
    // Under -r the listing goes on from the local headers: an error, not
    // the end of the run.
    int missing_code = in->recovering ? RESULT_ERROR : RESULT_SEVERE;
    uint8_t signature[SIGNATURE_SIZE];
    int delivered = read_bytes(in, signature, SIGNATURE_SIZE);
    if (delivered <= 0)
        return RESULT_READ_FAILED;
    if (memcmp(signature, central_signature, (size_t)delivered) != 0) {
        diagnose("bad_header_signature", missing_code, {{"index", index, nullptr}},
                 "error:  expected central file header signature not found (file #%" PRIu64 ").\n",
                 index);
        return RESULT_SEVERE;
    }
    if (delivered < SIGNATURE_SIZE)
        return RESULT_READ_FAILED;
    int s = read_entry_header(in, &entry->header);
    if (s != RESULT_OK)
        return s;
    int rc = read_field(in, entry->header.name_length, ReadName);
    if (rc > RESULT_WARNING)
        return rc;
    entry->name_size = entry_name_length;
    take_recorded_values(entry);
    return worse(rc, load_extra_field(in, entry, index));
}

enum EndFollows { END_FOUND, MORE_ENTRIES, OTHER_BYTES };

// What follows the last member counted: the ZIP64 end record where one was
// found, the end record otherwise, or another central header.
static EndFollows what_follows_directory(ArchiveInput *in, const EndCentralRecord *end)
{
    const uint8_t *expected = end->zip64.record_found ? zip64_end_signature : end_signature;
    uint8_t signature[SIGNATURE_SIZE];
    if (read_bytes(in, signature, SIGNATURE_SIZE) != SIGNATURE_SIZE)
        return OTHER_BYTES;
    if (memcmp(signature, expected, SIGNATURE_SIZE) == 0)
        return END_FOUND;
    if (memcmp(signature, central_signature, SIGNATURE_SIZE) == 0)
        return MORE_ENTRIES;
    return OTHER_BYTES;
}

// A count below what the directory holds hides the entries behind it: an
// error, so an inspection before extracting does not pass for complete.
static int report_uncounted_entries(const EndCentralRecord *end)
{
    if (end->entries_total == 0)
        diagnose("uncounted_entries", RESULT_ERROR, {{"entries", 0, nullptr}},
                 "\nerror:  the central directory holds more entries than its end record "
                 "counts;\n        none of its entries are listed\n");
    else
        diagnose("uncounted_entries", RESULT_ERROR, {{"entries", end->entries_total, nullptr}},
                 "\nerror:  the central directory holds more entries than its end record "
                 "counts;\n        the entries after #%" PRIu64 " are not listed\n",
                 end->entries_total - 1);
    return RESULT_ERROR;
}

static int check_end_of_directory(ArchiveInput *in, const EndCentralRecord *end)
{
    EndFollows follows = what_follows_directory(in, end);
    if (follows == END_FOUND)
        return RESULT_OK;
    if (follows == MORE_ENTRIES)
        return report_uncounted_entries(end);
    if (end->zip64.record_found)
        diagnose("zip64_record_not_after_directory", RESULT_WARNING, {},
                 "\nwarning:  didn't find zip64 end-of-central-dir signature at end of "
                 "central dir.\n");
    else
        diagnose("end_record_not_after_directory", RESULT_WARNING, {},
                 "\nwarning:  didn't find end-of-central-dir signature at end of central "
                 "dir.\n");
    return RESULT_WARNING;
}

static bool walk_stopped = false;
static uint64_t walk_stop_index = 0;

// The walk ends in member index, having read walked members: a listing
// for programs says which.
static int stop_walk(int rc, uint64_t index, WalkState *state, uint64_t walked)
{
    walk_stopped = true;
    walk_stop_index = index;
    if (walked > 0)
        state->walked = walked;
    return rc;
}

bool walk_stopped_in_member(uint64_t *index)
{
    *index = walk_stop_index;
    return walk_stopped;
}

void forget_walk_stop(void)
{
    walk_stopped = false;
}

// The walk itself, its counts added to state's totals by walk_entries
// however it ends.
__attribute__((always_inline)) static inline int
walk_members(ArchiveInput *in, const EndCentralRecord *end, const ListingOptions *options,
             const FormatPrinters *printers, WalkState *state, WalkCounts *counts)
{
    CentralEntry entry = {};
    entry.name = entry_name; // every way of reading a member reads its name there
    entry.text = entry_name; // unless the text is needed, once for every member
    // None of these changes during a walk.
    const uint64_t entries = end->entries_total;
    const bool check = options->check;
    const bool select_all = options->all_files;
    // A terminal that shows UTF-8 shows the text; filespecs match it
    // whatever the output.
    const bool text_needed = out_shows_utf8 || !select_all;
    const EncryptionOverhead overhead = printers->overhead;
    const uint32_t central_word = get_u32_le(central_signature); // a register, not a load
    int rc = RESULT_OK;
    if (check)
        begin_member_checks(in);
    // Nothing is allocated by the count: a count far beyond what the
    // directory holds ends at the first missing signature.
    // How many were read, and whether one was selected, is set where the
    // walk ends, not for every member.
    for (uint64_t index = 0; index < entries; ++index) {
        int s = read_member(in, &entry, index, central_word);
        if (s > RESULT_WARNING)
            return stop_walk(s, index, state, index);
        rc = worse(rc, s);
        state->last_local_offset = entry.local_offset;
        if (text_needed)
            entry.text = member_name_text(&entry);
        bool selected = select_all || is_selected(entry.name, entry.text, options);
        if (selected) {
            s = printers->member(in, &entry, index);
            if (s <= RESULT_WARNING)
                count_member(counts, &state->totals, &entry, overhead);
            else
                state->nothing_selected = false;
        } else {
            s = skip_rest_of_entry(in, &entry);
        }
        if (s > RESULT_WARNING)
            return stop_walk(s, index, state, index + 1);
        // Behind the member's line, or where it would be.
        if (check)
            rc = worse(rc, check_walked_member(&entry, index, selected));
    }
    if (entries > 0)
        state->walked = entries;
    if (check)
        rc = worse(rc, report_layout_findings());
    if (end->end_record_offset < 0)
        return rc;
    return worse(rc, check_end_of_directory(in, end));
}

int walk_entries(ArchiveInput *in, const EndCentralRecord *end, const ListingOptions *options,
                 const FormatPrinters *printers, WalkState *state)
{
    WalkCounts counts = {};
    int rc = walk_members(in, end, options, printers, state, &counts);
    add_counts(&state->totals, &counts);
    if (counts.listed > 0)
        state->nothing_selected = false;
    return rc;
}

int close_listing(const ArchiveInput *in, const WalkState *state, const ListingOptions *options,
                  const FormatPrinters *printers)
{
    bool some_not_found = !options->all_files && some_filespec_unused(options);
    if (some_not_found)
        printers->not_found(in, options, filespec_used);
    if (options->all_files || !state->nothing_selected)
        printers->totals(&state->totals, options);
    // What was asked for is not there: a script testing for a member by
    // the exit code must not be told it is.
    return some_not_found ? RESULT_WARNING : RESULT_OK;
}

int walk_central_directory(ArchiveInput *in, const EndCentralRecord *end,
                           const ListingOptions *options, const FormatPrinters *printers)
{
    WalkState state = {{0, 0, 0}, true, 0, 0};
    int rc = walk_entries(in, end, options, printers, &state);
    if (rc > RESULT_ERROR)
        return rc;
    return worse(rc, close_listing(in, &state, options, printers));
}
