// report/local_listing.cpp: the sink of the local-header scan. A message
// about one member follows its line at once; one about the archive is set
// off by blank lines where the scan meets its cause.
#include "report/local_listing.h"

#include <cinttypes>

#include "archive/diagnostic.h"
#include "archive/display_text.h"
#include "archive/exact_count.h"
#include "archive/field_reader.h"
#include "archive/format_codes.h"
#include "archive/local_scan.h"
#include "archive/offsets.h"
#include "archive/result.h"
#include "platform/platform.h"

// Turns the events of a local-header scan into member lines, totals and messages, and folds the
// severity of those messages into one result code. Both entry points end in a LocalListing built
// on the stack, which travels through the scan as the sink's context; take_event gets it back and
// hands members and directories to their own handlers. Lines go out through the caller's printers
// and totals into the caller's WalkState, so they outlast the call, while announced and rc start
// afresh with each scan.
struct LocalListing {
    const ListingOptions *options;
    const FormatPrinters *printers;
    WalkState *state;
    const LocalListingPlan *plan;
    bool announced;
    int rc;
};

// Working buffer for displayed_name, shared by all calls: a name it returns must be written out
// before the next one is asked for.
static char shown_name[NAME_CAPACITY];

// REASON_NO_END_RECORD leaves the switch for the final return, which also answers for a value
// outside the enum, so the result is never null.
static const char *reason_word(LocalListingReason reason)
{
    switch (reason) {
    case REASON_NO_END_RECORD:
        break;
    case REASON_NO_CENTRAL_DIRECTORY:
        return "no_central_directory";
    case REASON_BAD_HEADER_SIGNATURE:
        return "bad_header_signature";
    case REASON_STREAM:
        return "stream";
    }
    return "no_end_record";
}

// May be called for every member: the flag lets only the first call write, whether that comes from
// the plan's announce_first or from the first member found.
static void announce(LocalListing *listing)
{
    if (listing->announced)
        return;
    listing->announced = true;
    diagnose("local_listing", RESULT_WARNING,
             {{"reason", 0, reason_word(listing->plan->reason)},
              {"offset", listing->plan->start, nullptr}},
             "\nwarning:  members listed from their local headers, not from a central "
             "directory\n");
    // Even an otherwise faultless scan therefore returns at least RESULT_WARNING once it has
    // announced itself.
    listing->rc = worse(listing->rc, RESULT_WARNING);
}

// A cut member adds what is known of it.
static void count_local_member(WalkState *state, const LocalMember *member)
{
    // Done before the size test, so a cut member whose sizes are unknown still counts as a match
    // and as listed; only the byte totals go without it.
    state->nothing_selected = false;
    WalkTotals *totals = &state->totals;
    ++totals->listed;
    if (!member->sizes_known)
        return;
    totals->uncompressed += member->unpacked_size;
    ExactCount compressed = member->packed_size;
    // The packed size of an encrypted member includes its encryption header. Taking that off
    // leaves the compressed data alone in the total.
    if (member->flags & FLAG_ENCRYPTED)
        compressed -= ENCRYPTION_HEADER_SIZE;
    totals->compressed += compressed;
}

// Runs after the member's line, if it has one, and makes the result an error whichever of the
// three messages is written.
static void report_cut(LocalListing *listing, const LocalMember *member)
{
    listing->rc = worse(listing->rc, RESULT_ERROR);
    // With the header itself incomplete, the message relies on neither name nor sizes: it gives
    // the offset, zero bytes present and a null expected count.
    if (member->header_cut) {
        diagnose("member_cut", RESULT_ERROR,
                 {{"index", member->index, nullptr},
                  {"offset", member->offset, nullptr},
                  {"present", 0, nullptr},
                  {"expected", 0, diagnostic_null}},
                 "error:  the local header at offset %" PRId64 " is cut short\n", member->offset);
        return;
    }
    const char *name = displayed_name(member->name, err_is_terminal, shown_name);
    // A member with 300 of 1000 data bytes reports present 300 and expected 1000. Without known
    // sizes, expected is null rather than a misleading number.
    if (member->sizes_known)
        diagnose("member_cut", RESULT_ERROR,
                 {{"index", member->index, nullptr},
                  {"offset", member->offset, nullptr},
                  {"present", member->data_present, nullptr},
                  {"expected", member->packed_size, nullptr}},
                 "error:  %s (local header at offset %" PRId64 ") is cut short: %" PRId64
                 " of %" PRIu64 " data bytes "
                 "present\n",
                 name, member->offset, member->data_present, member->packed_size);
    else
        diagnose("member_cut", RESULT_ERROR,
                 {{"index", member->index, nullptr},
                  {"offset", member->offset, nullptr},
                  {"present", member->data_present, nullptr},
                  {"expected", 0, diagnostic_null}},
                 "error:  %s (local header at offset %" PRId64 ") is cut short: %" PRId64
                 " data bytes present, "
                 "sizes unknown\n",
                 name, member->offset, member->data_present);
}

// The announcement comes before the selection test, so the warning appears even when no filespec
// matches a member.
static void take_member(LocalListing *listing, const LocalMember *member)
{
    announce(listing);
    if (is_selected(member->name, member->name, listing->options)) {
        listing->printers->local_member(member);
        count_local_member(listing->state, member);
    }
    // Outside the selection test on purpose of the result code: a cut member that was not selected
    // is neither printed nor counted, but still reported.
    if (member->cut || member->header_cut)
        report_cut(listing, member);
}

// Equal counts pass silently; a directory of 5 entries after 4 members draws the warning. The scan
// goes on either way, as nothing is returned to it.
static void take_directory(LocalListing *listing, const ScanEvent *event)
{
    if (event->entries == event->members)
        return;
    diagnose("directory_count_differs", RESULT_WARNING,
             {{"offset", event->offset, nullptr},
              {"entries", event->entries, nullptr},
              {"members", event->members, nullptr}},
             "\nwarning:  the central directory at offset %" PRId64 " holds %" PRIu64
             " entries; the local "
             "headers before it, %" PRIu64 "\n",
             event->offset, event->entries, event->members);
    listing->rc = worse(listing->rc, RESULT_WARNING);
}

// The context must be the LocalListing placed in the sink by list_local_members_from. Apart from
// members, each kind of event touches only the messages and rc, never the totals.
static void take_event(void *context, const ScanEvent *event)
{
    LocalListing *listing = (LocalListing *)context;
    switch (event->kind) {
    case SCAN_MEMBER:
        take_member(listing, event->member);
        break;
    case SCAN_SKIPPED:
        diagnose("bytes_skipped", RESULT_WARNING,
                 {{"offset", event->offset, nullptr}, {"bytes", event->bytes, nullptr}},
                 "\nwarning:  %" PRId64 " bytes at offset %" PRId64 " belong to no member\n",
                 event->bytes, event->offset);
        listing->rc = worse(listing->rc, RESULT_WARNING);
        break;
    case SCAN_DIRECTORY:
        take_directory(listing, event);
        break;
    case SCAN_ANOTHER_ARCHIVE:
        diagnose("another_archive", RESULT_WARNING, {{"offset", event->offset, nullptr}},
                 "\nwarning:  another archive begins at offset %" PRId64 "\n", event->offset);
        listing->rc = worse(listing->rc, RESULT_WARNING);
        break;
    case SCAN_NO_DIRECTORY:
        diagnose("no_directory_after_members", RESULT_ERROR, {{"offset", event->offset, nullptr}},
                 "\nerror:  no central directory after the last member (the file ends at "
                 "offset %" PRId64 ")\n",
                 event->offset);
        // The one archive-level event that counts as an error; the others raise the result no
        // further than a warning.
        listing->rc = worse(listing->rc, RESULT_ERROR);
        break;
    }
}

int list_local_members_from(ScanSource *source, const LocalListingPlan *plan,
                            const ListingOptions *options, const FormatPrinters *printers,
                            WalkState *state)
{
    LocalListing listing = {options, printers, state, plan, false, RESULT_OK};
    // Has to precede the scan, so that the warning is written even if no member is found.
    if (plan->announce_first)
        announce(&listing);
    // The sink points at a local variable, so it is valid only until this function returns.
    ScanSink sink = {take_event, &listing};
    ScanPlan scan = {plan->start, plan->stop, plan->skip_first, plan->members_before};
    scan_local_headers(source, &scan, &sink);
    return listing.rc;
}

int list_local_members(ArchiveInput *in, const LocalListingPlan *plan,
                       const ListingOptions *options, const FormatPrinters *printers,
                       WalkState *state)
{
    ScanSource source = file_scan_source(in);
    return list_local_members_from(&source, plan, options, printers, state);
}
