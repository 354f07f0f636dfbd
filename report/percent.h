// report/percent.h: the rounded percentage of space saved, shared by the
// totals line and the medium listing.
#pragma once
#include <cstdint>

// The rounded percentage of uncompressed saved by storing it in compressed
// bytes: tenths of a percent, rounded by adding 5 and truncating toward
// zero. 0 when uncompressed is 0, negative when the data grew.
int64_t percent_saved(uint64_t uncompressed, int64_t compressed);
