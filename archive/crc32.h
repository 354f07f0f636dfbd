// archive/crc32.h: the checksum the format stores for every member's data
// and for the name and comment a Unicode block was written for.
#pragma once
#include <cstddef>
#include <cstdint>

// The CRC-32 of length bytes (the one PKZIP and zlib compute: reflected
// polynomial 0xEDB88320, all ones before and after).
uint32_t crc32_of(const uint8_t *bytes, size_t length);

// The CRC-32 of some bytes followed by these, from crc, the CRC-32 of the
// bytes before (0 for none): data met piece by piece is hashed once.
uint32_t crc32_extend(uint32_t crc, const uint8_t *bytes, size_t length);
