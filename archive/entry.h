// archive/entry.h: one member as the printers receive it: its central
// header as recorded, its name, and the values in effect, which are the
// header's own unless its ZIP64 extra field supplies them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "archive/exact_count.h"
#include "archive/format_codes.h"
#include "archive/layout.h"
#include "archive/reader.h"
#include "archive/result.h"

// The values a ZIP64 extra field can supply, in the order it holds them.
enum Zip64Field : unsigned {
    ZIP64_UNCOMPRESSED_SIZE = 1,
    ZIP64_COMPRESSED_SIZE = 2,
    ZIP64_LOCAL_OFFSET = 4,
    ZIP64_DISK_NUMBER = 8,
};

// The values above in the block's order (field i is 1 << i), with the
// names the listings give them: the JSON key, and the verbose report's
// words.
struct Zip64ValueName {
    unsigned field;
    const char *key;
    const char *words;
};
extern const Zip64ValueName zip64_value_names[4];

// What the walk could do with a member's extra field. Only a printer that
// shows the field reports why it is missing (pass_extra_field), at the
// point where its output can say so.
enum ExtraFieldState : uint8_t {
    EXTRA_LOADED,       // extra holds it whole (an empty field is loaded too)
    EXTRA_LOADED_CUT,   // extra holds it, the file ending inside it (extra_cut bytes)
    EXTRA_MISSING,      // the file ends before it; the reader stands before it
    EXTRA_TOO_LONG,     // longer than extra_field_limit; the reader stands before it
    EXTRA_STEPPED_OVER, // too long, and its ZIP64 values were needed: warned, passed
};

struct CentralEntry {
    CentralEntryHeader header; // the 46 bytes as recorded
    const char *name;          // the name as read, terminated
    size_t name_size;          // the bytes of the name read (it may hold a zero byte)
    // The name as text (archive/member_text.h), terminated; name itself
    // unless the walk needed the text and it differs.
    const char *text;
    // The extra field, read once by the walk; nullptr when it is empty or
    // was not loaded. It may lie in the reader's block: the walk leaves it
    // there only when the member's comment lies in that block too, so that
    // nothing read of the member loads another block over it.
    const uint8_t *extra;
    size_t extra_size; // header.extra_length when loaded, 0 otherwise
    size_t extra_cut;  // bytes of a loaded field behind the end of the file (zeros in extra)
    ExtraFieldState extra_state;
    // The values in effect, unsigned and exact.
    uint64_t unpacked_size;
    uint64_t packed_size;
    uint64_t local_offset;
    uint32_t first_disk;
    unsigned zip64_fields; // the Zip64Field values taken from the extra field
};

// The bytes of a loaded extra field that the file holds: those behind its
// end are not the archive's.
inline size_t extra_bytes_held(const CentralEntry *entry)
{
    return entry->extra_size - entry->extra_cut;
}

// Sets the values in effect from the header as recorded; nothing taken
// from the extra field. The text is left as it is: the walk sets it.
inline void take_recorded_values(CentralEntry *entry)
{
    const CentralEntryHeader *header = &entry->header;
    entry->unpacked_size = (uint32_t)header->unpacked_size;
    entry->packed_size = (uint32_t)header->packed_size;
    entry->local_offset = (uint32_t)header->local_offset;
    entry->first_disk = header->first_disk;
    entry->zip64_fields = 0;
}

// What an encrypted member's compressed size holds that is not compressed
// data, as a listing counts it.
enum EncryptionOverhead {
    OVERHEAD_HEADER, // the 12-byte encryption header, for every encrypted member
    OVERHEAD_AES,    // the same, but for an AES-encrypted member with a
                     // well-formed AES block, its salt, verifier and
                     // authentication code instead
};

// The size of the member's compressed data: its compressed size, less the
// overhead of an encrypted member. Negative when a damaged encrypted member
// records fewer bytes than the overhead takes.
ExactCount encrypted_data_size(const CentralEntry *entry, EncryptionOverhead overhead);
inline ExactCount compressed_data_size(const CentralEntry *entry, EncryptionOverhead overhead)
{
    // Inline for the plain member: every listed member is counted.
    if ((entry->header.flags & FLAG_ENCRYPTED) == 0)
        return entry->packed_size;
    return encrypted_data_size(entry, overhead);
}

// For a printer that shows the extra field, where it shows it: leaves the
// reader behind the field. Returns RESULT_OK when entry->extra holds it or
// when it is too long to load (then warned about here unless the walk did,
// and stepped over; entry->extra is nullptr), RESULT_READ_FAILED when the
// file ends before it.
int pass_extra_field(ArchiveInput *in, const CentralEntry *entry);

// Steps the reader over what is left of the member's fields: its extra
// field, wherever the walk left the reader in it, and its comment. Returns
// RESULT_OK or RESULT_READ_FAILED, exactly as a step over both fields from
// the end of the name would.
int step_over_rest_of_entry(ArchiveInput *in, const CentralEntry *entry);
inline int skip_rest_of_entry(ArchiveInput *in, const CentralEntry *entry)
{
    // Most members end inside the block held, their extra field read whole:
    // the step over the comment stays in the block, as a seek there would.
    if (entry->extra_state == EXTRA_LOADED && entry->header.comment_length < in->remaining) {
        in->cursor += entry->header.comment_length;
        in->remaining -= entry->header.comment_length;
        return RESULT_OK;
    }
    return step_over_rest_of_entry(in, entry);
}
