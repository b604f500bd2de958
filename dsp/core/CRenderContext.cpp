// What a DSP module reads of the channel it renders for.
#include "dsp/core/CRenderContext.h"

#include <cstring>
#include <mutex>

#include "dsp/core/CSynthTables.h"

float* CRenderContext::m_pDenormalRandomBuffer = nullptr;

namespace {

std::once_flag g_DenormalBufferOnce;

// The start value of the noise generator: fixed, so that renders repeat bit for bit.
constexpr uint32_t kDenormalNoiseStart = 0x2545F491u;

float* FillDenormalRandomBuffer() {
    void* raw = nullptr;
    // Never freed: every context of the process reads it for as long as the process runs.
    float* buffer = CSynthTables::Allocate32ByteAlignedMemory(CRenderContext::kDenormalBufferSize, &raw, 4);
    uint32_t x = kDenormalNoiseStart;
    for (int i = 0; i < CRenderContext::kDenormalBufferSize; ++i) {
        x = x * 1234567u + 890123u;
        // Exponent 2^-67 with random mantissa bits: between 2^-67 and 2^-66, far from denormal.
        const uint32_t bits = (x & 0x7F0000u) | 0x1E000000u;
        std::memcpy(&buffer[i], &bits, sizeof(float));
    }
    return buffer;
}

}  // namespace

CRenderContext::CRenderContext(int sampleRate) : m_nSampleRate(sampleRate) {
    std::call_once(g_DenormalBufferOnce, [] { m_pDenormalRandomBuffer = FillDenormalRandomBuffer(); });
}

void CRenderContext::GetSideChainInputs(float** lefts, float** rights) const {
    if (lefts == nullptr || rights == nullptr) return;
    lefts[1] = m_pSideChainLeft;
    rights[1] = m_pSideChainRight;
}
