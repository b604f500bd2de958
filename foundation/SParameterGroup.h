// One included group of a parameter definition: its identifier prefix, first parameter and resolved switch tags.
#pragma once

#include <cstdint>

class CParameterChunk;

struct SParameterGroup {
    char id[16];
    char bypassTag[16];
    char amountTag[16];
    char bipolarTag[16];
    char name[64];
    int32_t firstParameter;
    // Resolved tags: the position in the owning definition, -1 when no parameter has the tag,
    // 0 when the tag is empty.
    int32_t bypassIndex;
    int32_t amountIndex;
    int32_t bipolarIndex;
    int32_t modulationSourceIndex;
    CParameterChunk* pDefinition;  // not owned
};
