// cli/entry.h: the whole program as one call, so a test or a fuzzer can run
// it in-process.
#pragma once

// Runs arcsift on the argument vector (element 0 the program's name) and
// returns the exit code. Every run starts from a clean state and releases
// what it allocated, so it may be called any number of times.
int arcsift_main(int argc, char **argv);
