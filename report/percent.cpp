// report/percent.cpp: up to 2,000,000 bytes the difference is scaled by
// 1000 before the division, above that the divisor is divided by 1000, so
// the figure is the same on every host.
#include "report/percent.h"

enum : int64_t { SCALE_LIMIT = 2000000 };

int64_t percent_saved(uint64_t uncompressed, int64_t compressed)
{
    if (uncompressed == 0)
        return 0;
    // 64 bits hold every difference of two 32-bit counts, and its product
    // with 1000, exactly.
    int64_t u = (int64_t)uncompressed;
    int64_t difference = u - compressed;
    int64_t dividend = u <= SCALE_LIMIT ? difference * 1000 : difference;
    int64_t divisor = u <= SCALE_LIMIT ? u : u / 1000;
    int64_t tenths = dividend / divisor;
    return (tenths + 5) / 10;
}
