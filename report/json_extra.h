// report/json_extra.h: the member record's list of extra-field blocks.
#pragma once
#include <cstddef>
#include <cstdint>

#include "archive/entry.h"
#include "report/json_writer.h"

// Writes "extra":[...] into the member record being written: one object
// per block of the extra field, in order.
void json_extra_blocks(JsonWriter *w, const CentralEntry *entry, const uint8_t *extra,
                       size_t extra_length, const uint8_t *comment, size_t comment_length);
