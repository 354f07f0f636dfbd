// archive/local_scan.h: the members of an archive whose central directory
// cannot be used, found from their local headers by one forward pass. The
// scan knows the format and prints nothing: it hands what it finds, in file
// order, to a sink. It keeps nothing per member, never moves back more than
// 64 bytes, and examines each byte a bounded number of times, so it runs in
// constant memory and linear time on any input, a pipe included.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "archive/scan_window.h"

enum SizesFrom {
    SIZES_FROM_LOCAL_HEADER,
    SIZES_FROM_ZIP64_EXTRA,
    SIZES_FROM_DESCRIPTOR,
    SIZES_UNKNOWN, // bit 3 set and no descriptor found before the end
};

struct LocalDescriptor {
    int64_t offset; // where it starts (its signature, when signed)
    bool is_signed;
    uint8_t width; // of its size fields: 4 or 8
};

// One member as its local header (and descriptor) describe it. Positions
// are positions in the input.
struct LocalMember {
    uint64_t index; // in scan order, from 0
    int64_t offset; // of the local header
    uint8_t needed[2];
    uint16_t flags;
    uint16_t method;
    uint16_t dos_time;
    uint16_t dos_date;
    uint32_t recorded_packed; // the header's size fields as stored
    uint32_t recorded_unpacked;
    uint16_t name_length; // as recorded
    uint16_t extra_length;
    const char *name; // the name bytes present, terminated (entry_name)
    size_t name_size;
    const uint8_t *extra; // the extra field's bytes present
    size_t extra_size;
    bool crc_known;
    uint32_t crc;
    bool sizes_known;
    uint64_t packed_size;
    uint64_t unpacked_size;
    SizesFrom sizes_from;
    bool has_descriptor;
    LocalDescriptor descriptor;
    int64_t data_offset;
    int64_t data_present; // data bytes in the input
    bool cut;             // the input ends inside the member's data
    bool header_cut;      // the input ends inside its header, name or extra field
};

enum ScanEventKind {
    SCAN_MEMBER,
    SCAN_SKIPPED,         // offset, bytes: bytes that belong to no member
    SCAN_DIRECTORY,       // offset, entries, members: a central directory passed
    SCAN_ANOTHER_ARCHIVE, // offset: bytes follow an end record and its comment
    SCAN_NO_DIRECTORY,    // offset: the input ends after a whole member
};

struct ScanEvent {
    ScanEventKind kind;
    const LocalMember *member; // SCAN_MEMBER
    int64_t offset;
    int64_t bytes;
    uint64_t entries;
    uint64_t members; // found since the scan began or the directory before
};

struct ScanSink {
    void (*event)(void *context, const ScanEvent *event);
    void *context;
};

struct ScanPlan {
    int64_t start;
    // Where the scan ends quietly (a directory already listed begins
    // there), or -1 for the end of the input.
    int64_t stop;
    // A member whose header stands at start was listed already: it is
    // passed over, unreported.
    bool skip_first;
    uint64_t members_before; // members listed already, for the first directory's count
};

// The scan's work: every byte a search passes over, hashes or compares,
// and every field a test decodes. Exposed so tests can hold it to a bound.
extern int64_t local_scan_work;

// Scans the source from plan->start as the plan says, handing each finding
// to the sink. The window's buffer is the scan's own.
void scan_local_headers(ScanSource *source, const ScanPlan *plan, const ScanSink *sink);

// A source over an open file, read with positioned reads.
struct ArchiveInput;
ScanSource file_scan_source(ArchiveInput *in);

// A source over a stream that can only be read in order (a pipe): a read
// further on than the last one ended skips the bytes between, and the
// stream's length is known only once its end is read. Positions count
// from the stream's first byte.
struct StreamPosition {
    FILE *file;
    int64_t position; // of the next byte the stream delivers
};
ScanSource stream_scan_source(StreamPosition *stream);
