// report/method_text.h: the verbose report's name of a compression method,
// shared by its method line and its description of an AES block, which
// names the method the encrypted data was compressed with.
#pragma once
#include <cstdint>

#include "archive/format_codes.h"
#include "report/text_builder.h"

// The names of methods 0 to 8, by method number.
extern const PaddedText method_report_names[METHOD_UNKNOWN];

// Appends "none (stored)", "deflated", "bzip2", ..., or "unknown (%d)";
// at most 32 bytes.
char *put_method_report_name(char *at, uint16_t method);
