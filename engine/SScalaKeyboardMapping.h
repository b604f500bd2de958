// A Scala keyboard mapping: which scale degree each key of a repeating key pattern plays.
#pragma once

#include <cstdint>

struct SScalaKeyboardMapping {
    static constexpr int kMaxMappingEntries = 160;

    int32_t m_nFormalOctaveDegree;
    int32_t m_nFirstKey;
    int32_t m_nLastKey;
    // The key that plays entry 0 of the mapping; the pattern repeats every map size keys.
    int32_t m_nMiddleKey;
    int32_t m_nReferenceKey;
    float m_fReferenceFrequency;
    int32_t m_nMapSize;
    // The scale degree of each key of the pattern (0 to the degree count).
    int32_t m_nMappingEntries[kMaxMappingEntries];
};
