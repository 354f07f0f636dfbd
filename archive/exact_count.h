// archive/exact_count.h: a signed integer wide enough for any sum or
// difference of 64-bit sizes over any directory a walk can read, so that
// totals and percentages are exact and never wrap.
#pragma once

__extension__ typedef __int128 ExactCount;
