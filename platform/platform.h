// platform/platform.h: the only calls to files, memory, environment and
// streams. Keeping them behind one seam lets a test plan a failure (a read
// that delivers nothing, an allocation refused) and run the production path.
#pragma once
#include "platform/input.h"
#include "platform/output.h"
