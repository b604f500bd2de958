// Abstract base of the layer's insert effects and of the reverb's embedded shelving equaliser.
#include "dsp/filters_effects/CEffect.h"

#include <utility>

#include "dsp/core/CRenderContext.h"
#include "dsp/core/CSynthTables.h"
#include "foundation/CModulateableParameter.h"

namespace {

// Modulation sources that stay at 0, for a context that has no modulator table; one entry
// per source number a matrix row can name.
constexpr int kSilentSources = 128;
float gSilentSource = 0.0f;
float* gSilentSources[kSilentSources];
bool FillSilentSources() {
    for (float*& source : gSilentSources) source = &gSilentSource;
    return true;
}
const bool gSilentSourcesFilled = FillSilentSources();

template <typename Channel>
float* const* ModulatorsOf(Channel* channel) {
    if constexpr (requires(Channel * c) { c->GetModulators(); }) {
        if (channel != nullptr) {
            float* const* modulators = channel->GetModulators();
            if (modulators != nullptr) return modulators;
        }
    }
    return gSilentSources;
}

// Semitones of the oversampling factors 1 to 4 (19.02 stands for 12 log2 3 as the engine has it).
constexpr float kOverSampleSemitones[4] = {0.0f, 12.0f, 19.02f, 24.0f};

}  // namespace

CEffect::CEffect(CRenderContext* context, CMidiLayer* layer, int32_t* bypassWord)
    : m_nOverSampleFactor(1),
      m_nSamplingRate(0),
      m_fSamplePeriod(0.0f),
      m_fPitchOffset((24.0f - kOverSampleSemitones[0]) * -64.0f),
      m_pContext(context),
      m_pLayer(layer),
      m_pBypass(bypassWord) {
    (void)gSilentSourcesFilled;
}

CEffect::~CEffect() = default;

void CEffect::SetSamplingRate(int rate) {
    m_nSamplingRate = rate;
    m_fSamplePeriod = rate > 0 ? 1.0f / static_cast<float>(rate) : 0.0f;
    int factor = m_pContext != nullptr ? m_pContext->GetOverSampleFactor() : 1;
    if (factor < 1) factor = 1;
    if (factor > 4) factor = 4;
    m_nOverSampleFactor = factor;
    m_fPitchOffset = (24.0f - kOverSampleSemitones[factor - 1]) * -64.0f;
}

void CEffect::TakeMemory(CAlignedBuffer& block, int rate, int factor) {
    std::swap(m_Memory, block);
    m_nMemoryFloats = m_Memory ? MemoryFloatsAt(rate, factor) : 0;
    m_nMemoryKey = m_Memory ? MemoryKeyAt(rate, factor) : 0;
    LayOutMemory(m_Memory.Get(), rate, factor);
}

bool CEffect::TakeOffered(CBlockHandOver& slot, int rate, int factor) {
    const int floats = MemoryFloatsAt(rate, factor);
    const int key = MemoryKeyAt(rate, factor);
    if (floats <= 0 || !slot.SwapInto(m_Memory, floats, key)) return false;
    m_nMemoryFloats = floats;
    m_nMemoryKey = key;
    LayOutMemory(m_Memory.Get(), rate, factor);
    return true;
}

bool CEffect::LeaveMemory(CBlockHandOver& slot) {
    if (!m_Memory) return true;
    if (!slot.Leave(m_Memory)) return false;
    m_nMemoryFloats = 0;
    m_nMemoryKey = 0;
    LayOutMemory(nullptr, 0, 0);
    return true;
}

void CEffect::PrepareMemory() {
    const int floats = MemoryFloatsAt(m_nSamplingRate, m_nOverSampleFactor);
    if (HoldsMemoryFor(m_nSamplingRate, m_nOverSampleFactor)) return;
    CAlignedBuffer block;
    if (floats > 0) block.Allocate(floats);
    TakeMemory(block, m_nSamplingRate, m_nOverSampleFactor);
}

float* const* CEffect::GetChannelModulators(CRenderContext* context) { return ModulatorsOf(context); }

float CEffect::ReadTable(const CModulateableParameter& parameter, const float* table) const {
    if (table == nullptr) return 0.0f;  // a rate table that is not built yet
    return parameter.GetValue(GetModulators(), table);
}

float CEffect::ReadTable128(const CModulateableParameter& parameter, const float* table, bool interpolate) const {
    const int32_t v = parameter.GetIntValueClipped(GetModulators());
    const int i = v >> 7;
    if (!interpolate || i >= 127) return table[i];
    return table[i] + static_cast<float>(v & 127) * (1.0f / 128.0f) * (table[i + 1] - table[i]);
}

int CEffect::ReadPitchIndex(const CModulateableParameter& frequency) const {
    const float value = ReadTable(frequency, CSynthTables::FilterFrequencyTable.Get());
    return ClampPitchIndex(static_cast<int>(value - m_fPitchOffset));
}

int CEffect::ReadChannelPitchIndex(const CModulateableParameter& frequency) const {
    const float value = ReadTable(frequency, CSynthTables::FilterFrequencyTable.Get());
    return ClampPitchIndex(static_cast<int>(value));
}
