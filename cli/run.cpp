// cli/run.cpp: the run driver. The checks between the end record and the
// walk decide how a damaged archive is still listed.
#include "cli/run.h"

#include <cerrno>
#include <cinttypes>
#include <cstring>

#include "archive/comment_end_record.h"
#include "archive/diagnostic.h"
#include "archive/directory_search.h"
#include "archive/display_text.h"
#include "archive/end_locator.h"
#include "archive/field_reader.h"
#include "archive/layout.h"
#include "archive/local_scan.h"
#include "archive/member_walk.h"
#include "archive/offsets.h"
#include "archive/reader.h"
#include "archive/zip64_end.h"
#include "archive/result.h"
#include "cli/search_status.h"
#include "platform/platform.h"
#include "report/check_report.h"
#include "report/local_listing.h"
#include "report/walk.h"
#include "report/zip64_warnings.h"

// The end record can only be found from the end of the file: what can
// only be read in order (a pipe, a FIFO, a terminal) is copied to a
// temporary file first and listed from there, as the same bytes in a file.
// Under -r a stream for which no temporary file can be made is scanned
// as it is read (*scan_stream set): the local headers need no going back.
static int copy_stream(ArchiveInput *in, bool *scan_stream)
{
    const char *directory = platform_temporary_directory();
    int64_t size = 0;
    bool created = false;
    FILE *copy = platform_copy_to_temporary(in->handle, directory, &size, &created);
    if (!created && in->recovering) {
        *scan_stream = true;
        return RESULT_OK;
    }
    if (!created)
        platform_close(in->handle);
    in->handle = copy;
    if (copy == nullptr) {
        const char *reason = platform_error_text(errno);
        diagnose("copy_failed", RESULT_NOT_FOUND, {{"directory", 0, directory}},
                 "error:  zipfile [ %s ] is not a regular file and could not be copied to %s: "
                 "%s\n",
                 in->archive_name, directory, reason);
        return RESULT_NOT_FOUND;
    }
    in->archive_size = size;
    choose_offset_width(size);
    return RESULT_OK;
}

static int open_archive(ArchiveInput *in, bool *scan_stream)
{
    in->handle =
        in->standard_input ? platform_open_standard_input() : platform_open(in->archive_name);
    if (in->handle == nullptr) {
        const char *reason = platform_error_text(errno);
        diagnose("cannot_open", RESULT_NOT_FOUND, {}, "error:  can't open zipfile [ %s ]: %s\n",
                 in->archive_name, reason);
        return RESULT_NOT_FOUND;
    }
    if (!platform_is_positionable(in->handle))
        return copy_stream(in, scan_stream);
    int64_t joined_size = 0;
    if (platform_join_volumes(in->handle, in->archive_name, &joined_size)) {
        in->archive_size = joined_size;
        choose_offset_width(joined_size);
    }
    if (in->standard_input) {
        int64_t size = platform_file_size(in->handle);
        in->archive_size = size > 0 ? size : 0;
        choose_offset_width(in->archive_size);
    }
    return RESULT_OK;
}

static void close_archive(ArchiveInput *in)
{
    platform_close(in->handle);
    in->handle = nullptr;
}

// Bytes in front of the archive make every recorded offset short by the
// same amount; adding the difference once, in seek_archive, lets every
// later caller use the offsets exactly as the archive records them.
static int compensate_displacement(ArchiveInput *in, const EndCentralRecord *end)
{
    in->compensation = sub_offsets(end->found_offset, end->expected_offset);
    if (in->compensation < 0) {
        int64_t missing = sub_offsets(0, in->compensation);
        diagnose("missing_bytes", RESULT_ERROR, {{"bytes", missing, nullptr}},
                 "\nerror:  missing %" PRId64
                 " bytes in zipfile (attempting to process anyway)\n\n",
                 missing);
        return RESULT_ERROR;
    }
    if (in->compensation > 0 && end->directory_offset == 0 && end->directory_size != 0) {
        diagnose("null_directory_offset", RESULT_ERROR, {{"bytes", in->compensation, nullptr}},
                 "\nerror:  NULL central directory offset (attempting to process anyway)\n\n");
        return RESULT_ERROR;
    }
    if (in->compensation > 0) {
        diagnose("extra_bytes", RESULT_WARNING, {{"bytes", in->compensation, nullptr}},
                 "\nwarning:  extra %" PRId64 " bytes at beginning or within zipfile\n"
                 "          (attempting to process anyway)\n\n",
                 in->compensation);
        return RESULT_WARNING;
    }
    return RESULT_OK;
}

// Fewer than four bytes delivered count as no signature.
static bool central_signature_follows(ArchiveInput *in)
{
    uint8_t signature[SIGNATURE_SIZE];
    return read_bytes(in, signature, SIGNATURE_SIZE) == SIGNATURE_SIZE &&
           memcmp(signature, central_signature, SIGNATURE_SIZE) == 0;
}

// A recorded directory length that is too long looks exactly like missing
// bytes; the directory found at its recorded offset tells the two apart.
// Returns RESULT_OK; RESULT_ERROR when the directory was found only without
// the compensation (message written, which is then dropped); or the code
// that ends the run.
static int find_central_directory(ArchiveInput *in, const EndCentralRecord *end)
{
    int s = seek_archive(in, end->directory_offset);
    if (s != RESULT_OK)
        return s;
    if (central_signature_follows(in))
        return RESULT_OK;
    int64_t remembered = in->compensation;
    in->compensation = 0;
    s = seek_archive(in, end->directory_offset);
    if (s != RESULT_OK)
        return s;
    if (!central_signature_follows(in)) {
        // Under -r the listing goes on from the local headers.
        diagnose("no_central_directory", in->recovering ? RESULT_ERROR : RESULT_SEVERE,
                 {{"directory_offset", end->directory_offset, nullptr}},
                 "error:  start of central directory not found; zipfile corrupt.\n%s",
                 transfer_hint);
        hint_recovery();
        return RESULT_SEVERE;
    }
    int64_t too_long = sub_offsets(0, remembered);
    diagnose("directory_length_too_long", RESULT_ERROR, {{"bytes", too_long, nullptr}},
             "error:  reported length of central directory is %" PRId64 " bytes too\n"
             "        long (Atari STZIP zipfile?  K.P. Varno PARCELER zipfile?).\n"
             "        Compensating...\n\n",
             too_long);
    return RESULT_ERROR;
}

// A cut copy of an archive that stores another archive ends with the
// stored one's end record: it implies bytes in front, and the outer
// archive's members follow it. Only then are the local headers walked, to
// see whether a member's data holds the record. True after the message.
static bool record_inside_member(const ArchiveInput *in, const EndCentralRecord *end)
{
    int64_t after_comment = end->end_record_offset + END_RECORD_SIZE + end->comment_length;
    int64_t member_offset = 0;
    if (sub_offsets(end->found_offset, end->expected_offset) <= 0 ||
        after_comment >= in->archive_size ||
        !find_member_holding(in, end->end_record_offset, &member_offset))
        return false;
    static char shown_name[NAME_CAPACITY];
    diagnose(
        "end_record_inside_member", RESULT_ERROR,
        {{"offset", end->end_record_offset, nullptr}, {"member_offset", member_offset, nullptr}},
        "\nerror:  the end-of-central-dir record at offset %" PRId64 " lies inside the data of %s "
        "(local header at offset %" PRId64 ");\n"
        "        this archive's own end-of-central-dir record is missing\n",
        end->end_record_offset, displayed_name(entry_name, err_is_terminal, shown_name),
        member_offset);
    hint_recovery();
    return true;
}

// Finds and reads the end record and, where a locator points to one, the
// ZIP64 end record, then reports them. The reader ends behind the end
// record or its comment, as the report leaves it.
static int read_end_structures(ArchiveInput *in, EndCentralRecord *end,
                               const ListingOptions *options, const FormatPrinters *printers,
                               bool *end_found)
{
    int rc = find_end_record(in, search_status_line(in));
    *end_found = rc == RESULT_OK;
    if (rc != RESULT_OK)
        return rc;
    end->end_record_offset = add_offsets(in->buffer_offset, in->cursor);
    int64_t in_comment = end->end_record_offset;
    int64_t enclosing = find_enclosing_end_record(in, in_comment);
    if (enclosing >= 0) {
        end->end_record_offset = enclosing;
        rc = seek_archive(in, enclosing);
        if (rc != RESULT_OK)
            return rc;
    }
    end->found_offset = end->end_record_offset;
    rc = read_end_record(in, end);
    if (rc != RESULT_OK)
        return rc;
    rc = find_zip64_end_record(in, end);
    if (rc != RESULT_OK)
        return rc;
    if (record_inside_member(in, end)) {
        // Under -r the archive is listed as one whose end record is missing.
        *end_found = !options->recover;
        return RESULT_ERROR;
    }
    rc = printers->archive(in, end, options);
    if (enclosing >= 0) {
        diagnose("comment_end_record", RESULT_WARNING,
                 {{"offset", in_comment, nullptr}, {"outer_offset", enclosing, nullptr}},
                 "\nwarning:  the zipfile comment at offset %" PRId64
                 " holds an end-of-central-dir record; taken as comment text\n",
                 in_comment);
        rc = worse(rc, RESULT_WARNING);
    }
    return worse(rc, report_zip64_findings(end));
}

// The end of a listing, recovered or not: the closing lines, then what the
// format prints behind the directory.
static int finish_listing(const ArchiveInput *in, const WalkState *state,
                          const ListingOptions *options, const FormatPrinters *printers)
{
    int rc = close_listing(in, state, options, printers);
    printers->directory_end();
    return rc;
}

// A directory that reaches the end of the file is listed with its full
// metadata; the local headers fill in what it does not cover. Without one
// (or with one whose entries run backwards, which would list members
// twice) every member comes from its local header.
static int recover_without_end_record(ArchiveInput *in, const ListingOptions *options,
                                      const FormatPrinters *printers)
{
    WalkState state = {{0, 0, 0}, true, 0, 0};
    LocalListingPlan plan = {0, -1, false, 0, REASON_NO_END_RECORD, true};
    DirectoryWithoutEnd directory;
    int rc = RESULT_ERROR;
    if (find_directory_without_end(in, &directory) && directory.offsets_increase) {
        diagnose("directory_without_end_record", RESULT_ERROR,
                 {{"offset", directory.offset, nullptr},
                  {"entries", directory.entries, nullptr},
                  {"last_header_cut", 0,
                   directory.last_header_cut ? diagnostic_true : diagnostic_false}},
                 "\nerror:  end-of-central-dir record missing; the central directory of %" PRIu64
                 " "
                 "entries at offset %" PRId64 " reaches the end of the file%s\n",
                 directory.entries, directory.offset,
                 directory.last_header_cut ? "; its last header is cut" : "");
        printers->recovered_archive(in, &directory.entries, options);
        EndCentralRecord end = {};
        end.entries_total = directory.entries;
        end.directory_offset = directory.offset;
        end.end_record_offset = -1; // nothing to check behind the entries
        int s = seek_archive(in, directory.offset);
        if (s != RESULT_OK)
            return s;
        s = walk_entries(in, &end, options, printers, &state);
        if (s > RESULT_WARNING)
            return s;
        rc = worse(rc, s);
        if (directory.entries > 0)
            plan.start = directory.last_local_offset;
        plan.stop = directory.offset;
        plan.skip_first = directory.entries > 0;
        plan.members_before = directory.entries;
        plan.announce_first = false;
    } else {
        printers->recovered_archive(in, nullptr, options);
    }
    rc = worse(rc, list_local_members(in, &plan, options, printers, &state));
    return worse(rc, finish_listing(in, &state, options, printers));
}

// The entries before the directory failed were listed; the local headers
// go on from the last of them (from the start when there was none).
static int recover_after_directory(ArchiveInput *in, const ListingOptions *options,
                                   const FormatPrinters *printers, WalkState *state,
                                   LocalListingReason reason)
{
    // The listing goes on: a read that fails from here is not in that member.
    forget_walk_stop();
    LocalListingPlan plan = {0, -1, false, state->walked, reason, state->walked == 0};
    if (state->walked > 0) {
        int64_t start = add_offsets((int64_t)state->last_local_offset, in->compensation);
        if (start >= 0 && start < in->archive_size) {
            plan.start = start;
            plan.skip_first = true;
        }
    }
    int rc = list_local_members(in, &plan, options, printers, state);
    return worse(rc, finish_listing(in, state, options, printers));
}

// A stream with no room for its copy: every member comes from its local
// header, found as the bytes arrive. Its length is known only at its end,
// and positions are exact stream positions.
static int recover_from_stream(ArchiveInput *in, const ListingOptions *options,
                               const FormatPrinters *printers)
{
    in->archive_size = -1;
    choose_offset_width(INT64_MAX);
    printers->recovered_archive(in, nullptr, options);
    WalkState state = {{0, 0, 0}, true, 0, 0};
    LocalListingPlan plan = {0, -1, false, 0, REASON_STREAM, true};
    StreamPosition stream = {in->handle, 0};
    ScanSource source = stream_scan_source(&stream);
    // Listed from local headers, the archive counts as damaged.
    int rc =
        worse(RESULT_ERROR, list_local_members_from(&source, &plan, options, printers, &state));
    return worse(rc, finish_listing(in, &state, options, printers));
}

// A split archive whose directory begins on an earlier disk: with every
// part beside the file, the parts from that disk on are read as one file
// in front of it, where the end record's offsets lead.
static bool join_split_parts(ArchiveInput *in, EndCentralRecord *end)
{
    int64_t front = 0;
    if (end->directory_disk > end->this_disk ||
        !platform_join_split_parts(in->handle, in->archive_name, end->directory_disk,
                                   end->this_disk, &front))
        return false;
    in->archive_size += front;
    choose_offset_width(in->archive_size);
    end->end_record_offset = add_offsets(end->end_record_offset, front);
    end->found_offset = add_offsets(end->found_offset, front);
    in->loaded = 0; // the block held is the last part's
    return true;
}

// The central headers that begin on this part, walked by their lengths
// from its start while the signature holds.
static uint64_t count_headers_here(ArchiveInput *in)
{
    uint64_t count = 0;
    int64_t at = 0;
    uint8_t header[ENTRY_HEADER_SIZE];
    while (platform_read_at(in->handle, at, header, ENTRY_HEADER_SIZE) == ENTRY_HEADER_SIZE &&
           memcmp(header, central_signature, SIGNATURE_SIZE) == 0) {
        ++count;
        at += ENTRY_HEADER_SIZE + get_u16_le(header + 28) + get_u16_le(header + 30) +
              get_u16_le(header + 32);
    }
    return count;
}

// Under -r, a split archive whose earlier parts are missing: the entries
// that begin on this, the last part, are listed; the exit code stays 11.
static int list_last_part(ArchiveInput *in, const EndCentralRecord *end,
                          const ListingOptions *options, const FormatPrinters *printers)
{
    uint64_t here = count_headers_here(in);
    uint64_t missing = end->entries_total > here ? end->entries_total - here : 0;
    size_t length = strlen(in->archive_name);
    int stem = length >= 4 ? (int)(length - 4) : (int)length;
    char z_letter = length >= 4 && in->archive_name[length - 3] == 'Z' ? 'Z' : 'z';
    diagnose("missing_parts", RESULT_WRONG_DISK,
             {{"entries", (int64_t)missing, nullptr},
              {"first_part", (int64_t)end->directory_disk + 1, nullptr},
              {"last_part", (int64_t)end->this_disk, nullptr}},
             "\nwarning:  the first %" PRIu64 " entries of the central directory are on parts "
             "%.*s.%c%02" PRIu32 " to %.*s.%c%02" PRIu32 ", which are missing\n",
             missing, stem, in->archive_name, z_letter, end->directory_disk + 1, stem,
             in->archive_name, z_letter, end->this_disk);
    EndCentralRecord here_end = {};
    here_end.entries_total = here;
    here_end.end_record_offset = -1; // the end record is not checked behind them
    WalkState state = {{0, 0, 0}, true, 0, 0};
    int s = seek_archive(in, 0);
    if (s != RESULT_OK)
        return s;
    s = walk_entries(in, &here_end, options, printers, &state);
    if (s > RESULT_ERROR) {
        printers->directory_end();
        return worse(s, RESULT_WRONG_DISK);
    }
    return worse(RESULT_WRONG_DISK, finish_listing(in, &state, options, printers));
}

static int run_open_archive(ArchiveInput *in, EndCentralRecord *end, const ListingOptions *options,
                            const FormatPrinters *printers)
{
    bool end_found;
    int rc = read_end_structures(in, end, options, printers, &end_found);
    if (!end_found && rc == RESULT_ERROR && options->recover)
        return recover_without_end_record(in, options, printers);
    if (rc > RESULT_WARNING)
        return rc;
    if (end->directory_disk < end->this_disk && options->recover && !join_split_parts(in, end))
        return worse(rc, list_last_part(in, end, options, printers));
    if (end->directory_disk != end->this_disk && !join_split_parts(in, end)) {
        diagnose("wrong_disk", RESULT_WRONG_DISK,
                 {{"this_disk", end->this_disk, nullptr},
                  {"directory_disk", end->directory_disk, nullptr}},
                 "\n     Zipfile is part of a multi-disk archive, and this is not the disk on\n"
                 "     which the central zipfile directory begins.\n");
        return RESULT_WRONG_DISK;
    }
    rc = worse(rc, compensate_displacement(in, end));
    if (options->check)
        rc = worse(rc, report_archive_surroundings(in, end));
    if (end->expected_offset == 0 && end->directory_size == 0) {
        printers->empty_archive();
        return worse(rc, RESULT_WARNING);
    }
    WalkState state = {{0, 0, 0}, true, 0, 0};
    // Under -r a directory that cannot be used ends the walk, not the run.
    int s = find_central_directory(in, end);
    if (s == RESULT_OK || s == RESULT_ERROR) {
        rc = worse(rc, s);
        s = seek_archive(in, end->directory_offset);
    }
    if (s == RESULT_SEVERE && options->recover)
        return worse(worse(rc, RESULT_ERROR), recover_after_directory(in, options, printers, &state,
                                                                      REASON_NO_CENTRAL_DIRECTORY));
    if (s != RESULT_OK)
        return s;
    s = walk_entries(in, end, options, printers, &state);
    if (s == RESULT_SEVERE && options->recover)
        return worse(worse(rc, RESULT_ERROR), recover_after_directory(in, options, printers, &state,
                                                                      REASON_BAD_HEADER_SIGNATURE));
    // Entries the end record does not count are an error after which the
    // listing still closes; a code above it ends the walk at that member.
    if (s > RESULT_ERROR) {
        printers->directory_end();
        return s;
    }
    rc = worse(rc, s);
    return worse(rc, finish_listing(in, &state, options, printers));
}

int run_archive(ArchiveInput *in, const ListingOptions *options, const FormatPrinters *printers)
{
    in->recovering = options->recover;
    bool scan_stream = false;
    int rc = open_archive(in, &scan_stream);
    if (rc != RESULT_OK) {
        printers->run_end(in, rc);
        return rc;
    }
    EndCentralRecord end = {};
    rc = scan_stream ? recover_from_stream(in, options, printers)
                     : run_open_archive(in, &end, options, printers);
    close_archive(in);
    printers->run_end(in, rc);
    return rc;
}
