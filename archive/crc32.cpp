// archive/crc32.cpp: eight tables of 256 entries, built at compile time,
// so that eight bytes are hashed per step (slicing by eight): a scan of
// local headers checks the CRC of every stored member it cannot size.
#include "archive/crc32.h"

struct CrcTable {
    uint32_t entries[8][256];
};

static constexpr CrcTable make_crc_table()
{
    CrcTable table = {};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1U) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
        table.entries[0][n] = c;
    }
    for (uint32_t n = 0; n < 256; ++n) {
        for (int t = 1; t < 8; ++t) {
            uint32_t previous = table.entries[t - 1][n];
            table.entries[t][n] = (previous >> 8) ^ table.entries[0][previous & 0xFFU];
        }
    }
    return table;
}

static constexpr CrcTable crc_table = make_crc_table();

static uint32_t word_at(const uint8_t *p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

uint32_t crc32_extend(uint32_t crc, const uint8_t *bytes, size_t length)
{
    const auto &t = crc_table.entries;
    uint32_t c = crc ^ 0xFFFFFFFFU;
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint32_t low = c ^ word_at(bytes + i);
        uint32_t high = word_at(bytes + i + 4);
        c = t[7][low & 0xFFU] ^ t[6][(low >> 8) & 0xFFU] ^ t[5][(low >> 16) & 0xFFU] ^
            t[4][low >> 24] ^ t[3][high & 0xFFU] ^ t[2][(high >> 8) & 0xFFU] ^
            t[1][(high >> 16) & 0xFFU] ^ t[0][high >> 24];
    }
    for (; i < length; ++i)
        c = t[0][(c ^ bytes[i]) & 0xFFU] ^ (c >> 8);
    return c ^ 0xFFFFFFFFU;
}

uint32_t crc32_of(const uint8_t *bytes, size_t length)
{
    return crc32_extend(0, bytes, length);
}
