// cli/entry.cpp: start-up in the order that decides which message wins when
// several things are wrong: argument memory, usage, the archive's
// existence, the buffers, then the archive itself.
#include "cli/entry.h"

#include <cstring>

#include "archive/diagnostic.h"
#include "archive/field_reader.h"
#include "archive/layout.h"
#include "archive/offsets.h"
#include "archive/reader.h"
#include "archive/result.h"
#include "cli/options.h"
#include "cli/run.h"
#include "report/check_report.h"
#include "report/comment_text.h"
#include "report/json/records.h"
#include "report/walk.h"
#include "platform/platform.h"

void release_run_state(void)
{
    release_check_memory();
    release_filespec_marks();
    platform_free(archive_input.buffer);
    platform_free(print_buffer);
    archive_input.buffer = nullptr;
    print_buffer = nullptr;
    release_resolved_name();
    release_merged_arguments();
}

void reset_run_state(void)
{
    release_run_state();
    forget_walk_stop();
    json_stop_listening();
    listing_options = ListingOptions{};
    archive_input = ArchiveInput{};
    entry_name[0] = 0;
    entry_name_length = 0;
    extra_field_limit = EXTRA_CAPACITY;
    wide_offsets = false;
    platform_faults = PlatformFaults{};
    out_is_terminal = false;
    err_is_terminal = false;
    recovery_hint_on = false;
    out_shows_utf8 = false;
    assemble_signatures();
}

static int allocate_buffers(void)
{
    archive_input.buffer = (uint8_t *)platform_alloc(BLOCK_SIZE + CARRY_SIZE);
    print_buffer = (uint8_t *)platform_alloc(PRINT_CHUNK + 1);
    bool check_memory = !listing_options.check || allocate_check_memory() == RESULT_OK;
    bool marks = allocate_filespec_marks(listing_options.filespec_count);
    if (archive_input.buffer == nullptr || print_buffer == nullptr || !check_memory || !marks) {
        diagnose("no_memory", RESULT_NO_MEMORY, {}, "error:  can't allocate arcsift buffers\n");
        return RESULT_NO_MEMORY;
    }
    // The carry area must start as zeros: when the tail is too short to be
    // read, nothing is carried into the last whole block.
    memset(archive_input.buffer, 0, BLOCK_SIZE + CARRY_SIZE);
    return RESULT_OK;
}

// The two long words a Unix user tries first, as the only argument: they
// answer on standard output whatever ARCSIFT holds.
static bool answer_long_option(int argc, char **argv, int *rc)
{
    if (argc != 2)
        return false;
    if (strcmp(argv[1], "--help") == 0) {
        *rc = print_usage(false);
        return true;
    }
    if (strcmp(argv[1], "--version") == 0) {
        out_printf("arcsift %s\n", ARCSIFT_VERSION);
        *rc = RESULT_OK;
        return true;
    }
    return false;
}

static int run_command(int argc, char **argv)
{
    int answered;
    if (answer_long_option(argc, argv, &answered))
        return answered;
    int rc = merge_option_variable(&argc, &argv, "ARCSIFT");
    if (rc != RESULT_OK)
        return rc;
    ParsedCommand parsed = parse_options(argc, argv);
    if (parsed.invalid)
        return report_invalid_option(parsed.invalid_letter);
    if (parsed.archive_index == 0)
        return print_usage(false);
    const FormatPrinters *printers = format_printers(listing_options.format);
    diagnostic_sink = printers->diagnostic;
    // The hint names -r: pointless when it was given.
    recovery_hint_on = err_is_terminal && printers->recovery_hint && !listing_options.recover;
    int64_t size = 0;
    if (parsed.standard_input) {
        // Its size is known once it is open.
        archive_input.archive_name = argv[parsed.archive_index];
        archive_input.standard_input = true;
    } else {
        rc = resolve_archive_name(argv[parsed.archive_index], &archive_input.archive_name, &size);
        if (rc != RESULT_OK)
            return rc;
    }
    archive_input.archive_size = size;
    choose_offset_width(size);
    rc = allocate_buffers();
    if (rc != RESULT_OK)
        return rc;
    return run_archive(&archive_input, &listing_options, printers);
}

// A listing that did not reach its reader is not a success.
static int finish_output(int rc)
{
    int error_number = platform_flush_out();
    if (error_number == 0)
        return rc;
    err_printf("error:  can't write to standard output: %s\n", platform_error_text(error_number));
    return worse(rc, RESULT_ERROR);
}

int arcsift_main(int argc, char **argv)
{
    PlatformFaults planned = platform_faults;
    size_t planned_limit = extra_field_limit;
    reset_run_state();
    // A test or the fuzzer plans failures and refusals for this run.
    platform_faults = planned;
    extra_field_limit = planned_limit;
    platform_setup_streams();
    platform_note_terminals();
    // A terminal shows each line as it is complete; a file or pipe gets
    // the same bytes in fewer, larger writes.
    platform_gather_output(!out_is_terminal);
    int rc = run_command(argc, argv);
    release_run_state();
    rc = finish_output(rc);
    platform_gather_output(false);
    return rc;
}
