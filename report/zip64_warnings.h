// report/zip64_warnings.h: what is wrong with an archive's ZIP64 end
// structures, said after the header and the end-record report.
#pragma once
#include "archive/layout.h"

// Writes the warning that a plausible locator leads to no ZIP64 end
// record, or one warning for each end-record field that is not its
// sentinel and differs from the ZIP64 end record's. Returns RESULT_OK, or
// RESULT_WARNING when anything was written.
int report_zip64_findings(const EndCentralRecord *end);
