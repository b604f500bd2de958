// Changes the length of one periodic cycle by windowed-sinc interpolation, with cached polyphase
// tables.
#include "dsp/oscillators/CReSampler.h"

#include <xmmintrin.h>

#include <cmath>
#include <cstdlib>

#include "dsp/common/SimdForms.h"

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

    // Four output samples at a time: each sums its taps in the same order as alone, but the four
    // sums are independent, so their additions overlap instead of waiting on one another.
    int32_t done = 0;
    if (simdforms::Runs(eKernelFamily::kReSampler, eSimdForm::kAvx2) && taps % 16 == 0)
        done = SumEights(input, output, length, outLength, stride, table, taps, step, end, position);
    constexpr int kLanes = 4;
    for (int k = done; k < outLength; k += kLanes) {
        const int lanes = outLength - k < kLanes ? outLength - k : kLanes;
        const float* rows[kLanes];
        int64_t starts[kLanes];
        float sums[kLanes] = {};
        for (int q = 0; q < lanes; ++q) {
            starts[q] = position >> 16;
            rows[q] = table + ((position >> 8) & 255) * taps;
            position += step;
            if (position > end) position -= end;
        }
        for (int g = 0; g < taps; g += 16) {
            const int count = taps - g < 16 ? taps - g : 16;
            for (int q = 0; q < lanes; ++q) {
                if (g > 0) starts[q] = (starts[q] + 16 >= length) ? starts[q] + 16 - length : starts[q] + 16;
            }
            if (lanes == kLanes) {
                const float* in0 = input + starts[0];
                const float* in1 = input + starts[1];
                const float* in2 = input + starts[2];
                const float* in3 = input + starts[3];
                // Four taps of the four outputs at once, turned so that each lane holds one
                // output's sum: it still adds its taps one after another.
                __m128 sum = _mm_loadu_ps(sums);
                int j = 0;
                for (; j + 4 <= count; j += 4) {
                    __m128 x0 = _mm_loadu_ps(in0 + j), x1 = _mm_loadu_ps(in1 + j);
                    __m128 x2 = _mm_loadu_ps(in2 + j), x3 = _mm_loadu_ps(in3 + j);
                    __m128 r0 = _mm_loadu_ps(rows[0] + g + j), r1 = _mm_loadu_ps(rows[1] + g + j);
                    __m128 r2 = _mm_loadu_ps(rows[2] + g + j), r3 = _mm_loadu_ps(rows[3] + g + j);
                    _MM_TRANSPOSE4_PS(x0, x1, x2, x3);
                    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
                    sum = _mm_add_ps(sum, _mm_mul_ps(x0, r0));
                    sum = _mm_add_ps(sum, _mm_mul_ps(x1, r1));
                    sum = _mm_add_ps(sum, _mm_mul_ps(x2, r2));
                    sum = _mm_add_ps(sum, _mm_mul_ps(x3, r3));
                }
                _mm_storeu_ps(sums, sum);
                for (; j < count; ++j) {
                    sums[0] += in0[j] * rows[0][g + j];
                    sums[1] += in1[j] * rows[1][g + j];
                    sums[2] += in2[j] * rows[2][g + j];
                    sums[3] += in3[j] * rows[3][g + j];
                }
            } else {
                for (int q = 0; q < lanes; ++q)
                    for (int j = 0; j < count; ++j) sums[q] += input[starts[q] + j] * rows[q][g + j];
            }
        }
        for (int q = 0; q < lanes; ++q) output[static_cast<int64_t>(k + q) * stride] = sums[q];
    }
    return table;
}
