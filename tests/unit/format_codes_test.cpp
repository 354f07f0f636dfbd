// Unit tests of the narrowing of host and method numbers to the entries of
// the name tables.
#include "archive/format_codes.h"

#include <cstdint>
#include <gtest/gtest.h>

TEST(HostIndex, KeepsTheKnownHostsAndFoldsTheRestIntoUnknown)
{
    for (int host = 0; host <= 9; ++host)
        EXPECT_EQ(host_index((uint8_t)host), host);
    static const uint8_t unknown[] = {10, 11, 127, 128, 200, 255};
    for (uint8_t host : unknown)
        EXPECT_EQ(host_index(host), HOST_UNKNOWN) << "host " << (int)host;
}

TEST(MethodIndex, KeepsTheKnownMethodsAndFoldsTheRestIntoUnknown)
{
    for (int method = 0; method <= 8; ++method)
        EXPECT_EQ(method_index((uint16_t)method), method);
    static const uint16_t unknown[] = {9, 10, 99, 1000, 32768, 65535};
    for (uint16_t method : unknown)
        EXPECT_EQ(method_index(method), METHOD_UNKNOWN) << "method " << method;
}
