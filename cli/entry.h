// cli/entry.h: the whole program as one call, so a test or a fuzzer can run
// it in-process.
#pragma once

// Runs arcsift on the argument vector (element 0 the program's name) and
// returns the exit code. Every run starts from a clean state and releases
// what it allocated, so it may be called any number of times.
int arcsift_main(int argc, char **argv);

// Releases what a run holds and sets every run-wide record to where a run
// starts: the options, the reader, the current name, the offset width,
// the planned platform failures, the extra-field limit, the terminal
// flags; the signatures are assembled. Test fixtures call it in their
// set-up and tear-down.
void reset_run_state(void);

// Releases what a run allocated (buffers, merged arguments, extended
// archive name); the records keep their values.
void release_run_state(void);
