// report/zip64_warnings.cpp: the ZIP64 value is the one used wherever the
// two records disagree; the warning says which field, and both values.
#include "report/zip64_warnings.h"

#include <cinttypes>

#include "archive/diagnostic.h"
#include "archive/result.h"
#include "archive/zip64_end.h"
#include "platform/platform.h"

// Warns when an archive's two end records disagree, or when a plausible locator leads to no ZIP64
// record. The function first settles the cases with nothing to compare, then runs one loop over a
// table of these pairs. In each pair classic is the value as recorded and zip64 the one in effect;
// what goes into the readable message and key into the arguments handed to diagnose.
struct FieldPair {
    const char *what;
    const char *key;
    uint64_t classic;
    uint64_t sentinel;
    uint64_t zip64;
};

int report_zip64_findings(const EndCentralRecord *end)
{
    if (zip64_record_missing(end)) {
        diagnose("zip64_record_missing", RESULT_WARNING, {},
                 "\nwarning:  zip64 end-of-central-dir record not found; using the "
                 "end-of-central-dir record alone\n");
        return RESULT_WARNING;
    }
    // With no ZIP64 record there is no second set of values, so the table below would have nothing
    // to compare.
    if (!end->zip64.record_found)
        return RESULT_OK;
    const ClassicEndFields *recorded = &end->recorded;
    const FieldPair fields[] = {
        {"number of entries", "entries_total", recorded->entries_total, SENTINEL_16,
         end->entries_total},
        {"number of entries on this disk", "entries_here", recorded->entries_here, SENTINEL_16,
         end->entries_here},
        {"size of the central directory", "directory_size", recorded->directory_size, SENTINEL_32,
         (uint64_t)end->directory_size},
        {"offset of the central directory", "directory_offset", recorded->directory_offset,
         SENTINEL_32, (uint64_t)end->directory_offset},
        {"number of this disk", "this_disk", recorded->this_disk, SENTINEL_16, end->this_disk},
        {"disk of the central directory", "directory_disk", recorded->directory_disk, SENTINEL_16,
         end->directory_disk},
    };
    int rc = RESULT_OK;
    for (const FieldPair &field : fields) {
        // A sentinel in the classic field defers to the ZIP64 record, so it is no disagreement:
        // SENTINEL_16 against 70000 stays silent, while 5 against 7 warns.
        if (field.classic == field.sentinel || field.classic == field.zip64)
            continue;
        diagnose("zip64_mismatch", RESULT_WARNING,
                 {{"field", 0, field.key},
                  {"classic", field.classic, nullptr},
                  {"zip64", field.zip64, nullptr}},
                 "\nwarning:  end-of-central-dir record and zip64 end-of-central-dir record\n"
                 "          disagree on the %s (%" PRIu64 " and %" PRIu64
                 "); the zip64 value is used\n",
                 field.what, field.classic, field.zip64);
        // Kept for the end instead of returned here, so every further field that disagrees gets
        // its own warning.
        rc = RESULT_WARNING;
    }
    return rc;
}
