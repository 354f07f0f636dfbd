// archive/crc32.cpp: a table of 256 entries, built at compile time, one
// lookup per byte.
#include "archive/crc32.h"

struct CrcTable {
    uint32_t entries[256];
};

static constexpr CrcTable make_crc_table()
{
    CrcTable table = {};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1U) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
        table.entries[n] = c;
    }
    return table;
}

static constexpr CrcTable crc_table = make_crc_table();

uint32_t crc32_of(const uint8_t *bytes, size_t length)
{
    uint32_t c = 0xFFFFFFFFU;
    for (size_t i = 0; i < length; ++i)
        c = crc_table.entries[(c ^ bytes[i]) & 0xFFU] ^ (c >> 8);
    return c ^ 0xFFFFFFFFU;
}
