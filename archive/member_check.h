// archive/member_check.h: what an extractor would find that the directory
// does not say. Each member's local header is compared with its central
// header, and each member's record (local header, data, descriptor) is
// placed against the ones before it and the directory, with memory that
// does not grow with the member count. Nothing here prints.
#pragma once
#include <cstddef>
#include <cstdint>

#include "archive/entry.h"
#include "archive/exact_count.h"
#include "archive/forward_window.h"
#include "archive/local_header.h"
#include "archive/name_table.h"

// The fields whose local and central values are compared, in the order
// their differences are reported.
enum CheckedField {
    CHECKED_NAME,
    CHECKED_METHOD,
    CHECKED_FLAGS,
    CHECKED_CRC,
    CHECKED_COMPRESSED_SIZE,
    CHECKED_UNCOMPRESSED_SIZE,
    CHECKED_FIELD_COUNT,
};

// The flag bits whose disagreement changes how the data is read: the
// encryption bit and the data-descriptor bit.
enum : uint16_t { COMPARED_FLAGS = 0x0009 };

struct MemberCheck {
    int64_t header_offset; // the file position the directory gives
    bool header_found;
    unsigned mismatches; // 1 << CheckedField for each field that differs
    uint64_t local_value[CHECKED_FIELD_COUNT];
    uint64_t central_value[CHECKED_FIELD_COUNT];
    bool time_differs;
    bool extra_malformed;
    bool stored_sizes_differ; // from the directory alone
    // The member's record in the file, when its header was found: from the
    // header to the end of its data, or of its descriptor.
    int64_t record_start;
    int64_t record_end;
};

// Reads the local header of entry (at its offset plus compensation) into
// *local and compares it, and the descriptor behind the data where the
// local flags announce one, with the central header. Cannot fail: a header
// that cannot be read counts as not found.
void check_member(ForwardWindow *window, const CentralEntry *entry, int64_t compensation,
                  LocalHeaderRecord *local, MemberCheck *check);

// Where the records seen so far lie, in O(1) memory.
struct LayoutTrack {
    int64_t directory_start; // file position of the central directory
    bool any_record;
    int64_t first_start; // the lowest record start
    int64_t last_end;    // the highest record end
    bool has_previous;   // the record before, in directory order
    uint64_t previous_index;
    int64_t previous_start;
    int64_t previous_end;
    ExactCount total; // the records' lengths, each cut at the directory
    NameTable names;
};

struct RecordFindings {
    bool overlap; // the record begins inside the previous one
    uint64_t overlapped_index;
    bool into_directory;
    int64_t into_directory_bytes;
    bool gap; // bytes between the previous record and this one
    int64_t gap_offset;
    int64_t gap_bytes;
    uint64_t gap_previous_index;
    bool duplicate; // a member of the same name came before
    uint64_t duplicate_index;
};

// Starts a track for the directory at the file position directory_start,
// its name table in table_memory (NAME_TABLE_BYTES).
void begin_layout(LayoutTrack *track, int64_t directory_start, void *table_memory);

// Places member index, whose name is name (length bytes), by its check.
void place_record(LayoutTrack *track, uint64_t index, const uint8_t *name, size_t length,
                  const MemberCheck *check, RecordFindings *findings);

struct LayoutSummary {
    bool before_directory; // bytes between the last record's end and the directory
    int64_t before_offset;
    int64_t before_bytes;
    int64_t apk_signing_block; // its length when it fills those bytes, else 0
    bool overlap_total;        // the records add up to more than the bytes they lie in
    ExactCount total;
    ExactCount excess;
};

// What the records seen tell about the whole archive.
void summarize_layout(ForwardWindow *window, const LayoutTrack *track, LayoutSummary *summary);

// Whether the bytes in front of an archive that starts at the file
// position archive_start end with another archive's end record, its comment
// reaching exactly to archive_start; its position and entry count then.
bool find_front_archive(ForwardWindow *window, int64_t archive_start, int64_t *offset,
                        uint64_t *entries);
