// report/json/text_cache.h: the text of a value that few archives vary
// (a version object, a method's names, a mode's permissions), built once
// per key and then copied, since every member record repeats one of a few.
#pragma once
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

// SLOTS texts of at most ROOM bytes, one slot per key's hash: a key that
// meets another in its slot rebuilds its text, so the cache is never wrong
// and never grows. Nearly every text fits in its first COMMON bytes.
template <size_t SLOTS, size_t ROOM, size_t COMMON = ROOM>
struct TextCache {
    struct Slot {
        uint64_t key;
        size_t length;
        bool filled;
        char text[ROOM];
    };
    Slot slots[SLOTS];
    static_assert(COMMON <= ROOM, "the common part within the room");
};

// The text of key at `at`, built by build(char *start) -> end (at most ROOM
// bytes) when the cache does not hold it. Returns the end of the text; the
// whole ROOM bytes are copied, so the caller provides ROOM bytes at `at`.
template <size_t SLOTS, size_t ROOM, size_t COMMON, typename Build>
inline char *put_cached_text(char *at, TextCache<SLOTS, ROOM, COMMON> *cache, uint64_t key,
                             Build build)
{
    // Fibonacci hashing: neighbouring keys spread over the slots.
    size_t slot_index = (size_t)((key * 0x9E3779B97F4A7C15ULL) >> 40) % SLOTS;
    auto *slot = &cache->slots[slot_index];
    if (!slot->filled || slot->key != key) {
        slot->length = (size_t)(build(slot->text) - slot->text);
        assert(slot->length <= ROOM && "a cached text within its room");
        slot->key = key;
        slot->filled = true;
    }
    // Copies of sizes the compiler knows are a few vector moves.
    memcpy(at, slot->text, COMMON);
    if (slot->length > COMMON)
        memcpy(at + COMMON, slot->text + COMMON, ROOM - COMMON);
    return at + slot->length;
}
