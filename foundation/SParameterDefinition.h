// The definition of one parameter: identifier, name, range, value list, display type and save conditions.
#pragma once

#include <cstdint>

#include "foundation/SPersistCondition.h"

class CParameterValueList;
struct SParameterGroup;

struct SParameterDefinition {
    int32_t index;  // position in the owning definition
    int32_t hash;   // CStringHelpers::GetHashCode of id
    char id[16];
    char name[64];
    bool isDiscrete;
    bool isWaveform;  // selects a wavetable of the waveform manager
    bool isShort;     // the cell holds a plain integer
    // In 7-bit units: the stored cell is this number times 128.
    int32_t defaultValue;
    char arrayParameterId[16];
    int32_t arrayParameterIndex;
    // -1 when the parameter is not an array element.
    int32_t arrayIndex;
    char waveTypeParameter[16];
    int32_t waveTypeParameterIndex;
    int32_t numberOfValues;
    int32_t numberOfModulators;
    int32_t textType;
    SPersistCondition persistIf;
    CParameterValueList* pValueList;  // not owned
    SParameterGroup* pGroup;          // not owned; the first-level group it came through
};
