// Brings the channel's oversampled stereo output back to the host rate: a windowed-sinc low-pass
// and decimation.
#include "dsp/oscillators/CDownSampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/common/AllBelow.h"
#include "dsp/common/Simd.h"
#include "dsp/common/SimdForms.h"
#include "dsp/core/CRenderContext.h"
#include "dsp/filters_effects/CSIMDHelpers.h"
#include "dsp/oscillators/DownSamplerFrames.h"
#include "foundation/CCommonHelpers.h"

namespace {

// The base's four-frame sums, out of line as the wide form's are: inlined, their sixteen vectors
// crowd the registers of the loop around them.
[[gnu::noinline]] void SumFourFramesBase(const float* c, const float* left, const float* right, int ratio, int taps,
                                         float* outLeft, float* outRight) {
    downsampling::SumFourFrames<F4>(c, left, right, ratio, taps, outLeft, outRight);
}

bool IsValidLength(int length, int capacity) {
    return length >= 16 && (length & (length - 1)) == 0 && length % 16 == 0 && length <= capacity / 2;
}

// count frames of both sides plus their noise (none: zeros), each into a history place and its
// mirror taps later.
void StoreStretch(const float* __restrict left, const float* __restrict right, const float* __restrict noise,
                  float* __restrict historyLeft, float* __restrict historyRight, int taps, int count) {
    for (int k = 0; k < count; ++k) {
        const float tiny = noise != nullptr ? noise[k] : 0.0f;
        const float l = left[k] + tiny;
        const float r = right[k] + tiny;
        historyLeft[k] = l;
        historyLeft[k + taps] = l;
        historyRight[k] = r;
        historyRight[k + taps] = r;
    }
}

}  // namespace

CDownSampler::CDownSampler(CRenderContext* context, int ratio, int capacity, int filterLength)
    : m_pCoefficients(nullptr),
      m_pHistoryLeft(nullptr),
      m_pHistoryRight(nullptr),
      m_fCutoff(0.0f),
      m_nCapacity(capacity < 32 ? 32 : capacity),
      m_nInitialFilterLength(filterLength),
      m_nWritePosition(0),
      m_nQuietSamples(0),
      m_nPositionMask(0),
      m_nRatio(ratio),
      m_nFilterLength(0),
      m_pContext(context) {
    m_pCoefficients = m_CoefficientsMemory.Allocate(m_nCapacity / 2);
    m_pHistoryLeft = m_HistoryLeftMemory.Allocate(m_nCapacity);
    m_pHistoryRight = m_HistoryRightMemory.Allocate(m_nCapacity);
    m_pScratchLeft = m_ScratchMemory.Allocate(2 * m_nCapacity);
    m_pScratchRight = m_pScratchLeft + m_nCapacity;
    if (!SetDownSampleRatio(ratio, filterLength)) SetDownSampleRatio(ratio, 16);
    Reset();
}

CDownSampler::~CDownSampler() = default;

bool CDownSampler::SetDownSampleRatio(int ratio, int filterLength) {
    if (!IsValidLength(filterLength, m_nCapacity)) return false;
    StorePending();
    m_nRatio = ratio;
    m_nFilterLength = filterLength;
    m_nPositionMask = filterLength - 1;
    m_nWritePosition &= m_nPositionMask;
    const int n = filterLength;
    // Relative to the engine's Nyquist frequency; the transition band lies below the host's.
    const float cutoff = (ratio > 0 ? 1.0f / static_cast<float>(ratio) : 1.0f) - 2.0f / static_cast<float>(n);
    m_fCutoff = cutoff;
    const int half = n / 2;
    for (int i = 0; i < n; ++i) {
        const float x = static_cast<float>(i) / static_cast<float>(n - 1);
        const float window = 0.42f - 0.5f * std::cos(6.28318f * x) + 0.08f * std::cos(12.56636f * x);
        const int d = i - half;
        if (d == 0) {
            m_pCoefficients[i] = window * cutoff;
        } else {
            const float arg = 3.14159f * static_cast<float>(d);
            m_pCoefficients[i] = window * std::sin(cutoff * arg) / arg;
        }
    }
    return true;
}

void CDownSampler::Reset() {
    m_bPending = false;
    m_nWritePosition = 0;
    m_nQuietSamples = m_nCapacity;
    std::memset(m_pHistoryLeft, 0, sizeof(float) * static_cast<size_t>(m_nCapacity));
    std::memset(m_pHistoryRight, 0, sizeof(float) * static_cast<size_t>(m_nCapacity));
}

float CDownSampler::GetDCGain() const {
    float sum = 0.0f;
    for (int i = 0; i < m_nFilterLength; ++i) sum += m_pCoefficients[i];
    return sum;
}

void CDownSampler::Store(const float* inLeft, const float* inRight, const float* noise, int first, int count, int& p) {
    const int taps = m_nFilterLength;
    constexpr int kNoiseMask = CRenderContext::kDenormalBufferSize - 1;
    int in = first;
    int remaining = count;
    while (remaining > 0) {
        // A stretch up to the history's wrap, whose noise lies in one piece, in a loop of
        // plain element-wise sums.
        int run = taps - p < remaining ? taps - p : remaining;
        const bool whole = noise == nullptr || (in & kNoiseMask) + run <= kNoiseMask + 1;
        if (!whole) run = 1;
        const float* tiny = noise != nullptr ? noise + (in & kNoiseMask) : nullptr;
        StoreStretch(inLeft + in, inRight + in, tiny, m_pHistoryLeft + p, m_pHistoryRight + p, taps, run);
        in += run;
        remaining -= run;
        p = (p + run) & m_nPositionMask;
    }
}

void CDownSampler::Downsample(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int n) {
    StorePending();
    const float* noise = nullptr;
    if (m_pContext != nullptr) noise = m_pContext->AdvanceDenormalNoise(2 * m_pContext->GetBufferSize());
    const int ratio = m_nRatio;
    if (ratio < 2 || ratio > 4 || n < ratio) return;

    const int taps = m_nFilterLength;
    const float* c = m_pCoefficients;
    int p = m_nWritePosition;
    const int frames = n / ratio;
    const int used = frames * ratio;
    // The noise lies far below the level, so a quiet input stays quiet once it is added.
    const bool quietInput = AllBelow(inLeft, used, kSilenceLevel) && AllBelow(inRight, used, kSilenceLevel);
    if (quietInput && m_nQuietSamples >= taps) {
        std::memset(outLeft, 0, sizeof(float) * static_cast<size_t>(frames));
        std::memset(outRight, 0, sizeof(float) * static_cast<size_t>(frames));
        // The history is a ring of one window: only the newest window's worth survives.
        const int skipped = GetQuietWindowStart(n);
        p = (p + skipped) & m_nPositionMask;
        Store(inLeft, inRight, noise, skipped, used - skipped, p);
        m_nWritePosition = p;
        m_nQuietSamples = std::min(m_nQuietSamples + used, m_nCapacity);
        return;
    }
    constexpr int kNoiseMask = CRenderContext::kDenormalBufferSize - 1;
    for (int frame = 0; frame < frames;) {
        // Four frames at once where their samples fit before the history wraps: their sums
        // wait on nothing of each other's. Frame i's window holds the older samples from its
        // start up to the wrap and, in the mirror above it, the new ones of the frames before it;
        // so the new samples go into the mirror first and their own places (which the earlier
        // windows still read) after the sums. Each sum adds in the order the single frame's does.
        const int group = 4 * ratio;
        if (frame + 4 <= frames && p + group <= taps) {
            float newLeft[16], newRight[16];
            const int in = frame * ratio;
            for (int k = 0; k < group; ++k) {
                const float tiny = noise != nullptr ? noise[(in + k) & kNoiseMask] : 0.0f;
                newLeft[k] = inLeft[in + k] + tiny;
                newRight[k] = inRight[in + k] + tiny;
            }
            for (int k = 0; k < group; ++k) {
                m_pHistoryLeft[p + taps + k] = newLeft[k];
                m_pHistoryRight[p + taps + k] = newRight[k];
            }
            if (simdforms::Runs(eKernelFamily::kDownSampler, eSimdForm::kAvx2))
                SumFourFramesWide(c, m_pHistoryLeft + p, m_pHistoryRight + p, ratio, taps, outLeft + frame,
                                  outRight + frame);
            else
                SumFourFramesBase(c, m_pHistoryLeft + p, m_pHistoryRight + p, ratio, taps, outLeft + frame,
                                  outRight + frame);
            for (int k = 0; k < group; ++k) {
                m_pHistoryLeft[p + k] = newLeft[k];
                m_pHistoryRight[p + k] = newRight[k];
            }
            p = (p + group) & m_nPositionMask;
            frame += 4;
            continue;
        }
        // Four lanes per side; the mirrored history keeps the window free of wrap-around.
        const float* hl = m_pHistoryLeft + p;
        const float* hr = m_pHistoryRight + p;
        float l0 = 0.0f, l1 = 0.0f, l2 = 0.0f, l3 = 0.0f;
        float r0 = 0.0f, r1 = 0.0f, r2 = 0.0f, r3 = 0.0f;
        for (int k = 0; k < taps; k += 4) {
            l0 += c[k] * hl[k];
            l1 += c[k + 1] * hl[k + 1];
            l2 += c[k + 2] * hl[k + 2];
            l3 += c[k + 3] * hl[k + 3];
            r0 += c[k] * hr[k];
            r1 += c[k + 1] * hr[k + 1];
            r2 += c[k + 2] * hr[k + 2];
            r3 += c[k + 3] * hr[k + 3];
        }
        outLeft[frame] = (l0 + l1) + (l2 + l3);
        outRight[frame] = (r0 + r1) + (r2 + r3);
        Store(inLeft, inRight, noise, frame * ratio, ratio, p);
        ++frame;
    }
    m_nWritePosition = p;
    m_nQuietSamples = quietInput ? std::min(m_nQuietSamples + used, m_nCapacity) : 0;
}

int CDownSampler::GetQuietWindowStart(int n) const {
    if (m_nRatio < 1) return 0;
    const int used = n / m_nRatio * m_nRatio;
    return used > m_nFilterLength ? used - m_nFilterLength : 0;
}

bool CDownSampler::DownsampleQuietRamp(const float* in, float gainStart, float gainEnd, float* outLeft, float* outRight,
                                       int n) {
    const int ratio = m_nRatio;
    if (ratio < 2 || ratio > 4 || n < ratio || n > m_nCapacity || m_nQuietSamples < m_nFilterLength) return false;
    const float* noise = nullptr;
    if (m_pContext != nullptr) noise = m_pContext->AdvanceDenormalNoise(2 * m_pContext->GetBufferSize());
    const int frames = n / ratio;
    const int used = frames * ratio;
    std::memset(outLeft, 0, sizeof(float) * static_cast<size_t>(frames));
    std::memset(outRight, 0, sizeof(float) * static_cast<size_t>(frames));
    // A tick that leaves less than a window behind keeps some of the one before.
    if (used < m_nFilterLength) StorePending();
    const int skipped = GetQuietWindowStart(n);
    m_Pending = SPendingTick{in, noise, gainStart, gainEnd, n, (m_nWritePosition + skipped) & m_nPositionMask};
    m_bPending = true;
    m_nWritePosition = (m_nWritePosition + used) & m_nPositionMask;
    m_nQuietSamples = std::min(m_nQuietSamples + used, m_nCapacity);
    return true;
}

bool CDownSampler::PassesQuietRamps(int n) const {
    const int ratio = m_nRatio;
    if (ratio < 2 || ratio > 4 || n < ratio || n > m_nCapacity || m_nQuietSamples < m_nFilterLength) return false;
    return n / ratio * ratio >= m_nFilterLength;
}

void CDownSampler::PassQuietRamps(int n, int count, float* outLeft, float* outRight) {
    if (count <= 0) return;
    if (m_pContext != nullptr) m_pContext->SkipDenormalNoise(2 * m_pContext->GetBufferSize(), count);
    const int frames = n / m_nRatio;
    const int used = frames * m_nRatio;
    const size_t bytes = sizeof(float) * static_cast<size_t>(frames) * static_cast<size_t>(count);
    std::memset(outLeft, 0, bytes);
    std::memset(outRight, 0, bytes);
    // Each tick's window covered the one before; the next quiet tick's covers theirs.
    m_bPending = false;
    const int64_t advanced = static_cast<int64_t>(used) * count;
    m_nWritePosition = static_cast<int>((m_nWritePosition + advanced) & m_nPositionMask);
    m_nQuietSamples = static_cast<int>(std::min<int64_t>(m_nQuietSamples + advanced, m_nCapacity));
}

void CDownSampler::StorePending() {
    if (!m_bPending) return;
    m_bPending = false;
    const SPendingTick& t = m_Pending;
    const int used = t.count / m_nRatio * m_nRatio;
    const int skipped = GetQuietWindowStart(t.count);
    CSIMDHelpers::MixInputsIntoOutput(t.input, t.input, t.gainStart, t.gainEnd, m_pScratchLeft, m_pScratchRight,
                                      t.count, false, skipped);
    int p = t.position;
    Store(m_pScratchLeft, m_pScratchRight, t.noise, skipped, used - skipped, p);
}
