// archive/result.h: result codes, ordered by severity; callers keep the larger.
#pragma once

enum {
    RESULT_OK = 0,
    RESULT_WARNING = 1,
    RESULT_ERROR = 2, // an error, but processing went on
    RESULT_SEVERE = 3,
    RESULT_NO_MEMORY = 4,
    RESULT_NOT_FOUND = 9, // archive not found or not opened
    RESULT_BAD_OPTION = 10,
    RESULT_WRONG_DISK = 11,
    RESULT_READ_FAILED = 51, // a read that had to deliver data delivered none
};

inline int worse(int a, int b)
{
    return a > b ? a : b;
}
