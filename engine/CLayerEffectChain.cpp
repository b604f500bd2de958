// The layer's output stage (saturation, dither, DC blocker, level ramp) and its chain of up to six insert effects over ping-pong buffers.
#include "engine/CLayerEffectChain.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>

#include "dsp/common/BlockPeak.h"
#include "dsp/common/Simd.h"
#include "dsp/common/SimdForms.h"
#include "dsp/core/CRenderContext.h"
#include "dsp/core/CSynthTables.h"
#include "dsp/core/SeedStep.h"
#include "dsp/filters_effects/CChorus.h"
#include "dsp/filters_effects/CDistortionEffect.h"
#include "dsp/filters_effects/CEQ4Effect.h"
#include "dsp/filters_effects/CEcho.h"
#include "dsp/filters_effects/CEffect.h"
#include "dsp/filters_effects/CEnsembleEffect.h"
#include "dsp/filters_effects/CLoFiEffect.h"
#include "dsp/filters_effects/CPhaserEffect.h"
#include "dsp/filters_effects/CReverb.h"
#include "dsp/filters_effects/CStereoCompressor.h"
#include "dsp/filters_effects/CStereoVocoder.h"
#include "dsp/filters_effects/CTremolo.h"
#include "dsp/oscillators/CDownSampler.h"
#include "dsp/oscillators/CHalfBandUpSampler.h"
#include "engine/CChannelInterface.h"
#include "engine/CChorusLFO.h"
#include "engine/CPhaserLFO.h"
#include "engine/CTremoloLFO.h"
#include "engine/LayerShaping.h"
#include "foundation/EngineStructures.h"

namespace {

constexpr uint32_t kDefaultDitherSeed = 0x2545F491u;
// The doubled stage's down-sampler: the channel's own filter at twice the rate (its capacity
// twice its length, the least it takes).
constexpr int kTwiceDownSamplerLength = 64;
// What a block's own change keeps of an effect no slot names any more, in seconds of the host's
// frames: a slot taken out and put back within it plays on with the effect's state and tail.
constexpr int kUnnamedHoldSeconds = 1;
// The count of an effect no slot has named since the last apply: past any hold.
constexpr int kLongUnnamed = std::numeric_limits<int>::max();

}  // namespace

CLayerEffectChain::CLayerEffectChain(int rate, CMidiChannel* channel, CMidiLayer* layer,
                                     SComplexMidiSynthLayerChunk* layerChunk, float* voiceMixLeft, float* voiceMixRight)
    : m_pContext(RenderContextOf(channel)),
      m_pLayer(layer),
      m_pLayerChunk(layerChunk),
      m_pEffects{},
      m_pChain{},
      m_bNeedsReset{},
      m_nChainLength(0),
      m_nFirstActive(-1),
      m_nLastActive(-1),
      m_bEffectOrderChanged(true),
      m_nRate(rate),
      m_nFactor(1),
      m_pTwiceUp(std::make_unique<CHalfBandUpSampler>(kMixBufferSize)),
      m_pTwiceDown(std::make_unique<CDownSampler>(nullptr, 2, 2 * kTwiceDownSamplerLength, kTwiceDownSamplerLength)),
      m_pTwice{},
      m_bShapedTwice(false),
      m_dDcState{},
      m_nDither(kDefaultDitherSeed),
      m_pPendingNoise(nullptr),
      m_nPendingCount(0),
      m_pQuietOutput(nullptr) {
    // A of its own only where the caller gives none.
    const bool given = voiceMixLeft != nullptr && voiceMixRight != nullptr;
    const int first = given ? 1 : 0;
    float* mix = m_MixMemory.Allocate(2 * (3 - first) * kMixBufferSize);
    for (int pair = first; pair < 3; ++pair) {
        m_pMix[pair][0] = mix + (2 * (pair - first)) * kMixBufferSize;
        m_pMix[pair][1] = mix + (2 * (pair - first) + 1) * kMixBufferSize;
    }
    if (given) {
        m_pMix[0][0] = voiceMixLeft;
        m_pMix[0][1] = voiceMixRight;
    }
    m_pOutputLeft = m_pMix[0][0];
    m_pOutputRight = m_pMix[0][1];
    float* twice = m_TwiceMemory.Allocate(4 * kMixBufferSize);
    m_pTwice[0] = twice;
    m_pTwice[1] = twice + 2 * kMixBufferSize;

    SComplexMidiSynthLayerChunk& r = *layerChunk;
    CRenderContext* context = m_pContext;
    CMidiSynthEngine* engine = ChannelInterface(channel)->GetEngine();
    m_pEffects[eLoFi] = new CLoFiEffect(rate, context, layer, &r.m_LoFi);
    m_pEffects[eDistortion] = new CDistortionEffect(rate, context, layer, &r.m_Distortion);
    m_pEffects[ePhaser] = new CPhaserEffect(rate, context, layer, &r.m_Phaser,
                                            std::make_unique<CPhaserLFO>(static_cast<long>(rate), engine, channel));
    m_pEffects[eEnsemble] = new CEnsembleEffect(rate, context, layer, &r.m_Ensemble);
    m_pEffects[eEQ4] = new CEQ4Effect(rate, context, layer, &r.m_EQ4);
    m_pEffects[eReverb] = new CReverb(rate, context, layer, &r.m_Reverb);
    m_pEffects[eChorus] = new CChorus(CChorus::kDefaultLength, rate, context, layer, &r.m_Chorus,
                                      std::make_unique<CChorusLFO>(static_cast<long>(rate), engine, channel));
    m_pEffects[eTremolo] = new CTremolo(rate, context, layer, &r.m_Tremolo,
                                        std::make_unique<CTremoloLFO>(static_cast<long>(rate), engine, channel));
    m_pEffects[eVocoder] = new CStereoVocoder(rate, context, layer, &r.m_Vocoder);
    m_pEffects[eCompressor] = new CStereoCompressor(rate, context, layer, &r.m_Compressor);
    m_pEffects[eEcho] = new CEcho(rate, context, layer, &r.m_Echo);
    const int factor = context != nullptr ? context->GetOverSampleFactor() : 1;
    m_nFactor.store(factor < 1 ? 1 : factor, std::memory_order_relaxed);
    std::fill(std::begin(m_nUnnamedFrames), std::end(m_nUnnamedFrames), kLongUnnamed);
    PrepareEffects();
}

CLayerEffectChain::SMemoryNeeds CLayerEffectChain::NeedsFor(const int32_t* slots, int rate, int factor) const {
    SMemoryNeeds needs{};
    for (int s = 0; s < kSlots; ++s) {
        // As UpdateChain reads the words.
        const int32_t word = slots[s];
        if (word < 128) continue;
        const int number = word / 128;
        if (number >= kEffectNumbers || m_pEffects[number] == nullptr) continue;
        needs.floats[number] = m_pEffects[number]->MemoryFloatsAt(rate, factor);
        needs.keys[number] = needs.floats[number] > 0 ? m_pEffects[number]->MemoryKeyAt(rate, factor) : 0;
    }
    return needs;
}

CLayerEffectChain::SMemoryNeeds CLayerEffectChain::NeedsNow(int rate, int factor) const {
    return NeedsFor(m_pLayerChunk->m_nEffectSlots, rate, factor);
}

void CLayerEffectChain::AgeUnnamed(int frames) {
    if (frames <= 0) return;
    for (int& unnamed : m_nUnnamedFrames)
        unnamed = std::min(unnamed, std::numeric_limits<int>::max() - frames) + frames;
}

bool CLayerEffectChain::IsKept(int number) const {
    const int factor = m_nFactor.load(std::memory_order_relaxed);
    const int hostRate = m_nRate.load(std::memory_order_relaxed) / (factor > 0 ? factor : 1);
    return m_nUnnamedFrames[number] < kUnnamedHoldSeconds * hostRate;
}

void CLayerEffectChain::PrepareEffects() {
    const int rate = m_nRate.load(std::memory_order_relaxed);
    const int factor = m_nFactor.load(std::memory_order_relaxed);
    const SMemoryNeeds needs = NeedsFor(m_pLayerChunk->m_nEffectSlots, rate, factor);
    for (int number = 1; number < kEffectNumbers; ++number) {
        CEffect* effect = m_pEffects[number];
        if (effect == nullptr ||
            (effect->GetMemoryFloats() == needs.floats[number] && effect->GetMemoryKey() == needs.keys[number]))
            continue;
        CAlignedBuffer block;
        if (needs.floats[number] > 0) block.Allocate(needs.floats[number]);
        effect->TakeMemory(block, rate, factor);
    }
    // What no slot names has gone here; what a slot names starts its hold afresh.
    for (int number = 1; number < kEffectNumbers; ++number)
        m_nUnnamedFrames[number] = NamesEffect(number) ? 0 : kLongUnnamed;
    // What the effects hold, for a maker that offers before the next block's fit.
    for (int number = 1; number < kEffectNumbers; ++number) {
        const CEffect* effect = m_pEffects[number];
        m_nHeldFloats[number].store(effect != nullptr ? effect->GetMemoryFloats() : 0, std::memory_order_relaxed);
        m_nHeldKeys[number].store(effect != nullptr ? effect->GetMemoryKey() : 0, std::memory_order_relaxed);
    }
    // What a rate change let go before is freed here too.
    const std::lock_guard<std::mutex> making(m_MakerLock);
    for (CBlockHandOver& slot : m_MemorySlots) slot.Collect();
}

CLayerEffectChain::eMemoryFit CLayerEffectChain::FitMemory(int rate, int factor, bool fresh, bool keepUnnamed) {
    eMemoryFit fit = eMemoryFits;
    for (int number = 1; number < kEffectNumbers; ++number) {
        CEffect* effect = m_pEffects[number];
        if (effect == nullptr) continue;
        CBlockHandOver& slot = m_MemorySlots[number];
        // An effect a block's own change took out of every slot is served as a selected one for
        // the hold, and takes a block offered meanwhile; an apply ends the hold.
        if (NamesEffect(number)) {
            m_nUnnamedFrames[number] = 0;
        } else if (!keepUnnamed) {
            m_nUnnamedFrames[number] = kLongUnnamed;
        }
        const int floats = IsKept(number) ? effect->MemoryFloatsAt(rate, factor) : 0;
        const int key = floats > 0 ? effect->MemoryKeyAt(rate, factor) : 0;
        if (floats > 0) {
            const bool holds = effect->GetMemoryFloats() == floats && effect->GetMemoryKey() == key;
            if ((!holds || fresh) && slot.IsOffered(floats, key)) effect->TakeOffered(slot, rate, factor);
            if (effect->GetMemoryFloats() != floats || effect->GetMemoryKey() != key) fit = eMemoryLacking;
        } else if (effect->GetMemoryFloats() > 0 && !effect->LeaveMemory(slot) && fit == eMemoryFits) {
            // The slot holds an offer: withdrawn, it takes the block next time.
            fit = eMemoryToFree;
        }
        // A block let go, and an offer no need takes (but a load's, which waits for its apply),
        // wait for the maker.
        const bool stale =
            slot.IsOffered() && !slot.IsOffered(floats, key) && !m_bLoadOffers.load(std::memory_order_acquire);
        if (fit == eMemoryFits && (slot.HoldsLeft() || stale)) fit = eMemoryToFree;
        m_nNeedFloats[number].store(floats, std::memory_order_relaxed);
        m_nNeedKeys[number].store(key, std::memory_order_relaxed);
        m_nHeldFloats[number].store(effect->GetMemoryFloats(), std::memory_order_relaxed);
        m_nHeldKeys[number].store(effect->GetMemoryKey(), std::memory_order_relaxed);
    }
    return fit;
}

void CLayerEffectChain::OfferMemory(const SMemoryNeeds& needs, bool fresh) {
    const std::lock_guard<std::mutex> making(m_MakerLock);
    m_bLoadOffers.store(true, std::memory_order_release);
    for (int number = 1; number < kEffectNumbers; ++number) {
        CBlockHandOver& slot = m_MemorySlots[number];
        slot.Collect();
        const int floats = needs.floats[number];
        if (slot.IsOffered() && !slot.IsOffered(floats, needs.keys[number])) slot.Withdraw();
        if (floats <= 0) continue;
        // Without a clear an effect that holds its block keeps it (its tail plays on).
        const bool held = m_nHeldFloats[number].load(std::memory_order_relaxed) == floats &&
                          m_nHeldKeys[number].load(std::memory_order_relaxed) == needs.keys[number];
        if (fresh || !held) slot.Offer(floats, needs.keys[number]);
    }
}

void CLayerEffectChain::OfferNeeds(const SMemoryNeeds& needs) {
    const std::lock_guard<std::mutex> making(m_MakerLock);
    for (int number = 1; number < kEffectNumbers; ++number) {
        const int floats = needs.floats[number];
        const bool held = m_nHeldFloats[number].load(std::memory_order_relaxed) == floats &&
                          m_nHeldKeys[number].load(std::memory_order_relaxed) == needs.keys[number];
        // An empty slot only: a block left there is the worker's to free, an offer waits as it is.
        if (floats > 0 && !held) m_MemorySlots[number].Offer(floats, needs.keys[number]);
    }
}

void CLayerEffectChain::CollectMemory() {
    const std::lock_guard<std::mutex> making(m_MakerLock);
    for (CBlockHandOver& slot : m_MemorySlots) {
        slot.Collect();
        slot.Withdraw();
    }
    m_bLoadOffers.store(false, std::memory_order_release);
}

void CLayerEffectChain::MakeAskedMemory() {
    // The needs are what the render saw last; the slots' states are what hands the blocks over.
    const std::lock_guard<std::mutex> making(m_MakerLock);
    for (int number = 1; number < kEffectNumbers; ++number) {
        CBlockHandOver& slot = m_MemorySlots[number];
        slot.Collect();
        // A load's offers wait for its apply; the load frees or takes back what is left of them.
        if (m_bLoadOffers.load(std::memory_order_relaxed)) continue;
        const int floats = m_nNeedFloats[number].load(std::memory_order_relaxed);
        const int key = m_nNeedKeys[number].load(std::memory_order_relaxed);
        const bool held = m_nHeldFloats[number].load(std::memory_order_relaxed) == floats &&
                          m_nHeldKeys[number].load(std::memory_order_relaxed) == key;
        const bool wanted = floats > 0 && !held;
        if (slot.IsOffered() && (!wanted || !slot.IsOffered(floats, key))) slot.Withdraw();
        if (wanted) slot.Offer(floats, key);
    }
}

size_t CLayerEffectChain::GetDelayMemoryFloats() const {
    size_t floats = 0;
    for (const CEffect* effect : m_pEffects)
        if (effect != nullptr) floats += static_cast<size_t>(effect->GetMemoryFloats());
    return floats;
}

bool CLayerEffectChain::HoldsMemoryToHandOver() const {
    for (const CBlockHandOver& slot : m_MemorySlots)
        if (slot.IsOffered() || slot.HoldsLeft()) return true;
    return false;
}

CLayerEffectChain::~CLayerEffectChain() {
    for (CEffect*& effect : m_pEffects) {
        delete effect;
        effect = nullptr;
    }
}

void CLayerEffectChain::GetEffects(CEffect** list) const {
    if (list == nullptr) return;
    for (int i = 0; i < kEffectNumbers; ++i) list[i] = m_pEffects[i];
    list[0] = nullptr;
}

CEffect* CLayerEffectChain::GetEffect(int number) const {
    return number > 0 && number < kEffectNumbers ? m_pEffects[number] : nullptr;
}

void CLayerEffectChain::AdoptEffect(int number, CEffect* effect) {
    if (number <= 0 || number >= kEffectNumbers) {
        delete effect;
        return;
    }
    CEffect* previous = m_pEffects[number];
    m_pEffects[number] = effect;
    for (int p = 0; p < kSlots; ++p) {
        if (m_pChain[p] == previous && previous != nullptr) m_pChain[p] = nullptr;
    }
    delete previous;
    m_bEffectOrderChanged = true;
}

CEffect* CLayerEffectChain::GetChainEffect(int position) const {
    return position >= 0 && position < m_nChainLength ? m_pChain[position] : nullptr;
}

bool CLayerEffectChain::GetNeedsReset(int position) const {
    return position >= 0 && position < kSlots && m_bNeedsReset[position];
}

void CLayerEffectChain::SetPlaybackRate(int rate) {
    static const int kOrder[] = {eLoFi, eDistortion, ePhaser,  eEnsemble, eEQ4,       eVocoder,
                                 eEcho, eChorus,     eTremolo, eReverb,   eCompressor};
    const int factor =
        m_pContext != nullptr && m_pContext->GetOverSampleFactor() > 0 ? m_pContext->GetOverSampleFactor() : 1;
    // A block laid out for another rate goes before the effects' resets would clear it: the
    // worker makes the new rate's, and frees this one.
    for (int number : kOrder) {
        CEffect* effect = m_pEffects[number];
        if (effect != nullptr && effect->GetMemoryFloats() > 0 && !effect->HoldsMemoryFor(rate, factor))
            effect->LeaveMemory(m_MemorySlots[number]);
    }
    m_nRate.store(rate, std::memory_order_relaxed);
    m_nFactor.store(factor, std::memory_order_relaxed);
    for (int number : kOrder) {
        if (m_pEffects[number] != nullptr) m_pEffects[number]->SetSamplingRate(rate);
    }
}

void CLayerEffectChain::AddToChain(CEffect* effect) {
    if (effect == nullptr || m_nChainLength >= kSlots) return;
    m_pChain[m_nChainLength++] = effect;
}

void CLayerEffectChain::StartPlayback(bool clear) {
    m_PreviousGain.Reset();
    m_PreviousReciprocal.Reset();
    m_bEffectOrderChanged = true;
    m_pPendingNoise = nullptr;
    m_pQuietOutput = nullptr;
    if (clear) ClearOutputStage();
    // A provisional chain until the next rebuild.
    m_nChainLength = 0;
    static const int kProvisional[] = {eDistortion, eCompressor, eLoFi, eEnsemble, ePhaser, eEQ4};
    for (int number : kProvisional) AddToChain(m_pEffects[number]);
    for (int p = 0; p < kSlots; ++p) m_bNeedsReset[p] = p < m_nChainLength && m_pChain[p]->IsBypassed();

    m_pOutputLeft = m_pMix[0][0];
    m_pOutputRight = m_pMix[0][1];

    ResetEffects(clear);
}

void CLayerEffectChain::Silence() {
    m_pPendingNoise = nullptr;
    ClearOutputStage();
    ResetEffects(true);
}

void CLayerEffectChain::ClearOutputStage() {
    for (int pair = 0; pair < 2; ++pair) {
        std::memset(m_pMix[pair][0], 0, sizeof(float) * 512);
        std::memset(m_pMix[pair][1], 0, sizeof(float) * 512);
    }
    m_dDcState[0] = m_dDcState[1] = 0.0;
    m_pTwiceUp->Reset();
    m_pTwiceDown->Reset();
}

void CLayerEffectChain::ClearShaping(int n) {
    m_PreviousGain.Reset();
    m_PreviousReciprocal.Reset();
    m_dDcState[0] = m_dDcState[1] = 0.0;
    m_pTwiceUp->Reset();
    m_pTwiceDown->Reset();
    std::memset(m_pMix[0][0], 0, sizeof(float) * static_cast<size_t>(n));
    std::memset(m_pMix[0][1], 0, sizeof(float) * static_cast<size_t>(n));
}

void CLayerEffectChain::ClearEffect(CEffect* effect, float* left, float* right, int n) {
    effect->Reset(true);
    std::memset(left, 0, sizeof(float) * static_cast<size_t>(n));
    std::memset(right, 0, sizeof(float) * static_cast<size_t>(n));
}

void CLayerEffectChain::ResetEffects(bool clear) {
    static const int kResets[] = {eLoFi,   eDistortion, eEQ4,        ePhaser,  eEnsemble,
                                  eReverb, eEcho,       eCompressor, eVocoder, eTremolo};
    for (int number : kResets) {
        CEffect* effect = m_pEffects[number];
        if (effect == nullptr) continue;
        const bool passesClear = number == eEnsemble || number == eReverb || number == eEcho;
        effect->Reset(passesClear ? clear : true);
    }
    // The chorus's line and its LFO carry the sound from before; a start that clears the buffers
    // starts them over too (one that keeps them lets the chorus play on, its line whole).
    if (clear && m_pEffects[eChorus] != nullptr) m_pEffects[eChorus]->Reset(true);
}

void CLayerEffectChain::RestartRandomSources(uint32_t channelSeed) {
    for (CEffect* effect : m_pEffects)
        if (effect != nullptr) effect->RestartRandomSources(channelSeed);
}

void CLayerEffectChain::CompletePendingMix() {
    if (m_pPendingNoise == nullptr) return;
    const size_t bytes = sizeof(float) * static_cast<size_t>(m_nPendingCount);
    std::memcpy(m_pMix[0][0], m_pPendingNoise, bytes);
    std::memcpy(m_pMix[0][1], m_pPendingNoise, bytes);
    m_pPendingNoise = nullptr;
}

void CLayerEffectChain::Rewind() {
    if (m_pEffects[ePhaser] != nullptr) m_pEffects[ePhaser]->Rewind();
    if (m_pEffects[eEnsemble] != nullptr) m_pEffects[eEnsemble]->Rewind();
}

void CLayerEffectChain::UpdateChain() {
    // A slot's word changed by whoever writes it (a host's value, a controller, a load) rebuilds
    // the chain as a change the editor tells does.
    const int32_t* words = m_pLayerChunk->m_nEffectSlots;
    if (m_bEffectOrderChanged || !std::equal(words, words + kSlots, m_nBuiltSlots)) {
        // The needs-reset marks stay with their positions, so that a rebuild after a start of
        // playback without clearing lets a reverb or echo tail play on.
        m_nChainLength = 0;
        std::copy(words, words + kSlots, m_nBuiltSlots);
        bool added[kEffectNumbers] = {};
        for (int s = 0; s < kSlots; ++s) {
            const int32_t word = words[s];
            // Numbers outside the numbering are left out, like an empty slot.
            if (word < 128) continue;
            const int number = word / 128;
            if (number >= kEffectNumbers || added[number]) continue;
            added[number] = m_pEffects[number] != nullptr;
            AddToChain(m_pEffects[number]);
        }
        m_bEffectOrderChanged = false;
    }
    m_nFirstActive = -1;
    m_nLastActive = -1;
    for (int p = 0; p < m_nChainLength; ++p) {
        if (m_pChain[p] == nullptr || m_pChain[p]->IsBypassed()) continue;
        if (m_nFirstActive < 0) m_nFirstActive = p;
        m_nLastActive = p;
    }
}

bool CLayerEffectChain::SlotsChanged() const {
    const int32_t* words = m_pLayerChunk->m_nEffectSlots;
    return !std::equal(words, words + kSlots, m_nBuiltSlots);
}

bool CLayerEffectChain::NamesEffect(int number) const {
    for (int s = 0; s < kSlots; ++s) {
        const int32_t word = m_pLayerChunk->m_nEffectSlots[s];
        if (word >= 128 && word / 128 == number) return true;
    }
    return false;
}

bool CLayerEffectChain::PassesQuietTicks(int n) const {
    if (n <= 0 || n > kMixBufferSize) return false;
    const bool allOff = m_pLayerChunk->m_nParameter19 != 0;
    for (int p = 0; p < m_nChainLength; ++p) {
        const CEffect* effect = m_pChain[p];
        if (effect == nullptr || allOff || effect->IsBypassed()) continue;
        if (m_bNeedsReset[p] || !effect->PassesSilentTicks(n)) return false;
    }
    return true;
}

void CLayerEffectChain::PassQuietTicks(int n, int count) {
    if (count <= 0) return;
    m_bShapedTwice = false;
    m_pContext->SkipDenormalNoise(2 * n, count - 1);
    const float* noise = m_pContext->AdvanceDenormalNoise(2 * n);
    const bool allOff = m_pLayerChunk->m_nParameter19 != 0;
    for (int p = 0; p < m_nChainLength; ++p) {
        CEffect* effect = m_pChain[p];
        if (effect == nullptr) continue;
        if (allOff || effect->IsBypassed()) {
            m_bNeedsReset[p] = true;
            continue;
        }
        effect->PassSilentTicks(n, count);
    }
    m_pPendingNoise = noise;
    m_nPendingCount = n;
    m_pOutputLeft = m_pMix[0][0];
    m_pOutputRight = m_pMix[0][1];
    m_pQuietOutput = noise;
}

void CLayerEffectChain::InForm(bool wide, FStep avx2, FStep base, float* left, float* right, int n, SShaping& s) {
    if (wide && simdforms::Runs(eKernelFamily::kOutputStage, eSimdForm::kAvx2))
        avx2(left, right, n, s);
    else
        base(left, right, n, s);
}

void CLayerEffectChain::ShapeFrames(float* left, float* right, int n, SShaping& s, bool saturate) {
    const float* table = CSynthTables::TanHTable;
    layershaping::SShapingRun run(s);
    for (int k = 0; k < n; ++k) {
        const double d = static_cast<double>(run.r % 32767u) * 1e-15;
        run.r = NextSeed(run.r);
        const F4 y = saturate ? F4::Lanes(layershaping::Saturate(table, left[k], run.g, run.h),
                                          layershaping::Saturate(table, right[k], run.g, run.h), 0.0f, 0.0f)
                              : F4::Lanes(left[k], right[k], 0.0f, 0.0f);
        const F4 out = layershaping::Block(y, D2(d), run.b, run.a, run.state);
        left[k] = Lane0(out);
        right[k] = Lane1(out);
        if (!saturate) continue;
        run.g += s.gainStep;
        run.h += s.reciprocalStep;
    }
    run.Into(s);
}

void CLayerEffectChain::Shape(float* left, float* right, int n, SShaping& s, bool wide) {
    InForm(wide, ShapeWide, layershaping::Shape<F4>, left, right, n, s);
}

void CLayerEffectChain::SaturatePairFrames(float* left, float* right, int n, SShaping& s) {
    const float* table = CSynthTables::TanHTable;
    for (int k = 0; k < 2 * n; k += 2) {
        for (float* side : {left, right}) {
            side[k] = layershaping::Saturate(table, side[k], s.gain, s.reciprocal);
            side[k + 1] = layershaping::Saturate(table, side[k + 1], s.gain, s.reciprocal);
        }
        s.gain += s.gainStep;
        s.reciprocal += s.reciprocalStep;
    }
}

void CLayerEffectChain::SaturatePairs(float* left, float* right, int n, SShaping& s, bool wide) {
    InForm(wide, SaturatePairsWide, layershaping::SaturatePairs<F4>, left, right, n, s);
}

void CLayerEffectChain::Finish(float* left, float* right, int n, SShaping& s, bool wide) {
    InForm(wide, FinishWide, layershaping::Finish<F4>, left, right, n, s);
}

double CLayerEffectChain::TwiceStageDelay() {
    return CHalfBandUpSampler::kPairs + CDownSampler::Delay(2, kTwiceDownSamplerLength);
}

void CLayerEffectChain::ShapeTwice(float* left, float* right, int n, SShaping& s) {
    float* twiceLeft = m_pTwice[0];
    float* twiceRight = m_pTwice[1];
    m_pTwiceUp->Upsample(left, right, twiceLeft, twiceRight, n);
    SaturatePairs(twiceLeft, twiceRight, n, s);
    m_pTwiceDown->Downsample(twiceLeft, twiceRight, left, right, 2 * n);
    Finish(left, right, n, s);
}

void CLayerEffectChain::ProcessFX(float* left, float* right, bool notesActive, bool add, int n) {
    if (n <= 0) return;
    if (n > kMixBufferSize) n = kMixBufferSize;
    const float* noise = m_pContext->AdvanceDenormalNoise(2 * n);
    float* mixL = m_pMix[0][0];
    float* mixR = m_pMix[0][1];

    if (notesActive) {
        // Output level: the value times 20 as decibels; tanh saturation at that level.
        const float v = m_pLayerChunk->m_OutputLevel.GetValue(CEffect::GetChannelModulators(m_pContext));
        const float l = std::pow(10.0f, v * 20.0f * 0.05f);
        const float u = 1.0f / l;
        const CBlockRamp<float>::SSpan gain = m_PreviousGain.Advance(l, static_cast<float>(n));
        const CBlockRamp<float>::SSpan reciprocal = m_PreviousReciprocal.Advance(u, static_cast<float>(n));
        SShaping shaping{gain.m_Start,
                         gain.m_Step,
                         reciprocal.m_Start,
                         reciprocal.m_Step,
                         0.0f,
                         0.0f,
                         {m_dDcState[0], m_dDcState[1]},
                         m_nDither};
        m_pContext->GetDcBlockerCoefficients(&shaping.dcB, &shaping.dcA);
        // Where the channel renders at the host's rate, the tanh's harmonics would fold back:
        // the stage runs at twice the rate there.
        const bool twice = m_pContext->GetOverSampleFactor() == 1;
        if (twice && !m_bShapedTwice) {
            m_pTwiceUp->Reset();
            m_pTwiceDown->Reset();
        }
        m_bShapedTwice = twice;
        if (twice)
            ShapeTwice(mixL, mixR, n, shaping);
        else
            Shape(mixL, mixR, n, shaping);
        m_dDcState[0] = shaping.dc[0];
        m_dDcState[1] = shaping.dc[1];
        m_nDither = shaping.dither;
        if (IsRunawayBlock(mixL, mixR, n)) ClearShaping(n);
    } else if (add) {
        m_bShapedTwice = false;
        std::memcpy(mixL, noise, sizeof(float) * static_cast<size_t>(n));
        std::memcpy(mixR, noise, sizeof(float) * static_cast<size_t>(n));
    } else {
        m_bShapedTwice = false;
        // A is to hold the noise; it is copied only once something reads it.
        m_pPendingNoise = noise;
        m_nPendingCount = n;
    }
    m_pQuietOutput = nullptr;

    // The chain: A is only ever an input; the first effect that runs writes into B, the next
    // into C, then back into the pair that was the input.
    const bool allOff = m_pLayerChunk->m_nParameter19 != 0;
    float* inL = mixL;
    float* inR = mixR;
    float* outL = m_pMix[1][0];
    float* outR = m_pMix[1][1];
    bool first = true;
    // Without notes A holds the anti-denormal noise, below 2^-66 and so below the silence level:
    // an effect that passes such silence on unchanged leaves it where it lies, for the next.
    bool quiet = !notesActive;
    for (int p = 0; p < m_nChainLength; ++p) {
        CEffect* effect = m_pChain[p];
        if (effect == nullptr) continue;  // replaced since the last rebuild
        if (allOff || effect->IsBypassed()) {
            m_bNeedsReset[p] = true;
            continue;
        }
        if (m_bNeedsReset[p]) effect->Reset(true);
        m_bNeedsReset[p] = false;
        if (quiet && effect->PassesSilence(n)) continue;
        quiet = false;
        CompletePendingMix();
        effect->ProcessStereo(inL, inR, outL, outR, n);
        if (IsRunawayBlock(outL, outR, n) || !effect->KeepsNumbers()) ClearEffect(effect, outL, outR, n);
        float* nextOutL = first ? m_pMix[2][0] : inL;
        float* nextOutR = first ? m_pMix[2][1] : inR;
        first = false;
        inL = outL;
        inR = outR;
        outL = nextOutL;
        outR = nextOutR;
    }
    m_pOutputLeft = inL;
    m_pOutputRight = inR;
    if (m_pPendingNoise != nullptr) {
        // Nothing changed the noise: the output is the noise itself, left to the caller to read.
        m_pQuietOutput = noise;
        return;
    }
    if (add) {
        for (int k = 0; k < n; ++k) {
            left[k] += inL[k];
            right[k] += inR[k];
        }
    } else {
        std::memcpy(left, inL, sizeof(float) * static_cast<size_t>(n));
        std::memcpy(right, inR, sizeof(float) * static_cast<size_t>(n));
    }
}
