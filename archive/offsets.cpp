// archive/offsets.cpp: the width of the run's offsets, chosen once the
// archive's size is known, and widened by a ZIP64 end record.
#include "archive/offsets.h"

bool wide_offsets = false;

void choose_offset_width(int64_t archive_size)
{
    wide_offsets = archive_size > INT32_MAX;
}
