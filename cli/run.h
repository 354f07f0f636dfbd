// cli/run.h: one archive from opening to the exit code.
#pragma once

// Opens archive_input.archive_name, finds and reports the end record,
// checks the disk, compensates bytes missing or added in front, places the
// reader on the central directory and walks it. Returns the run's result
// code (the exit code); closes the archive on every path that opened it.
int run_archive(void);
