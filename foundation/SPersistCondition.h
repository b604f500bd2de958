// The condition under which a parameter is saved: another parameter's coarse value compared with a number.
#pragma once

#include <cstdint>

// The form in the metadata is "<parameter> <operator> <integer>"; the operators are
// 0 "!=", 1 "==", 2 ">", 3 ">=", 4 "<", 5 "<=". The condition only takes effect when its
// parameter index is 1 or more; the metadata leaves it at 0.
struct SPersistCondition {
    char parameter[16];
    int32_t parameterIndex;
    int32_t operation;
    int32_t value;
};
