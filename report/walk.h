// report/walk.h: the loop over the central directory: every member is read,
// selected by the filespecs, printed through the format's printers and
// counted.
#pragma once
#include "archive/layout.h"
#include "archive/reader.h"
#include "report/format_printers.h"
#include "report/listing_options.h"

// Which filespecs selected a member so far, one mark for each of
// listing_options.filespecs; nullptr when there are none.
extern bool *filespec_used;
// Allocates count marks, all clear (none for a count of 0). Returns false
// when no memory is left.
bool allocate_filespec_marks(int count);
void release_filespec_marks(void);

// Walks end->entries_total members from the reader's position, printing
// each selected one through printers, then checks that the end record
// follows and has the closing lines printed: a not-found line (or record)
// for each filespec that selected nothing, then the totals unless nothing
// at all was selected. Returns RESULT_OK;
// RESULT_WARNING after a ZIP64 extra block too short for its header's
// sentinels or a missing end signature (message written), or a filespec
// that selected nothing; RESULT_ERROR when another central header stands where
// the end record should (message written); RESULT_SEVERE on a wrong header
// signature (message written); RESULT_READ_FAILED, without a message, when
// a member's signature, header or fields could not be read, by the walk or
// by a printer. A code above RESULT_WARNING ends the walk at that member:
// nothing behind it is checked or printed. With options->check, each
// member's findings (report/check_report.h) add RESULT_WARNING or
// RESULT_ERROR.
int walk_central_directory(ArchiveInput *in, const EndCentralRecord *end,
                           const ListingOptions *options, const FormatPrinters *printers);

// What a walk has listed and how far it came, for a listing that goes on
// from the local headers behind it.
struct WalkState {
    WalkTotals totals;
    bool nothing_selected;      // start it true
    uint64_t walked;            // entries read
    uint64_t last_local_offset; // the local header offset (in effect) of the last one read
};

// The walk of walk_central_directory without its closing lines, adding to
// state: the entries, then (when end->end_record_offset is not negative)
// the check that the end record follows. Returns as walk_central_directory
// does but for the filespecs' warning, which close_listing gives.
int walk_entries(ArchiveInput *in, const EndCentralRecord *end, const ListingOptions *options,
                 const FormatPrinters *printers, WalkState *state);

// The closing lines of what state holds: a not-found line for each
// filespec that selected nothing (then returns RESULT_WARNING), and the
// totals unless nothing at all was selected (RESULT_OK when every filespec
// selected something).
int close_listing(const ArchiveInput *in, const WalkState *state, const ListingOptions *options,
                  const FormatPrinters *printers);

// Whether the filespecs select a member by its name or its text (text may
// be name itself; every member without filespecs), marking each filespec
// that does.
bool is_selected(const char *name, const char *text, const ListingOptions *options);

// Whether the last walk stopped while reading a member (the code that
// ended it above RESULT_WARNING), and which: *index, from 0.
bool walk_stopped_in_member(uint64_t *index);
// Forgets it, at the start of a run.
void forget_walk_stop(void);
