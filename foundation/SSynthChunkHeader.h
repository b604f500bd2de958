// The identification area every module record of the channel's parameter record begins with, and the notation of the records' comments.
#pragma once

#include <cstdint>

// Notation of the comments: "kN" is the preset parameter at position N of the record's group
// (its preset index is the group's first index plus N); a field without kN has no preset
// parameter and keeps its initial value unless its module writes it. Every int starts at 0 and
// every CModulateableParameter ("mod") at value 0 without modulations or automation.

// The 16-byte identification area at the start of every module record (all zero here). The
// record's first int, which follows it, is the module's bypass switch.
struct SSynthChunkHeader {
    uint8_t m_Identification[16] = {};
};
