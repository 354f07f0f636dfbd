// report/zip64_warnings.cpp: the ZIP64 value is the one used wherever the
// two records disagree; the warning says which field, and both values.
#include "report/zip64_warnings.h"

#include "archive/result.h"
#include "archive/zip64_end.h"
#include "platform/platform.h"

struct FieldPair {
    const char *what;
    uint64_t classic;
    uint64_t sentinel;
    uint64_t zip64;
};

int report_zip64_findings(const EndCentralRecord *end)
{
    if (zip64_record_missing(end)) {
        err_printf("\nwarning:  zip64 end-of-central-dir record not found; using the "
                   "end-of-central-dir record alone\n");
        return RESULT_WARNING;
    }
    if (!end->zip64.record_found)
        return RESULT_OK;
    const ClassicEndFields *recorded = &end->recorded;
    const FieldPair fields[] = {
        {"number of entries", recorded->entries_total, SENTINEL_16, end->entries_total},
        {"number of entries on this disk", recorded->entries_here, SENTINEL_16, end->entries_here},
        {"size of the central directory", recorded->directory_size, SENTINEL_32,
         (uint64_t)end->directory_size},
        {"offset of the central directory", recorded->directory_offset, SENTINEL_32,
         (uint64_t)end->directory_offset},
        {"number of this disk", recorded->this_disk, SENTINEL_16, end->this_disk},
        {"disk of the central directory", recorded->directory_disk, SENTINEL_16,
         end->directory_disk},
    };
    int rc = RESULT_OK;
    for (const FieldPair &field : fields) {
        if (field.classic == field.sentinel || field.classic == field.zip64)
            continue;
        err_printf("\nwarning:  end-of-central-dir record and zip64 end-of-central-dir record\n"
                   "          disagree on the %s (%lu and %lu); the zip64 value is used\n",
                   field.what, (unsigned long)field.classic, (unsigned long)field.zip64);
        rc = RESULT_WARNING;
    }
    return rc;
}
