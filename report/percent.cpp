// report/percent.cpp: up to 2,000,000 bytes the difference is scaled by
// 1000 before the division, above that the divisor is divided by 1000, so
// the figure is the same on every host.
#include "report/percent.h"

#include <cstdint>

enum : int64_t { SCALE_LIMIT = 2000000 };

template <typename Number>
static Number percent_by_rule(Number u, Number compressed)
{
    Number difference = u - compressed;
    Number dividend = u <= SCALE_LIMIT ? difference * 1000 : difference;
    Number divisor = u <= SCALE_LIMIT ? u : u / 1000;
    Number tenths = dividend / divisor;
    return (tenths + 5) / 10;
}

ExactCount percent_saved(ExactCount uncompressed, ExactCount compressed)
{
    if (uncompressed == 0)
        return 0;
    // Members' sizes are 32-bit figures almost always; 64 bits then hold
    // the difference and its product with 1000 exactly, at a fraction of
    // the cost of a 128-bit division.
    const ExactCount limit = UINT32_MAX;
    if (uncompressed <= limit && compressed >= -limit && compressed <= limit)
        return percent_by_rule<int64_t>((int64_t)uncompressed, (int64_t)compressed);
    return percent_by_rule<ExactCount>(uncompressed, compressed);
}
