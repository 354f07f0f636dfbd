// report/json/decimal.h: the numbers of every member record (sizes,
// offsets, the date and time words), nearly all within 32 bits, in fewer
// steps than the general put_unsigned takes: a branch on the size picks
// how many groups of four digits follow the leading ones.
#pragma once
#include <cstdint>
#include <cstring>

#include "report/text_builder.h"

// Exactly four digits of value (below 10,000), leading zeros included.
inline char *put_four_digits(char *at, uint32_t value)
{
    uint32_t high = value / 100;
    memcpy(at, digit_pairs + 2 * (size_t)high, 2);
    memcpy(at + 2, digit_pairs + 2 * (size_t)(value - high * 100), 2);
    return at + 4;
}

// The one to four digits of value (below 10,000), without leading zeros.
inline char *put_leading_digits(char *at, uint32_t value)
{
    if (value < 100) {
        if (value < 10) {
            *at = (char)('0' + value);
            return at + 1;
        }
        memcpy(at, digit_pairs + 2 * (size_t)value, 2);
        return at + 2;
    }
    uint32_t high = value / 100;
    if (high < 10) {
        *at++ = (char)('0' + high);
    } else {
        memcpy(at, digit_pairs + 2 * (size_t)high, 2);
        at += 2;
    }
    memcpy(at, digit_pairs + 2 * (size_t)(value - high * 100), 2);
    return at + 2;
}

// What put_unsigned(at, value, 0, ' ') writes.
inline char *put_json_unsigned(char *at, uint64_t value)
{
    if (value > UINT32_MAX)
        return put_unsigned(at, value, 0, ' ');
    uint32_t v = (uint32_t)value;
    if (v < 10000)
        return put_leading_digits(at, v);
    if (v < 100000000) {
        uint32_t high = v / 10000;
        return put_four_digits(put_leading_digits(at, high), v - high * 10000);
    }
    uint32_t high = v / 100000000;
    uint32_t rest = v - high * 100000000;
    uint32_t middle = rest / 10000;
    return put_four_digits(put_four_digits(put_leading_digits(at, high), middle),
                           rest - middle * 10000);
}
