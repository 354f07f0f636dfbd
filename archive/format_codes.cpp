// archive/format_codes.cpp: the shared lookups of the host and method
// tables.
#include "archive/format_codes.h"

int host_index(uint8_t host)
{
    return host < HOST_UNKNOWN ? (int)host : (int)HOST_UNKNOWN;
}

int host_name_index(uint8_t host)
{
    return host < HOST_NAMED_LIMIT ? (int)host : (int)HOST_NAMED_LIMIT;
}

int method_index(uint16_t method)
{
    return method < METHOD_UNKNOWN ? (int)method : (int)METHOD_UNKNOWN;
}
