// archive/name_table.cpp: open addressing with linear probing. The stored
// indexes are those of the first NAME_TABLE_LIMIT names, so 32 bits hold
// them.
#include "archive/name_table.h"

#include <cstring>

void attach_name_table(NameTable *table, void *memory)
{
    table->hashes = (uint64_t *)memory;
    table->indexes = (uint32_t *)((uint8_t *)memory + NAME_TABLE_SLOTS * sizeof(uint64_t));
    memset(memory, 0, NAME_TABLE_BYTES);
    table->used = 0;
}

// Eight bytes a step, the length mixed in first, on its own step (so that
// trailing zero bytes still make another name, and the length never
// cancels a first byte), then a finalizer that spreads every bit
// over the whole word, so that names alike but for their last bytes land
// far apart.
static uint64_t mix_word(uint64_t h, uint64_t word)
{
    h = (h ^ word) * 0x9e3779b97f4a7c15ULL;
    return h ^ (h >> 32);
}

static uint64_t hash_name(const uint8_t *name, size_t length)
{
    uint64_t h = mix_word(0xcbf29ce484222325ULL, (uint64_t)length);
    size_t at = 0;
    for (; at + 8 <= length; at += 8) {
        uint64_t word;
        memcpy(&word, name + at, 8);
        h = mix_word(h, word);
    }
    if (at < length) {
        uint64_t word = 0;
        memcpy(&word, name + at, length - at);
        h = mix_word(h, word);
    }
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h != 0 ? h : 1;
}

bool note_name(NameTable *table, const uint8_t *name, size_t length, uint64_t index,
               uint64_t *earlier)
{
    uint64_t h = hash_name(name, length);
    size_t slot = (size_t)(h % NAME_TABLE_SLOTS);
    while (table->hashes[slot] != 0) {
        if (table->hashes[slot] == h) {
            *earlier = table->indexes[slot];
            return true;
        }
        slot = slot + 1 == NAME_TABLE_SLOTS ? 0 : slot + 1;
    }
    if (table->used < NAME_TABLE_LIMIT) {
        table->hashes[slot] = h;
        table->indexes[slot] = (uint32_t)index;
        ++table->used;
    }
    return false;
}
