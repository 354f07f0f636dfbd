// archive/exact_count.h: a signed integer wide enough for any sum or
// difference of 64-bit sizes over any directory a walk can read, so that
// totals and percentages are exact and never wrap.
#pragma once

// The compiler's 128-bit integer where it has one; elsewhere (32-bit
// targets) two words with the same operations. ARCSIFT_TWO_WORD_COUNT
// chooses the two words on any target, so that they can be tried there.
#if defined(__SIZEOF_INT128__) && !defined(ARCSIFT_TWO_WORD_COUNT)
__extension__ typedef __int128 ExactCount;
#else
#include "archive/two_word_count.h"
typedef TwoWordCount ExactCount;
#endif
