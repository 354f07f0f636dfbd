// report/json/extra.h: the "extra" member of a member's JSON record: the
// blocks of its extra field in order, each named and decoded where its kind
// is known, so that a reader of the listing needs no ZIP decoder of its own.
#pragma once
#include <cstddef>
#include <cstdint>

#include "archive/entry.h"
#include "report/json/writer.h"

// Writes "extra":[...] into the member record being written: one object
// per block of the extra field, in order.
//
// Each object holds "id", "name" (null for a kind not decoded here) and
// "size" (the declared data size), then the decoded values, or "data_hex"
// (the data in lower-case hexadecimal) for an unknown kind. A block whose
// declared size runs past the field is the last object: "malformed":true
// and "data_hex" of the bytes that are there; a tail shorter than a block
// header is one such object with null id, name and size. extra holds
// extra_length bytes (nullptr when there are none; bytes past 65,535, more
// than a header's length can declare, are not looked at). entry gives the
// name and the header's sentinels; comment holds the member's comment
// (comment_length bytes, nullptr when there are none), which a Unicode
// comment block is checked against. Reads nothing beyond either field.
void json_extra_blocks(JsonWriter *w, const CentralEntry *entry, const uint8_t *extra,
                       size_t extra_length, const uint8_t *comment, size_t comment_length);
