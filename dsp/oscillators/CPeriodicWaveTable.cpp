// A band-limited single-cycle table: the mip levels made from one or more source waveforms (or one
// frame of them).
#include "dsp/oscillators/CPeriodicWaveTable.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "dsp/oscillators/CFFTProcessor.h"
#include "dsp/oscillators/CReSampler.h"
#include "dsp/oscillators/CWaveTableManager.h"
#include "dsp/oscillators/SPeriodicWaveform.h"

namespace {

// The low-pass of spectrum (kFFTLength bins) by response (kFFTLength / 2 + 1 gains) weighed by
// the read's compensation of a level, into buffer at points (kFFTLength or kDenseFFTLength) with
// its first four points again after them; with a second compensation and buffer, the same
// low-pass weighed by that one too, in the same inverse transform. At the dense length the bins
// are brought into the dense spectrum, the Nyquist bin split between its two places there and
// nothing above it, so that the inverse transform interpolates the kFFTLength-point low-pass
// exactly.
void LowpassLevel(CWaveTableManager* manager, const SComplexNumber* spectrum, const float* response, int points,
                  const float* compensation, float* buffer, const float* secondCompensation = nullptr,
                  float* secondBuffer = nullptr) {
    constexpr int kHalf = CWaveTableManager::kFFTLength / 2;
    float* gains = manager->GetGainsBuffer(0);
    float* secondGains = manager->GetGainsBuffer(1);
    for (int k = 0; k <= kHalf; ++k) gains[k] = response[k] * compensation[k];
    if (secondBuffer != nullptr)
        for (int k = 0; k <= kHalf; ++k) secondGains[k] = response[k] * secondCompensation[k];
    CFFTProcessor* fft = manager->GetFFTProcessor();
    if (points != CWaveTableManager::kFFTLength) {
        SComplexNumber* dense = manager->GetDenseSpectrum();
        for (int k = 0; k < kHalf; ++k) dense[k] = spectrum[k];
        dense[kHalf] = {0.5f * spectrum[kHalf].re, 0.5f * spectrum[kHalf].im};
        for (int k = kHalf + 1; k <= points / 2; ++k) {
            dense[k] = {0.0f, 0.0f};
            gains[k] = secondGains[k] = 0.0f;
        }
        spectrum = dense;
        fft = manager->GetDenseFFTProcessor();
    }
    if (secondBuffer != nullptr) {
        fft->Filter(spectrum, gains, secondGains, buffer, secondBuffer);
        for (int k = 0; k < 4; ++k) secondBuffer[points + k] = secondBuffer[k];
    } else {
        fft->Filter(spectrum, gains, buffer);
    }
    for (int k = 0; k < 4; ++k) buffer[points + k] = buffer[k];
}

}  // namespace

CPeriodicWaveTable::CPeriodicWaveTable()
    : m_nIndex(-1),
      m_nCycleLength(2048),
      m_fBaseFrequency(0.0f),
      m_fBasePeriod(0.0f),
      m_fLevelInterval(0.0f),
      m_fLastLevel(0.0f),
      m_nLastLevel(0),
      m_fInverseInterval(0.0f),
      m_fSamplingRate(44100.0f),
      m_fInverseSamplingRate(1.0f / 44100.0f),
      m_nBaseNote(0),
      m_nBaseNoteFraction(0),
      m_szCategory(),
      m_nCategoryIndex(0),
      m_nSourceCount(0),
      m_pSources(),
      m_nSourceRanges(),
      m_nChecksumA(0),
      m_nChecksumB(0),
      m_pLevels(nullptr),
      m_pParent(nullptr),
      m_nFrameIndex(0) {
    SetLevelInterval(3);
}

CPeriodicWaveTable::~CPeriodicWaveTable() { FreeLevels(); }

void CPeriodicWaveTable::SetLevelInterval(int32_t interval) {
    if (interval < 1) interval = 1;
    m_fLevelInterval = static_cast<float>(interval);
    m_fLastLevel = 132.0f / m_fLevelInterval;
    m_nLastLevel = 132 / interval;
    m_fInverseInterval = 1.0f / m_fLevelInterval;
}

void CPeriodicWaveTable::SetCategory(const char* category) {
    snprintf(m_szCategory, sizeof(m_szCategory), "%s", category ? category : "");
}

void CPeriodicWaveTable::FreeLevels() {
    m_LevelsMemory.Release();
    m_pLevels = nullptr;
    m_bLoaded.store(false, std::memory_order_release);
}

void CPeriodicWaveTable::Unload() {
    if (m_pLevels == nullptr) return;
    // The built-in waveforms stay loaded, and nothing frees the data of a table in use: the
    // claim makes the test of the count and the free one step against a reader's reference,
    // which it refuses until the levels are gone and the table reads as not loaded.
    if (m_nIndex >= 0 && m_nIndex < kBuiltInTables) return;
    if (!BeginUnload()) return;
    FreeLevels();
    EndUnload();
}

bool CPeriodicWaveTable::Load(CWaveTableManager* manager) { return Load(manager, nullptr); }

bool CPeriodicWaveTable::Load(CWaveTableManager* manager, const float* copy) {
    if (manager == nullptr) return IsLoaded();
    // The manager's work buffers are one for every load.
    const CLockScope<CWaveTableManager> lock(manager->LockForLoad());
    if (IsLoaded()) return true;
    const int n = manager->GetFFTLength();
    const int levels = manager->GetNumberOfLevels();
    CFFTProcessor* fft = manager->GetFFTProcessor();
    CReSampler* resampler = manager->GetReSampler();
    bool ok = true;

    // Only as many sources as there are spectra beside the work spectrum.
    int sources = m_nSourceCount;
    if (sources > manager->GetNumberOfSpectra() - 1) sources = manager->GetNumberOfSpectra() - 1;
    if (sources < 0) sources = 0;

    for (int i = 0; i < sources; ++i) {
        SComplexNumber* spectrum = manager->GetSpectrum(i + 1);
        const SPeriodicWaveform* source = m_pSources[i];
        const int index = source ? manager->GetWaveformIndexByChecksum64(source->m_nId64, true) : 0;
        if (!manager->LoadWaveform(index)) ok = false;
        const SPeriodicWaveform* waveform = manager->GetWaveform(index);
        float* cycle = manager->GetCycleBuffer();
        bool have = false;
        if (waveform != nullptr && waveform->m_pSamples != nullptr) {
            if (waveform->m_nWaveformType == 1) {
                // A drawn waveform of another length is brought to the FFT length first.
                const int length = waveform->m_nLength;
                if (length == n) {
                    std::memcpy(cycle, waveform->m_pSamples, sizeof(float) * static_cast<size_t>(n));
                    have = true;
                } else if (length > 0) {
                    std::vector<float> work(static_cast<size_t>(length) + 16);
                    std::memcpy(work.data(), waveform->m_pSamples, sizeof(float) * static_cast<size_t>(length));
                    resampler->ReSample(work.data(), cycle, length, n, 1);
                    have = true;
                }
            } else if (m_nFrameIndex >= 0 && m_nFrameIndex < waveform->m_nNumberOfWaveforms) {
                std::memcpy(
                    cycle, waveform->m_pSamples + static_cast<int64_t>(m_nFrameIndex) * SPeriodicWaveform::kFrameStride,
                    sizeof(float) * static_cast<size_t>(n));
                have = true;
            }
        }
        if (!have) std::memset(cycle, 0, sizeof(float) * static_cast<size_t>(n));
        fft->FFT(cycle, spectrum);
    }

    const int half = n / 2;
    if (sources >= 2) {
        SComplexNumber* work = manager->GetSpectrum(0);
        const SComplexNumber* first = manager->GetSpectrum(1);
        for (int k = 0; k < half; ++k) {
            const float magnitude = sqrtf(first[k].re * first[k].re + first[k].im * first[k].im);
            if (magnitude > 1e-10f)
                work[k] = {first[k].re / magnitude, first[k].im / magnitude};
            else
                work[k] = {0.0f, 0.0f};
        }
        for (int i = 1; i < sources; ++i) {
            SComplexNumber* spectrum = manager->GetSpectrum(i + 1);
            for (int k = 0; k < half; ++k) {
                const float magnitude = sqrtf(spectrum[k].re * spectrum[k].re + spectrum[k].im * spectrum[k].im);
                spectrum[k] = {work[k].re * magnitude, work[k].im * magnitude};
            }
        }
    }

    const int storageSize = manager->GetLevelStorageSize();
    if (m_pLevels == nullptr) m_pLevels = m_LevelsMemory.Allocate(storageSize);
    if (m_nLastLevel < 0 || copy != nullptr) {
        if (copy != nullptr) std::memcpy(m_pLevels, copy, sizeof(float) * static_cast<size_t>(storageSize));
        if (ok) m_bLoaded.store(true, std::memory_order_release);
        return ok;
    }
    int last = m_nLastLevel;
    if (last > levels - 1) last = levels - 1;
    const int interval = static_cast<int>(m_fLevelInterval);

    for (int j = 0; j <= last; ++j) {
        const int position = j * interval;
        const float h = exp2f(-static_cast<float>(j * interval) / 12.0f);
        int32_t s1 = 0, s2 = 0;
        float w1 = 0.0f, w2 = 0.0f;
        manager->GetWavetableWaveforms(position, this, s1, s2, w1, w2);
        if (s1 >= sources) s1 = sources > 0 ? sources - 1 : 0;
        if (s2 >= sources) s2 = sources > 0 ? sources - 1 : 0;
        const SComplexNumber* chosen;
        SComplexNumber* work = manager->GetSpectrum(0);
        if (w1 == 1.0f && w2 == 0.0f && sources > 0) {
            chosen = manager->GetSpectrum(s1 + 1);
        } else {
            SComplexNumber* a = manager->GetSpectrum(s1 + 1);
            SComplexNumber* b = manager->GetSpectrum(s2 + 1);
            for (int k = 0; k < half; ++k) {
                work[k] = {w1 * a[k].re + w2 * b[k].re, w1 * a[k].im + w2 * b[k].im};
            }
            work[half] = {0.0f, 0.0f};
            a[half] = {0.0f, 0.0f};
            b[half] = {0.0f, 0.0f};
            chosen = work;
        }
        // Level j's own cycle, and the same partials as level j - 1's next level, each weighed for
        // the read of its level: in one transform where both have one length.
        const float* response =
            fft->GetLowpassResponse(0.85f * h, -6.0f - 0.75f * static_cast<float>(j), -130.0f, true);
        const int points = CWaveTableManager::GetLevelBuildLength(j);
        const float* own = manager->GetReadCompensation(j);
        if (j == 0) {
            LowpassLevel(manager, chosen, response, points, own, manager->GetLevelBuffer(j));
        } else if (CWaveTableManager::GetLevelBuildLength(j - 1) == points) {
            LowpassLevel(manager, chosen, response, points, own, manager->GetLevelBuffer(j),
                         manager->GetReadCompensation(j - 1), manager->GetNextLevelBuffer(j - 1));
        } else {
            LowpassLevel(manager, chosen, response, points, own, manager->GetLevelBuffer(j));
            LowpassLevel(manager, chosen, response, CWaveTableManager::GetLevelBuildLength(j - 1),
                         manager->GetReadCompensation(j - 1), manager->GetNextLevelBuffer(j - 1));
        }
    }

    // Both columns of a level come from cycles of one length through the same resampling.
    for (int j = 0; j <= last; ++j) {
        const int length = CWaveTableManager::sWaveformLengths[j];
        const int points = CWaveTableManager::GetLevelBuildLength(j);
        float* level = m_pLevels + CWaveTableManager::sWaveformStarts[j];
        resampler->ReSample(manager->GetLevelBuffer(j), level, points, length, 2);
        resampler->ReSample(j < last ? manager->GetNextLevelBuffer(j) : manager->GetLevelBuffer(j), level + 1, points,
                            length, 2);
        for (int k = 0; k < 8; ++k) level[2 * length + k] = level[k];
        for (int k = 0; k < length + 4; ++k) level[2 * k + 1] -= level[2 * k];
        level[-2] = level[2 * length - 2];
        level[-1] = level[2 * length - 1];
    }
    if (ok) m_bLoaded.store(true, std::memory_order_release);
    return ok;
}
