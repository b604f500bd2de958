// The render call's floating-point mode: numbers below the normal range flushed to zero, both as results and as inputs, while it runs.
#pragma once

#include <xmmintrin.h>

// The models keep their states above the denormal range with a tiny noise, but a product of two
// such values (the square inside a soft clip of a silent input, say) still falls below it, and
// each one costs the processor a slow assist of a hundred cycles or more. Results that small add
// nothing a float can hold next to the signal, so they are taken as zero. The caller's mode is
// restored when the guard goes.
class CScopedFlushDenormals {
public:
    CScopedFlushDenormals() : m_nSaved(_mm_getcsr()) { _mm_setcsr(m_nSaved | kFlushToZero | kDenormalsAreZero); }
    ~CScopedFlushDenormals() { _mm_setcsr(m_nSaved); }
    CScopedFlushDenormals(const CScopedFlushDenormals&) = delete;
    CScopedFlushDenormals& operator=(const CScopedFlushDenormals&) = delete;

private:
    static constexpr unsigned int kFlushToZero = 0x8000;
    static constexpr unsigned int kDenormalsAreZero = 0x0040;
    unsigned int m_nSaved;
};
