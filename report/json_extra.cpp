// report/json_extra.cpp: each block by its ID and size, its data in
// hexadecimal.
#include "report/json_extra.h"

#include "archive/layout.h"

// Steps through the extra field by each block's little-endian size, closing the array even when a
// block overruns.
void json_extra_blocks(JsonWriter *w, const CentralEntry *, const uint8_t *extra,
                       size_t extra_length, const uint8_t *, size_t)
{
    json_begin_array(w, "extra");
    size_t at = 0;
    // A tail under 4 bytes, too short for an ID and size, is dropped silently.
    while (extra != nullptr && extra_length - at >= 4) {
        size_t size = get_u16_le(extra + at + 2);
        json_begin_object(w, nullptr);
        json_number(w, "id", get_u16_le(extra + at));
        json_null(w, "name");
        json_number(w, "size", size);
        // Size 10 with 6 bytes left is malformed; stopping here keeps at within extra_length, so
        // the subtractions never wrap.
        if (size > extra_length - at - 4) {
            json_bool(w, "malformed", true);
            json_end_object(w);
            break;
        }
        json_end_object(w);
        at += 4 + size;
    }
    json_end_array(w);
}
