// Changes the length of one periodic cycle by windowed-sinc interpolation, with cached polyphase
// tables.
#include "dsp/oscillators/CReSampler.h"

#include <cmath>
#include <cstdlib>

#include "dsp/common/SimdForms.h"
#include "dsp/oscillators/ReSamplerSums.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kPiOver256 = 0.0122718463f;

}  // namespace

CReSampler::CReSampler(int32_t taps)
    : m_nTaps(taps < 1 ? 1 : taps), m_nTables(0), m_fMinimumScale(0.0f), m_fScales(), m_pTables() {
    m_fMinimumScale = 4.0f / static_cast<float>(m_nTaps);
    const int m = m_nTaps * 128;
    m_pPrototype = new float[static_cast<size_t>(m) + 256];
    // The Blackman-Harris window does not depend on the scale: every table shares it.
    m_pWindow = new float[static_cast<size_t>(m) + 1];
    m_pWindow[0] = 1.0f;
    for (int i = 1; i <= m; ++i) {
        const float x = kPi * static_cast<float>(m + i) / static_cast<float>(m);
        m_pWindow[i] = 0.35875f - 0.48829f * cosf(x) + 0.14128f * cosf(2.0f * x) - 0.01168f * cosf(3.0f * x);
    }
}

CReSampler::~CReSampler() {
    delete[] m_pPrototype;
    delete[] m_pWindow;
}

float CReSampler::GetScale(float ratio) const {
    if (ratio > 1.0f) return 1.0f;
    return ratio > m_fMinimumScale ? ratio : m_fMinimumScale;
}

float* CReSampler::GetSincTable(float ratio) {
    const float a = GetScale(ratio);
    for (int i = 0; i < m_nTables; ++i)
        if (m_fScales[i] == a) return m_pTables[i];

    const int taps = m_nTaps;
    const int m = taps * 128;
    float* p = m_pPrototype;
    p[0] = a;
    const float* w = m_pWindow;
    for (int i = 1; i <= m; ++i) {
        const float t = static_cast<float>(i) * kPiOver256;
        p[i] = w[i] * sinf(t * a) / t;
    }

    // A full cache keeps its first 255 tables and rebuilds the last slot for each new scale.
    const int slot = m_nTables < kMaxTables ? m_nTables : kMaxTables - 1;
    m_pTables[slot] = nullptr;
    float* table = m_TablesMemory[slot].Allocate(taps * kPhases);
    for (int phase = 0; phase < kPhases; ++phase)
        for (int j = 0; j < taps; ++j) table[phase * taps + j] = p[std::abs(m - 256 + phase - 256 * j)];
    double sum = 0.0;
    for (int j = 0; j < taps; ++j) sum += table[j];
    if (std::fabs(sum - 1.0) >= 1e-5 && sum != 0.0) {
        const float inverse = static_cast<float>(1.0 / sum);
        for (int k = 0; k < taps * kPhases; ++k) table[k] *= inverse;
    }
    m_pTables[slot] = table;
    m_fScales[slot] = a;
    if (m_nTables < kMaxTables) ++m_nTables;
    return table;
}

float* CReSampler::ReSample(float* input, float* output, int32_t inLength, int32_t outLength, int32_t stride) {
    if (inLength <= 0 || outLength <= 0) return nullptr;
    const float ratio = 1.0f / (static_cast<float>(inLength) / static_cast<float>(outLength));
    float* table = GetSincTable(ratio);
    for (int k = 0; k < 16; ++k) input[inLength + k] = input[k % inLength];
    if (inLength == outLength) {
        for (int k = 0; k < inLength; ++k) output[static_cast<int64_t>(k) * stride] = input[k];
        return table;
    }
    const int taps = m_nTaps;
    const int64_t length = inLength;
    const int64_t step = static_cast<int64_t>(static_cast<float>(inLength) / static_cast<float>(outLength) * 65536.0f);
    const int64_t end = length * 65536;
    int64_t position = static_cast<int64_t>((static_cast<double>(inLength) - (taps - 2) * 0.5 + 0.004) * 65536.0);

    if (inLength < taps || inLength < 16) {
        // A cycle shorter than the filter: every tap wraps around the cycle on its own.
        position %= end;
        if (position < 0) position += end;
        for (int k = 0; k < outLength; ++k) {
            const int64_t i = position >> 16;
            const float* row = table + ((position >> 8) & 255) * taps;
            float sum = 0.0f;
            for (int j = 0; j < taps; ++j) sum += input[(i + j) % length] * row[j];
            output[static_cast<int64_t>(k) * stride] = sum;
            position += step;
            while (position > end) position -= end;
        }
        return table;
    }

    // A vector of output samples at a time: each sums its taps in the same order as alone, but
    // the sums are independent, so their additions overlap instead of waiting on one another.
    const int32_t done =
        simdforms::Runs(eKernelFamily::kReSampler, eSimdForm::kAvx2)
            ? SumEights(input, output, length, outLength, stride, table, taps, step, end, position)
            : resampling::SumOutputs<F4>(input, output, length, outLength, stride, table, taps, step, end, position);
    // The last few one by one.
    for (int k = done; k < outLength; ++k) {
        int64_t start = position >> 16;
        const float* row = table + ((position >> 8) & 255) * taps;
        position += step;
        if (position > end) position -= end;
        float sum = 0.0f;
        for (int g = 0; g < taps; g += 16) {
            if (g > 0) start = start + 16 >= length ? start + 16 - length : start + 16;
            const int count = taps - g < 16 ? taps - g : 16;
            for (int j = 0; j < count; ++j) sum += input[start + j] * row[g + j];
        }
        output[static_cast<int64_t>(k) * stride] = sum;
    }
    return table;
}
