// archive/name_table.h: the names seen so far, as 64-bit hashes in a table
// of fixed size, so that a second member of the same name (which different
// extractors resolve differently) is found in one pass, whatever the count.
#pragma once
#include <cstddef>
#include <cstdint>

enum {
    // 12 bytes a slot (a hash and the index of its member) within 1 MiB.
    NAME_TABLE_SLOTS = 87381,
    // Kept below full, so that a probe for a new name stays short; the
    // names after that many are not compared.
    NAME_TABLE_LIMIT = NAME_TABLE_SLOTS - NAME_TABLE_SLOTS / 8,
    NAME_TABLE_BYTES = NAME_TABLE_SLOTS * 12,
};

struct NameTable {
    uint64_t *hashes;  // NAME_TABLE_SLOTS, 0 for a free slot
    uint32_t *indexes; // the member each hash came from
    size_t used;
};

// Points the table at its memory (NAME_TABLE_BYTES, any alignment of
// malloc) and empties it.
void attach_name_table(NameTable *table, void *memory);

// Looks the name up and, when it is new and the table has room, enters it
// under index. Returns true with *earlier set when a member of the same
// name (by its hash) was entered before.
bool note_name(NameTable *table, const uint8_t *name, size_t length, uint64_t index,
               uint64_t *earlier);
