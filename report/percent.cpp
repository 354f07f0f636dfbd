// report/percent.cpp: the percentage of any sizes, in 64 bits where they
// allow it.
#include "report/percent.h"

#include <cstdint>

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
