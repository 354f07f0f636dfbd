// archive/member_check.cpp: the comparisons and the placing of records.
// Sizes of records come from the directory's compressed size, which is
// what an extractor reading the directory goes by; a local header that
// says otherwise is reported as a difference of its own.
#include "archive/member_check.h"

#include <cstring>

#include "archive/format_codes.h"
#include "archive/layout.h"
#include "archive/offsets.h"
#include "archive/surroundings.h"

// A compressed size beyond any file: kept below this so that the end of a
// record is an int64_t that does not overflow.
static const uint64_t SIZE_CAP = (uint64_t)1 << 62;

// Both values are stored even when they agree, so a caller can show the pair; only the bit 1 <<
// field tells whether they differ.
static void compare(MemberCheck *check, CheckedField field, uint64_t local, uint64_t central)
{
    check->local_value[field] = local;
    check->central_value[field] = central;
    if (local != central)
        check->mismatches |= 1U << field;
}

static bool name_differs(const LocalHeaderRecord *local, const CentralEntry *entry)
{
    // The recorded lengths decide first. With equal lengths only the name_present bytes are
    // compared, so a name that is only partly present counts as equal when those bytes match.
    return local->name_length != entry->name_size ||
           memcmp(local->name, entry->name, local->name_present) != 0;
}

// The CRC and sizes an extractor reading the local header would take: the
// header's own (its ZIP64 block's), or the descriptor's when bit 3 is set.
// Returns the descriptor's length in the record.
static int compare_values(ForwardWindow *window, const CentralEntry *entry,
                          const LocalHeaderRecord *local, MemberCheck *check)
{
    uint32_t central_crc = (uint32_t)entry->header.crc;
    DescriptorValues local_values = {local->crc, local->packed_size, local->unpacked_size};
    int descriptor_length = 0;
    if (local->flags & FLAG_DATA_DESCRIPTOR) {
        DescriptorValues expected = {central_crc, entry->packed_size, entry->unpacked_size};
        // Tells the descriptor reader to expect 8-byte size fields. A size at or above the 32-bit
        // sentinel cannot be held in a 4-byte field.
        bool wide = local->zip64_block || entry->packed_size >= SENTINEL_32 ||
                    entry->unpacked_size >= SENTINEL_32;
        // The descriptor is sought where the directory's packed size ends the data, because with
        // bit 3 set the local header's own sizes may be zero.
        int64_t at = local->data_offset +
                     (int64_t)(entry->packed_size < SIZE_CAP ? entry->packed_size : SIZE_CAP);
        DataDescriptor descriptor;
        // Behind the end of the file there is nothing to compare.
        if (!read_data_descriptor(window, at, wide, &expected, &descriptor))
            return 0;
        // From here the descriptor's values replace the header's. When no descriptor could be
        // read, the return above leaves the CRC and size fields zeroed and without mismatch bits.
        local_values = {descriptor.crc, descriptor.packed_size, descriptor.unpacked_size};
        descriptor_length = descriptor.length;
    }
    compare(check, CHECKED_CRC, local_values.crc, central_crc);
    compare(check, CHECKED_COMPRESSED_SIZE, local_values.packed_size, entry->packed_size);
    compare(check, CHECKED_UNCOMPRESSED_SIZE, local_values.unpacked_size, entry->unpacked_size);
    return descriptor_length;
}

// Starts by clearing *check, so when the header is not found the record positions stay 0 and no
// mismatch is set; test header_found before using them.
void check_member(ForwardWindow *window, const CentralEntry *entry, int64_t compensation,
                  LocalHeaderRecord *local, MemberCheck *check)
{
    const CentralEntryHeader *header = &entry->header;
    *check = MemberCheck{};
    check->header_offset = add_offsets((int64_t)entry->local_offset, compensation);
    // Needs the directory alone, so it is settled before the local header is read and holds even
    // if that is not found. Encrypted members are left out because encryption can add bytes to
    // stored data.
    check->stored_sizes_differ = header->method == METHOD_STORED &&
                                 !(header->flags & FLAG_ENCRYPTED) &&
                                 entry->packed_size != entry->unpacked_size;
    check->header_found = read_local_header(window, check->header_offset, local);
    if (!check->header_found)
        return;
    if (name_differs(local, entry))
        check->mismatches |= 1U << CHECKED_NAME;
    compare(check, CHECKED_METHOD, local->method, header->method);
    check->local_value[CHECKED_FLAGS] = local->flags;
    check->central_value[CHECKED_FLAGS] = header->flags;
    // XOR leaves the differing bits and the mask keeps bits 0 and 3: 0x0808 against 0x0800 gives
    // 0x0008, a mismatch, while 0x0800 against 0 gives none, though both values are still stored.
    if ((local->flags ^ header->flags) & COMPARED_FLAGS)
        check->mismatches |= 1U << CHECKED_FLAGS;
    int descriptor_length = compare_values(window, entry, local, check);
    check->time_differs =
        local->dos_date != header->dos_date || local->dos_time != header->dos_time;
    check->extra_malformed = local->extra_malformed;
    uint64_t packed = entry->packed_size < SIZE_CAP ? entry->packed_size : SIZE_CAP;
    check->record_start = check->header_offset;
    // With data at 40, a packed size of 100 and a 16-byte descriptor, the record ends at 156. The
    // cap on packed keeps this sum within int64_t.
    check->record_end = local->data_offset + (int64_t)packed + descriptor_length;
}

void begin_layout(LayoutTrack *track, int64_t directory_start, void *table_memory)
{
    *track = LayoutTrack{};
    track->directory_start = directory_start;
    attach_name_table(&track->names, table_memory);
}

void place_record(LayoutTrack *track, uint64_t index, const uint8_t *name, size_t length,
                  const MemberCheck *check, RecordFindings *findings)
{
    *findings = RecordFindings{};
    // Done before the early return, so that a name is noted, and a duplicate found, even for a
    // member whose header is missing or misplaced.
    findings->duplicate = note_name(&track->names, name, length, index, &findings->duplicate_index);
    // A header the directory places at or past itself is not a member's
    // record between the first member and the directory.
    if (!check->header_found || check->record_start >= track->directory_start)
        return;
    int64_t start = check->record_start, end = check->record_end;
    if (end > track->directory_start) {
        findings->into_directory = true;
        findings->into_directory_bytes = end - track->directory_start;
    }
    // Only the record before, in directory order, is compared. If it spans 100 to 200, a start of
    // 150 is an overlap, 200 is neither, 230 is a gap of 30 bytes at 200, and 50 is neither, since
    // records may be listed out of file order.
    if (track->has_previous) {
        if (start >= track->previous_start && start < track->previous_end) {
            findings->overlap = true;
            findings->overlapped_index = track->previous_index;
        } else if (start > track->previous_end) {
            findings->gap = true;
            findings->gap_offset = track->previous_end;
            findings->gap_bytes = start - track->previous_end;
            findings->gap_previous_index = track->previous_index;
        }
    }
    // start lies below the directory here, so the part kept is cut at the directory and bytes
    // beyond it do not count towards total. last_end below takes the uncut end.
    int64_t kept_end = end < track->directory_start ? end : track->directory_start;
    track->total += kept_end - start;
    if (!track->any_record || start < track->first_start)
        track->first_start = start;
    if (!track->any_record || end > track->last_end)
        track->last_end = end;
    track->any_record = true;
    track->has_previous = true;
    track->previous_index = index;
    track->previous_start = start;
    track->previous_end = end;
}

void summarize_layout(ForwardWindow *window, const LayoutTrack *track, LayoutSummary *summary)
{
    *summary = LayoutSummary{};
    if (!track->any_record)
        return;
    int64_t directory_start = track->directory_start;
    ExactCount room = directory_start - track->first_start;
    // Records that do not overlap cannot add up to more than the span holding them. With the first
    // at 0, the directory at 1000 and lengths 600 and 500, the excess is 100. This also reveals
    // overlaps between records that are not neighbours in the directory.
    if (track->total > room) {
        summary->overlap_total = true;
        summary->total = track->total;
        summary->excess = track->total - room;
    }
    if (track->last_end >= directory_start)
        return;
    int64_t apk_length = apk_signing_block_length(window->handle, directory_start, track->last_end);
    // The block explains the bytes only if it fills them exactly, from the last record's end to
    // the directory; otherwise they are reported as a whole.
    if (apk_length != 0 && directory_start - apk_length == track->last_end) {
        summary->apk_signing_block = apk_length;
        return;
    }
    summary->before_directory = true;
    summary->before_offset = track->last_end;
    summary->before_bytes = directory_start - track->last_end;
}

bool find_front_archive(ForwardWindow *window, int64_t archive_start, int64_t *offset,
                        uint64_t *entries)
{
    // The earliest record whose comment could reach archive_start.
    int64_t lowest = archive_start - END_RECORD_SIZE - 0xFFFF;
    // An archive that starts near the beginning of the file has less than a full record and
    // longest comment in front of it, so the search is clamped to the file's start.
    if (lowest < 0)
        lowest = 0;
    size_t available = 0;
    const uint8_t *bytes = view_bytes(window, lowest, (size_t)(archive_start - lowest), &available);
    if (bytes == nullptr || available < END_RECORD_SIZE)
        return false;
    // Tries the last position that can hold a whole record first, then steps back to 0. The
    // decrement inside the test keeps the unsigned index from wrapping before the body uses it.
    for (size_t at = available - END_RECORD_SIZE + 1; at-- > 0;) {
        if (memcmp(bytes + at, end_signature, SIGNATURE_SIZE) != 0)
            continue;
        uint16_t comment_length = get_u16_le(bytes + at + 20);
        // The comment must end exactly where the archive starts, which rejects chance signatures:
        // with 100 bytes viewed from 0, a record at 70 needs a comment of 8, as 70 + 22 + 8 = 100.
        // The second test rejects a view that came back short of archive_start.
        if ((int64_t)at + END_RECORD_SIZE + comment_length != (int64_t)available ||
            lowest + (int64_t)available != archive_start)
            continue;
        *offset = lowest + (int64_t)at;
        *entries = get_u16_le(bytes + at + 10);
        return true;
    }
    return false;
}
