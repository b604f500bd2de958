// One MIDI bank: its number, its name and its programs in program order.
#pragma once

#include <cstdint>
#include <vector>

#include "library/SMidiProgram.h"

struct SMidiBank {
    int32_t m_nBankNumber = 0;  // kept equal to its slot
    char m_szName[64] = {};
    std::vector<SMidiProgram> m_Programs;
};
