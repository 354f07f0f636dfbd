// report/percent.h: the rounded percentage of space saved, shared by the
// totals line and the medium listing.
#pragma once
#include <cstdint>

#include "archive/exact_count.h"

// The rounded percentage of uncompressed (never negative) saved by storing
// it in compressed bytes: tenths of a percent, rounded by adding 5 and
// truncating toward zero. 0 when uncompressed is 0, negative when the data
// grew. Exact for any 64-bit sizes and any sum of them.
ExactCount percent_saved(ExactCount uncompressed, ExactCount compressed);

// Up to 2,000,000 bytes the difference is scaled by 1000 before the
// division, above that the divisor is divided by 1000, so the figure is
// the same on every host. uncompressed is not 0.
template <typename Number>
inline Number percent_by_rule(Number u, Number compressed)
{
    const Number scale_limit = 2000000;
    Number difference = u - compressed;
    Number dividend = u <= scale_limit ? difference * 1000 : difference;
    Number divisor = u <= scale_limit ? u : u / 1000;
    Number tenths = dividend / divisor;
    return (tenths + 5) / 10;
}

// percent_saved of two sizes below 2^32, where 64 bits hold the difference
// and its product with 1000 exactly: inline, for the medium listing's
// every line.
inline int64_t percent_saved_of_32_bits(uint32_t uncompressed, uint32_t compressed)
{
    if (uncompressed == 0)
        return 0;
    return percent_by_rule<int64_t>(uncompressed, compressed);
}
