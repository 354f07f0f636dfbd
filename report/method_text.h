// report/method_text.h: the verbose report's name of a compression method,
// shared by its method line and its description of an AES block, which
// names the method the encrypted data was compressed with.
#pragma once
#include <cstdint>

// Appends "none (stored)", "deflated", "bzip2", ..., or "unknown (%d)";
// at most 32 bytes.
char *put_method_report_name(char *at, uint16_t method);
