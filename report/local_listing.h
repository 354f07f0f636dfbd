// report/local_listing.h: what the local-header scan finds, as the user sees
// it: each member in the chosen format, the messages about cut members,
// bytes that belong to no member and directories passed, and the totals.
#pragma once
#include <cstdint>

#include "archive/reader.h"
#include "report/listing_options.h"
#include "report/walk.h"

enum LocalListingReason {
    REASON_NO_END_RECORD,
    REASON_NO_CENTRAL_DIRECTORY,
    REASON_BAD_HEADER_SIGNATURE,
    REASON_STREAM, // read in order: no end record can be looked for
};

struct LocalListingPlan {
    int64_t start;   // file position the scan begins at
    int64_t stop;    // where it ends quietly, or -1
    bool skip_first; // the member at start was listed from the directory
    uint64_t members_before;
    LocalListingReason reason;
    // The warning that the listing comes from local headers is written
    // before the scan; otherwise before the first member it finds.
    bool announce_first;
};

// Scans the open archive as the plan says, printing each selected member
// found through printers->local_member and adding it to state. Returns the
// worst code of the messages written: RESULT_OK, RESULT_WARNING or
// RESULT_ERROR.
int list_local_members(ArchiveInput *in, const LocalListingPlan *plan,
                       const ListingOptions *options, const FormatPrinters *printers,
                       WalkState *state);
// The same through a source of the caller's, such as a stream read in order.
struct ScanSource;
int list_local_members_from(ScanSource *source, const LocalListingPlan *plan,
                            const ListingOptions *options, const FormatPrinters *printers,
                            WalkState *state);
