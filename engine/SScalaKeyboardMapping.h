// A Scala keyboard mapping: which scale degree each key of a repeating key pattern plays.
#pragma once

#include <cstdint>

struct SScalaKeyboardMapping {
    static constexpr int kMaxMappingEntries = 160;
    // A key marked "x" (or left without an entry): it plays nothing.
    static constexpr int32_t kUnmappedKey = -1;

    // The degree whose interval lies between one repetition of the pattern and the next (0: the
    // scale's period).
    int32_t m_nFormalOctaveDegree;
    int32_t m_nFirstKey;
    int32_t m_nLastKey;
    // The key that plays entry 0 of the mapping (degree 0); the pattern repeats every map size
    // keys. A map size of 0 is the linear mapping: each key one degree above the key below.
    int32_t m_nMiddleKey;
    // The key that sounds at the reference frequency, in hertz.
    int32_t m_nReferenceKey;
    float m_fReferenceFrequency;
    int32_t m_nMapSize;
    // The scale degree of each key of the pattern (0 to the degree count, or kUnmappedKey).
    int32_t m_nMappingEntries[kMaxMappingEntries];
};
