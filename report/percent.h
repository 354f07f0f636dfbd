// report/percent.h: the rounded percentage of space saved, shared by the
// totals line and the medium listing.
#pragma once
#include "archive/exact_count.h"

// The rounded percentage of uncompressed (never negative) saved by storing
// it in compressed bytes: tenths of a percent, rounded by adding 5 and
// truncating toward zero. 0 when uncompressed is 0, negative when the data
// grew. Exact for any 64-bit sizes and any sum of them.
ExactCount percent_saved(ExactCount uncompressed, ExactCount compressed);
