// Construction, block geometry, oversampling, the render entry, meters and transport of a channel.
#include "engine/CMidiChannel.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

#include "dsp/common/BlockPeak.h"
#include "dsp/common/ScopedFlushDenormals.h"
#include "dsp/common/Simd.h"
#include "dsp/filters_effects/CSIMDHelpers.h"
#include "dsp/oscillators/CDownSampler.h"
#include "dsp/oscillators/CUpSampler.h"
#include "dsp/oscillators/CWaveTableManager.h"
#include "engine/CLFO.h"
#include "engine/CLayerEffectChain.h"
#include "engine/CMIDILayer.h"
#include "engine/CMidiSynthEngine.h"
#include "foundation/CCommonHelpers.h"
#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/CLock.h"
#include "foundation/CModulateableParameter.h"
#include "foundation/CThread.h"

namespace {

// Stands in for a missing side-chain input: a whole host block of it, since an oversampling
// channel's up-sampler reads a missing side over the block in one pass.
float gSideChainZeroBuffer[CMidiChannel::kMaxBlockSize] = {};

std::atomic<int> g_nInstanceCount{0};

}  // namespace

CMidiChannel::CMidiChannel(CMidiSynthEngine* engine, int sampleRate, ePluginFormats format)
    : CRenderContext(sampleRate),
      m_pEngine(engine),
      m_PluginFormat(format),
      m_nInstanceNumber(0),
      m_pEffects{},
      m_nBlockSize(512),
      m_nNumberOfSubBlocks(8),
      m_fReciprocalTick(1.0f / 64.0f),
      m_pLayerOutput(nullptr),
      m_pOverSampledOutput(nullptr),
      m_pSideChainBufferLeft(nullptr),
      m_pSideChainBufferRight(nullptr),
      m_pPacketList(nullptr),
      m_nNumberOfPackets(0),
      m_bSideChainPresent(false),
      m_fSideChainMono(1.0f),
      m_pOutputLeft(nullptr),
      m_pOutputRight(nullptr),
      m_nNoteRandomSeed(kDefaultRandomSeed),
      m_nRMSWindowMs(kRMSWindowMs),
      m_fCPUHistory{},
      m_nCPUHistoryIndex(0),
      m_nCPUHistoryLength(kCPUHistoryLength),
      m_fSamplesPerBeat{static_cast<float>(sampleRate) * 0.5f, static_cast<float>(sampleRate) * 0.5f},
      m_fSongPosition(0.0f),
      m_nTimeSignatureNumerator(4),
      m_nTimeSignatureDenominator(4),
      m_bPlaying(false),
      m_bTurnOffPending(false),
      m_nLastNumberOfVoices(-1),
      m_bLastMono(false),
      m_nMidiMode(16),
      m_nBankSelectMSB(0),
      m_nBankSelectLSB(0),
      m_nProgram(0),
      m_nLearningTarget(-1),
      m_bEditorAttached(false),
      m_bRenderingOffline(false),
      m_bBlockMatches(true),
      m_bEffectOrderChanged(true) {
    ResetNoiseCursors();
    m_pSideChainLeft = gSideChainZeroBuffer;
    m_pSideChainRight = gSideChainZeroBuffer;
    // The engine's waveform manager, which outlives its channels.
    m_pWaveTables = engine != nullptr ? engine->GetWaveTables() : nullptr;
    // 1. The master volume starts at 0 with no routing and no ramp.
    m_Record.m_MasterVolume.m_nValue = 0;
    m_Record.m_MasterVolume.ResetModulations();
    m_Record.m_MasterVolume.ResetaAutomation();
    // 2. Each channel counts as the next instance of the process.
    m_nInstanceNumber = ++g_nInstanceCount;
    // 3. The process-wide anti-denormal noise is filled by the render context's constructor.
    // 4. The live preset over the channel's own record.
    m_pPreset = std::make_unique<CComplexMidiSynthPreset>(&m_Record, this);
    // The modules made below write starting values of their own into some of the cells the
    // preset's reset set (the phaser's wave): the references its reset took go back here, and
    // those of the cells' values are taken once the modules are made.
    m_pPreset->ReleaseWaveResources();
    // Whole presets pass through the channel's codec, loads and saves alike.
    m_pPreset->SetPresetCodec(&m_ChunkDataParser);
    // 5. The modulator table first: the layer's voices register the first-on voice with it.
    InitializeChannelModulators();
    m_pModulators = m_pChannelModulators;
    m_pLayer = std::make_unique<CMidiLayer>(0, sampleRate, &m_Record.m_Layer, this, engine);
    for (int n = 0; n < 3; ++n) {
        m_pLfos[n] =
            std::make_unique<CLFO>(n, sampleRate, engine, this, m_pLayer.get(), nullptr, &m_fLfoOutputs[n], -1);
        m_pLfos[n]->AttachVoiceContext(m_pLayer->GetModuleContext());
        m_pLfos[n]->SetSynthParameters(&m_Record.m_Layer.m_LFOs[n].m_Header);
        m_pLfos[n]->SetLayer(m_pLayer.get());
        m_pLayer->SetChannelLfo(n, m_pLfos[n].get());
    }
    m_PacketListMemory.Allocate(kPacketListCapacity * 14, 1);
    m_pPacketList = m_PacketListMemory.As<MidiPacket>();
    m_pLayerOutput = m_LayerOutputMemory.Allocate(kLayerBufferSize);
    // 6. The oversampled mix, the side chain's buffers, the resamplers and the meters.
    m_pOverSampledOutput = m_OverSampledOutputMemory.Allocate(kLayerBufferSize);
    m_pSideChainBufferLeft = m_SideChainLeftMemory.Allocate(kSideChainBufferSize);
    m_pSideChainBufferRight = m_SideChainRightMemory.Allocate(kSideChainBufferSize);
    m_pDownSampler = std::make_unique<CDownSampler>(this, 2, 2048, 32);
    m_pUpSamplerLeft = std::make_unique<CUpSampler>(2, 2048, 16);
    m_pUpSamplerRight = std::make_unique<CUpSampler>(2, 2048, 16);
    m_RMSLeft.SetSampleRate(sampleRate);
    m_RMSRight.SetSampleRate(sampleRate);
    m_OutputCeiling.SetSampleRate(sampleRate);
    RecalculateDcBlocker();
    PositionFilterTables(1);
    // 7. The default block geometry, controllers at rest, voices and effects cleared.
    SetEngineBufferSize(512, 32);
    ResetControllers();
    Reset();
    m_pLayer->GetEffects(m_pEffects);
    // Under the manager's lock, as a preset load's: the worker's unload pass may run meanwhile.
    CLockScope<CWaveTableManager> waveforms(m_pWaveTables);
    m_pPreset->TakeWaveResources();
}

CMidiChannel::~CMidiChannel() {
    FinishEffectMemoryJob();
    m_pLayer.reset();
    m_pPreset.reset();
}

void CMidiChannel::Lock() { m_pPreset->Lock(); }
void CMidiChannel::Unlock() { m_pPreset->Unlock(); }

int CMidiChannel::GetNumberOfVoices() const { return m_nVoicesPlaying.load(std::memory_order_relaxed); }

void CMidiChannel::SetEffectOrderingChanged() {
    m_bEffectOrderChanged = true;
    m_pLayer->SetEffectOrderingChanged();
}

CComplexMidiSynthPreset* CMidiChannel::PresetLockUnlessHeld() const {
    return m_pPreset->IsLockedByThisThread() ? nullptr : m_pPreset.get();
}

int CMidiChannel::ReadPresetParameter(int index) const {
    const CLockScope<CComplexMidiSynthPreset> presetLock(PresetLockUnlessHeld());
    const int32_t* cell = m_pPreset->GetParameterAddress(index);
    return cell != nullptr ? *cell : 0;
}

// ---- Block geometry ----

namespace {
// The sub-blocks the settings (or the preset) choose among, at rates up to 48 kHz.
constexpr int kSubBlocks[4] = {16, 32, 64, 128};
}  // namespace

void CMidiChannel::CalculateBufferSize(int frames, int* blockSize, int* subBlockSize) {
    int s = m_bRenderingOffline ? m_pEngine->GetOfflineEngineBufferSize() : m_pEngine->GetEngineBufferSize();
    if (s >= 4) s = ReadPresetParameter(kPresetBufferSizeParameter) / 128;
    if (s > 3) s = 3;
    if (s < 0) s = 0;
    int sub = kSubBlocks[s];
    if (m_nSampleRate > 48000) sub *= 2;
    const int block = frames > 0 ? sub + sub * ((frames - 1) / sub) : sub;
    if (blockSize != nullptr) *blockSize = block;
    if (subBlockSize != nullptr) *subBlockSize = sub;
}

bool CMidiChannel::SetEngineBufferSize(short blockSize, short subBlockSize) {
    if (blockSize == m_nBlockSize && subBlockSize == m_nSubBlockSize) return true;
    // Sizes the fixed buffers cannot carry at any factor are refused.
    if (subBlockSize < 4 || subBlockSize % 4 != 0 || subBlockSize * 4 > kMaxTickLength || blockSize < subBlockSize ||
        blockSize > kMaxBlockSize || blockSize % subBlockSize != 0)
        return false;
    const CLockScope<CComplexMidiSynthPreset> presetLock(PresetLockUnlessHeld());
    m_nBlockSize = blockSize;
    m_nSubBlockSize = subBlockSize;
    m_nNumberOfSubBlocks = blockSize / subBlockSize;
    if (m_nOverSampleFactor == 0) m_nOverSampleFactor = 1;
    m_fReciprocalTick = 1.0f / static_cast<float>(subBlockSize * m_nOverSampleFactor);
    m_pLayer->SetEngineBufferSize(blockSize * m_nOverSampleFactor, subBlockSize * m_nOverSampleFactor);
    // The channel's own modules read the new tick from their record at once.
    m_pLayer->RefreshModuleContext();
    return true;
}

void CMidiChannel::RecalculateDcBlocker() {
    const double rate = static_cast<double>(m_nSampleRate) * m_nOverSampleFactor;
    if (rate <= 0.0) return;
    const double t = std::tan(10.0 * 3.14159265358979323846 / rate);
    const double b = 1.0 / (1.0 + t);
    m_fDcBlockerB = static_cast<float>(b);
    m_fDcBlockerA = static_cast<float>(b * (1.0 - t));
}

void CMidiChannel::PositionFilterTables(int factor) {
    static const int kC[5] = {0, 0, 12, 19, 24};
    static const int kD[5] = {0, 0, 9, 16, 21};
    const int x = factor < 1 ? 1 : (factor > 4 ? 4 : factor);
    m_nTangentTableStart = 1536 - 64 * kC[x];
    m_nZdfTangentTableStart = 3072 - 128 * kC[x];
    m_nZdfResonanceScalingTableStart = 3456 - 128 * kD[x];
    // A table that is not built yet gives a null pointer, never an offset from null.
    auto at = [](float* table, int start) { return table != nullptr ? table + start : nullptr; };
    m_pTangentTable = at(CMidiSynthEngine::TangentTable.Get(), m_nTangentTableStart);
    m_pTangentTable2 = at(CMidiSynthEngine::TangentTable2.Get(), m_nTangentTableStart);
    m_pTangentTable3 = at(CMidiSynthEngine::TangentTable3.Get(), m_nTangentTableStart);
    m_pZdfTangentTable = at(CMidiSynthEngine::ZDFTangentTable.Get(), m_nZdfTangentTableStart);
    m_pZdfTangentTable2 = at(CMidiSynthEngine::ZDFTangentTable2.Get(), m_nZdfTangentTableStart);
    m_pZdfTangentTableG2 = at(CMidiSynthEngine::ZDFTangentTableG2.Get(), m_nZdfTangentTableStart);
    m_pZdfTangentTableG3 = at(CMidiSynthEngine::ZDFTangentTableG3.Get(), m_nZdfTangentTableStart);
    m_pZdfTangentTableG4 = at(CMidiSynthEngine::ZDFTangentTableG4.Get(), m_nZdfTangentTableStart);
    m_pZdfResonanceScalingTable =
        at(CMidiSynthEngine::ZDFResonanceScalingTable.Get(), m_nZdfResonanceScalingTableStart);
    m_pCombFrequencyTable = CMidiSynthEngine::CombFrequencyTable.Get();
    m_fOverSamplePitchOffset = static_cast<float>(std::log2(static_cast<double>(x)) * 12.0 / 108.0);
}

int CMidiChannel::FactorFor(int quality, int sampleRate) {
    const int q = quality < 2 ? 1 : std::min(quality, 4);
    // Above 48 kHz the engine runs at most at twice the host rate.
    return std::min(q, CRenderContext::HighestOverSampleFactor(sampleRate));
}

void CMidiChannel::SetPlaybackRate(int sampleRate, int quality) {
    if (sampleRate <= 0) return;
    const CLockScope<CComplexMidiSynthPreset> presetLock(PresetLockUnlessHeld());
    m_RMSLeft.SetSampleRate(sampleRate);
    m_RMSRight.SetSampleRate(sampleRate);
    m_OutputCeiling.SetSampleRate(sampleRate);
    // 1. and 2. The factor asked for, never beyond what the buffers carry or the rate allows.
    const int x = FactorFor(quality == -1 ? m_nOverSampleFactor : quality, sampleRate);
    // 3. The filters read the tables for the rate they will run at.
    PositionFilterTables(x);
    // 4. Nothing else moves when neither the rate nor the factor does.
    if (sampleRate == m_nSampleRate && x == m_nOverSampleFactor) return;
    // 5. The new rate and factor, and what is derived from them at once.
    m_nSampleRate = sampleRate;
    m_nOverSampleFactor = x;
    RecalculateDcBlocker();
    // The tick length follows the factor.
    m_fReciprocalTick = 1.0f / static_cast<float>(m_nSubBlockSize * x);
    // 6. The resamplers' ratios and filter lengths for the factor.
    if (x > 1) {
        m_pDownSampler->SetDownSampleRatio(x, DownSamplerLength(x));
        m_pUpSamplerLeft->SetUpSampleRatio(x, 16);
        m_pUpSamplerRight->SetUpSampleRatio(x, 16);
    }
    // 7. The layer and the channel's LFOs run at the oversampled rate. Where the rate changes
    // between blocks (a host's, an instance made at another rate), the effects' delay memory for
    // it is made here, before any block plays it; a block's own change asks the worker instead.
    m_pLayer->SetPlaybackRate(sampleRate * x);
    if (!m_bInBlock)
        if (CLayerEffectChain* chain = m_pLayer->GetEffectChain()) chain->PrepareEffects();
    for (auto& lfo : m_pLfos) {
        if (lfo) lfo->SetSamplingRate(sampleRate * x);
    }
    m_pLayer->SetEngineBufferSize(m_nBlockSize * x, m_nSubBlockSize * x);
    // 8. The tempo's samples per beat at that rate.
    const float perBeat = static_cast<float>(sampleRate * x) / m_fBeatsPerSecond;
    m_fSamplesPerBeat[0].store(perBeat, std::memory_order_relaxed);
    m_fSamplesPerBeat[1].store(perBeat, std::memory_order_relaxed);
    m_pLayer->RefreshModuleContext();
}

int CMidiChannel::QualityFor(bool offline) const {
    const bool preset = (offline ? m_pEngine->GetOfflineEngineQuality() : m_pEngine->GetEngineQuality()) == 4;
    return QualityFor(offline, preset ? ReadPresetParameter(kPresetQualityParameter) : 0);
}

int CMidiChannel::QualityFor(bool offline, int32_t presetQualityCell) const {
    int q = offline ? m_pEngine->GetOfflineEngineQuality() : m_pEngine->GetEngineQuality();
    if (q == 4) q = presetQualityCell / 128;
    // A factor of 1 to 4 whatever the preset holds.
    if (q < 0) q = 0;
    if (q > 3) q = 3;
    return q + 1;
}

int CMidiChannel::GetOutputDelay(bool offline, bool sideChain) const {
    const int factor = FactorFor(QualityFor(offline), m_nSampleRate);
    if (factor == 1) return static_cast<int>(std::lround(CLayerEffectChain::TwiceStageDelay()));
    // The side chain's linear interpolation lags it one host frame.
    const double delay = CDownSampler::Delay(factor, DownSamplerLength(factor)) + (sideChain ? 1.0 : 0.0);
    return static_cast<int>(std::lround(delay));
}

void CMidiChannel::UpdateDiscreteChannelParameters() {
    SetPlaybackRate(m_nSampleRate, QualityFor(m_bRenderingOffline));
    UpdateLayerVoices(false);
    TakeMidiMode(m_pEngine->GetMidiInputChannel());
    // Smoothing spans (filter size + 1) x 10 ms in whole sub-blocks.
    const float perTick = 1.0f / static_cast<float>(m_nSubBlockSize * m_nOverSampleFactor);
    const float rate = static_cast<float>(m_nSampleRate);
    int steps = static_cast<int>(perTick * 0.01f * static_cast<float>(m_pEngine->GetMidiCCFilterSize() + 1) * rate);
    m_nControllerSmoothingLength = steps < 1 ? 1 : (steps > 32767 ? 32767 : steps);
    m_fControllerSmoothingReciprocal = 1.0f / static_cast<float>(m_nControllerSmoothingLength);
    steps = static_cast<int>(perTick * 0.01f * static_cast<float>(m_pEngine->GetMouseFilterSize() + 1) * rate);
    steps = steps < 1 ? 1 : (steps > 32767 ? 32767 : steps);
    if (steps != m_nAutomationSmoothingLength) {
        // A ramp started at the length before ends at once where it was going: its increment
        // belongs to its own length, and the length changes with the block's geometry (the
        // first block, a change of rate or quality), where a value the host set before the first
        // block is the sound's start, not a glide.
        EndAutomationRamps();
        m_nAutomationSmoothingLength = steps;
        m_fAutomationSmoothingReciprocal = 1.0f / static_cast<float>(steps);
    }
    m_pLayer->UpdateDiscreteParameters();
}

void CMidiChannel::UpdateLayerVoices(bool force) {
    int n = m_pEngine->GetGlobalNumberOfVoices();
    if (n == 0) n = m_Record.m_nNumberOfVoices / 128 + 1;
    int voices = 4 * n;
    const int most = CMidiSynthEngine::GetMaxPolyphony();
    if (voices > most) voices = most;
    if (voices < 0) voices = 0;
    const bool mono = m_Record.m_Layer.m_nParameter12 != 0;
    if (force || voices != m_nLastNumberOfVoices || mono != m_bLastMono) m_pLayer->AllocateVoices(0, voices, mono, 0);
    m_nLastNumberOfVoices = voices;
    m_bLastMono = mono;
}

// ---- Anti-denormal noise ----

// ---- Render entry ----

namespace {

// Whether a host's side chain holds over n frames a value no audio holds (not finite, or run
// away); a side that is the shared zeros is not read.
bool SideChainRunsAway(const float* left, const float* right, int n) {
    return (left != gSideChainZeroBuffer && IsRunawayBlock(left, n)) ||
           (right != left && right != gSideChainZeroBuffer && IsRunawayBlock(right, n));
}

}  // namespace

void CMidiChannel::PrepareSideChain(float* sideChainLeft, float* sideChainRight) {
    const int factor = m_nOverSampleFactor;
    m_nSideChainNoiseCursor = -1;
    // A host's block that holds what no audio holds is no side chain for the block: the voices
    // and effects that read it (and the up-samplers) would keep it in their state.
    if (factor <= 1) {
        if (m_bSideChainPresent && SideChainRunsAway(sideChainLeft, sideChainRight, m_nBlockSize)) {
            m_bSideChainPresent = false;
            m_fSideChainMono = 1.0f;
            sideChainLeft = sideChainRight = gSideChainZeroBuffer;
        }
        m_pSideChainLeft = sideChainLeft;
        m_pSideChainRight = sideChainRight;
        return;
    }
    const int tick = m_nSubBlockSize * factor;
    if (m_bSideChainPresent) {
        m_pUpSamplerLeft->Upsample(sideChainLeft, m_pSideChainBufferLeft, m_nBlockSize);
        if (m_fSideChainMono == 0.0f)
            m_pUpSamplerRight->Upsample(sideChainRight, m_pSideChainBufferRight, m_nBlockSize);
        const float* right = m_fSideChainMono != 0.0f ? m_pSideChainBufferLeft : m_pSideChainBufferRight;
        if (IsRunawayBlock(m_pSideChainBufferLeft, right, m_nBlockSize * factor)) {
            m_pUpSamplerLeft->Reset();
            m_pUpSamplerRight->Reset();
            m_bSideChainPresent = false;
            m_fSideChainMono = 1.0f;
        }
    }
    if (!m_bSideChainPresent) {
        // Noise for every tick of the block, so that no tick reads an older block's input; it
        // is written only once something reads it.
        m_nSideChainNoiseCursor = m_nDenormalCursor;
        for (int i = 0; i < m_nNumberOfSubBlocks * factor; ++i) AdvanceDenormalNoise(2 * tick);
    }
    m_pSideChainLeft = m_pSideChainBufferLeft;
    m_pSideChainRight = m_fSideChainMono != 0.0f ? m_pSideChainBufferLeft : m_pSideChainBufferRight;
}

void CMidiChannel::CompleteSideChainNoise() const {
    if (m_nSideChainNoiseCursor < 0) return;
    const int tick = m_nSubBlockSize * m_nOverSampleFactor;
    int cursor = m_nSideChainNoiseCursor;
    float* out = m_pSideChainBufferLeft;
    for (int i = 0; i < m_nNumberOfSubBlocks * m_nOverSampleFactor; ++i) {
        cursor = StepDenormalCursor(cursor, 2 * tick);
        std::memcpy(out, m_pDenormalRandomBuffer + cursor, sizeof(float) * static_cast<size_t>(m_nSubBlockSize));
        out += m_nSubBlockSize;
    }
    m_nSideChainNoiseCursor = -1;
}

bool CMidiChannel::ProcessMidiMessagesAndRenderAudio(MidiPacket* packets, int count, float* sideChainLeft,
                                                     float* sideChainRight, float* outLeft, float* outRight,
                                                     int frames) {
    if (outLeft == nullptr || outRight == nullptr) return false;
    if (packets == nullptr || count < 0) count = 0;
    const CScopedFlushDenormals flush;

    // 1. The preset lock for the whole block; the load meter's clock starts. A load another thread
    // handed over goes in first, before the block reads its settings and MIDI.
    Lock();
    m_bInBlock = true;
    m_pPreset->SetRendering(true);
    const double start = CCommonHelpers::GetTimeInMicroseconds();
    m_pPreset->HandOver().StartBlock(
        frames > 0 && m_nSampleRate > 0 ? static_cast<int64_t>(frames) * 1000000000 / m_nSampleRate : 0);
    // 2. A missing side chain reads the shared zeros.
    if (sideChainLeft == nullptr) sideChainLeft = gSideChainZeroBuffer;
    if (sideChainRight == nullptr) sideChainRight = gSideChainZeroBuffer;
    m_bSideChainPresent = sideChainLeft != gSideChainZeroBuffer || sideChainRight != gSideChainZeroBuffer;
    m_fSideChainMono = sideChainLeft == sideChainRight ? 1.0f : 0.0f;
    m_pSideChainLeft = sideChainLeft;
    m_pSideChainRight = sideChainRight;
    // 4. The block's outputs, and the quality, smoothing and voice settings read again (before the
    // side chain, so that it is converted at this block's factor).
    m_pOutputLeft = outLeft;
    m_pOutputRight = outRight;
    UpdateDiscreteChannelParameters();
    // The effects' delay memory for the slots and the rate this block takes.
    FitEffectMemory(false, false, true, true);
    const int factor = m_nOverSampleFactor;
    // 5. Event offsets inside the block, in oversampled frames.
    for (int i = 0; i < count; ++i) {
        uint32_t offset = packets[i].sampleOffset;
        const uint32_t last = static_cast<uint32_t>(m_nBlockSize - 1);
        if (offset > last) offset = last;
        packets[i].sampleOffset = offset * static_cast<uint32_t>(factor);
    }
    // 6. A block of another length is silence; its inputs are not read.
    m_bBlockMatches = frames == m_nBlockSize;
    if (!m_bBlockMatches) {
        if (frames > 0) {
            std::memset(outLeft, 0, sizeof(float) * static_cast<size_t>(frames));
            std::memset(outRight, 0, sizeof(float) * static_cast<size_t>(frames));
        }
        m_bInBlock = false;
        Unlock();
        return false;
    }
    // 3. The side chain at this block's factor.
    PrepareSideChain(sideChainLeft, sideChainRight);
    // 7. The block's MIDI sorted into the voices' and the channel's queues.
    ProcessMidiMessages(packets, count);
    // 8. The sub-blocks in turn, with their meters.
    const int sub = m_nSubBlockSize;
    const int tick = sub * factor;
    float* left = outLeft;
    float* right = outRight;
    // Only oversampled quiet sub-blocks, whose output is zeros, are stepped over.
    const bool mayStep = m_bQuietTickStepping && factor > 1;
    for (int i = 0; i < m_nNumberOfSubBlocks; ++i) {
        // Quiet sub-blocks up to the last are stepped over at once; the last is rendered, so
        // that it leaves the state a rendered sub-block leaves.
        if (mayStep && i + 1 < m_nNumberOfSubBlocks && PassesQuietTicks(i)) {
            const int passed = m_nNumberOfSubBlocks - 1 - i;
            PassQuietTicks(passed, left, right);
            m_OutputCeiling.Rest();
            left += sub * passed;
            right += sub * passed;
            i += passed;
        }
        RenderAudio(i, m_pSideChainLeft, m_pSideChainRight, left, right, false);
        if (m_bLastTickSilent) {
            m_OutputCeiling.Rest();
        } else {
            // One read of the sub-block's peaks tells the ceiling whether it has anything to do
            // and, where it leaves the samples as they are, serves the meters too. Zeros leave
            // the meters' peaks as they are. A sub-block that ran away (or is not all numbers)
            // left its values in the output stage's filters: they are cleared, and it is silence.
            float peakLeft = CheckedBlockPeak(left, sub, 0.0f), peakRight = CheckedBlockPeak(right, sub, 0.0f);
            if (!(peakLeft <= kRunawayLevel && peakRight <= kRunawayLevel)) {
                m_pDownSampler->Reset();
                std::memset(left, 0, sizeof(float) * static_cast<size_t>(sub));
                std::memset(right, 0, sizeof(float) * static_cast<size_t>(sub));
                m_OutputCeiling.Reset();
                peakLeft = peakRight = 0.0f;
            } else if (m_OutputCeiling.Process(left, right, sub, peakLeft > peakRight ? peakLeft : peakRight)) {
                peakLeft = BlockPeak(left, sub, 0.0f);
                peakRight = BlockPeak(right, sub, 0.0f);
            }
            m_PeakLeft.Raise(peakLeft);
            m_PeakRight.Raise(peakRight);
        }
        const float rmsLeft = 10.0f * m_RMSLeft.ProcessData(left, sub, m_nRMSWindowMs, m_bLastTickBelowMeter);
        const float rmsRight = 10.0f * m_RMSRight.ProcessData(right, sub, m_nRMSWindowMs, m_bLastTickBelowMeter);
        m_RMSLevelLeft.Raise(rmsLeft);
        m_RMSLevelRight.Raise(rmsRight);
        if (m_pSideChainLeft != gSideChainZeroBuffer) m_pSideChainLeft += tick;
        if (m_pSideChainRight != gSideChainZeroBuffer) m_pSideChainRight += tick;
        m_nRunningCounter += static_cast<uint32_t>(sub);
        left += sub;
        right += sub;
    }
    // A slot the block's own MIDI changed (a learned controller) is asked for at once, for the
    // next block to play.
    if (const CLayerEffectChain* chain = m_pLayer->GetEffectChain(); chain != nullptr && chain->SlotsChanged())
        FitEffectMemory(false, false, false, true);
    // 9. What the editor shows: voices, changed values, notes played.
    m_nVoicesPlaying.store(m_pLayer->GetNumberOfVoices(), std::memory_order_relaxed);
    SendChangedControllersAndParametersToUserInterface();
    SendVoiceMidiMessagesToUserInterface();
    // 10. The block's share of its real time, for the load meter.
    const double elapsed = CCommonHelpers::GetTimeInMicroseconds() - start;
    const double blockMicroseconds = static_cast<double>(frames) * 1000000.0 / static_cast<double>(m_nSampleRate);
    double load = blockMicroseconds > 0.0 ? elapsed * 100.0 / blockMicroseconds : 0.0;
    if (load > 100.0) load = 100.0;
    if (load < 0.0) load = 0.0;
    m_fCPUHistory[m_nCPUHistoryIndex].store(static_cast<float>(load), std::memory_order_relaxed);
    if (++m_nCPUHistoryIndex >= m_nCPUHistoryLength) m_nCPUHistoryIndex = 0;
    // 11. The preset may change again.
    m_bInBlock = false;
    Unlock();
    return true;
}

bool CMidiChannel::PassesQuietTicks(int first) const {
    const int factor = m_nOverSampleFactor;
    const int tick = m_nSubBlockSize * factor;
    if (!m_bQuietTickStepping || factor <= 1 || (tick & 3) != 0 || tick != m_pLayer->GetTickLength()) return false;
    if (m_nNonVoiceReadIndex < m_nNonVoiceCount || m_nNumberOfChangedControllers > 0 || m_nNumberOfAutomations > 0)
        return false;
    // No key comes or goes, so no LFO is started or released.
    if (m_fPreviousHeldCount != 0.0f) return false;
    for (int i = first; i + 1 < m_nNumberOfSubBlocks; ++i) {
        if (GetHeldCount(i) != 0.0f) return false;
    }
    if (!LeavesIdleVoicesIdle()) return false;
    // The master gain stands still, low enough for the down-sampler's quiet path.
    const float gain = static_cast<float>(m_Record.m_MasterVolume.m_nValue) / CModulateableParameter::kFullScale;
    if (m_PreviousMasterGain.StartFor(gain) != gain || !(std::fabs(gain) < 1024.0f)) return false;
    return m_pLayer->PassesQuietTicks() && m_pDownSampler->PassesQuietRamps(tick);
}

bool CMidiChannel::LeavesIdleVoicesIdle() const {
    if (!m_bQuietTickStepping) return false;
    for (const auto& lfo : m_pLfos) {
        const int trigger = lfo->getTriggerType();
        if (trigger == 0 || (trigger == 1 && lfo->GetCurrentState() != eMidiNoteEnded)) return false;
    }
    return true;
}

void CMidiChannel::PassQuietTicks(int count, float* left, float* right) {
    const int sub = m_nSubBlockSize;
    const int tick = sub * m_nOverSampleFactor;
    m_nNonVoicePosition += tick * count;
    m_pLayer->PassQuietTicks(count);
    m_pDownSampler->PassQuietRamps(tick, count, left, right);
    m_bLastTickSilent = true;
    m_bLastTickBelowMeter = true;
    // The zeros leave the peaks as they are; the levels move on over them.
    CRMSCalculator* meters[2] = {&m_RMSLeft, &m_RMSRight};
    CMeterReading* levels[2] = {&m_RMSLevelLeft, &m_RMSLevelRight};
    float* outputs[2] = {left, right};
    for (int side = 0; side < 2; ++side) {
        CRMSCalculator& meter = *meters[side];
        for (int k = 0; k < count; ++k) {
            float* at = outputs[side] + sub * k;
            const bool rest = meter.HoldsSilence(m_nRMSWindowMs);
            const float rms = 10.0f * meter.ProcessData(at, rest ? sub * (count - k) : sub, m_nRMSWindowMs, true);
            levels[side]->Raise(rms);
            if (rest) break;
        }
    }
    if (m_pSideChainLeft != gSideChainZeroBuffer) m_pSideChainLeft += tick * count;
    if (m_pSideChainRight != gSideChainZeroBuffer) m_pSideChainRight += tick * count;
    m_nRunningCounter += static_cast<uint32_t>(sub * count);
    m_nSteppedQuietTicks += static_cast<uint64_t>(count);
}

void CMidiChannel::RenderAudio(int subBlock, float* sideChainLeft, float* sideChainRight, float* outLeft,
                               float* outRight, bool /*add*/) {
    const int factor = m_nOverSampleFactor;
    const int tick = m_nSubBlockSize * factor;
    // 1. Whether keys went down or all came up since the last tick.
    const float previous = m_fPreviousHeldCount;
    const float current = GetHeldCount(subBlock);
    m_fPreviousHeldCount = current;
    const int transition = previous == 0.0f ? (current != 0.0f ? 1 : 0) : (current != 0.0f ? 2 : 3);
    // 2. The tick's controller, parameter and other non-voice messages.
    m_pSideChainLeft = sideChainLeft;
    m_pSideChainRight = sideChainRight;
    ProcessNonVoiceMessages(m_pPacketList, m_nNonVoiceCount, m_nNonVoicePosition, m_nNonVoiceReadIndex);
    UpdateControllerAndParameterChanges();
    // 3. The channel's LFOs: free ones run on, keyed ones restart with the first key and stop after the last.
    for (auto& lfo : m_pLfos) {
        const int trigger = lfo->getTriggerType();
        if (trigger == 0) {
            lfo->ReSampleLFO();
        } else if (trigger == 1) {
            // The record it reads at its note events is filled anew first, as a graph's is.
            if (transition == 1 || transition == 3) m_pLayer->RefreshModuleContext();
            if (transition == 3) lfo->OnNoteOff(0);
            if (transition == 1) {
                lfo->OnNoteOff(0);
                lfo->OnNoteOn(60, 127);
            }
            if (lfo->GetCurrentState() != eMidiNoteEnded) lfo->ReSampleLFO();
        }
    }

    float* layerLeft = m_pLayerOutput;
    float* layerRight = m_pLayerOutput + tick;
    m_pLayer->RenderAudio(sideChainLeft, layerLeft, layerRight, false);
    // A layer that only passed the anti-denormal noise on leaves it where it lies.
    const float* quiet = m_pLayer->GetQuietOutput();
    const float* fromLeft = quiet != nullptr ? quiet : layerLeft;
    const float* fromRight = quiet != nullptr ? quiet : layerRight;

    const float gain = static_cast<float>(m_Record.m_MasterVolume.m_nValue) / CModulateableParameter::kFullScale;
    const float startGain = m_PreviousMasterGain.Advance(gain);
    if (factor <= 1) {
        CSIMDHelpers::MixInputsIntoOutput(fromLeft, fromRight, startGain, gain, outLeft, outRight, tick, false);
        m_bLastTickSilent = false;
        // The noise (below 2^-66) times a gain below 4 stays below the meter's silence.
        m_bLastTickBelowMeter =
            quiet != nullptr && (tick & 3) == 0 && std::fabs(startGain) < 4.0f && std::fabs(gain) < 4.0f;
        return;
    }
    float* overLeft = m_pOverSampledOutput;
    float* overRight = m_pOverSampledOutput + tick;
    // The noise (below 2^-66) times a gain below 2^10 stays below the down-sampler's silence
    // level, so a quiet tick's mix is made only if the down-sampler ever needs its values.
    const bool bounded = std::fabs(startGain) < 1024.0f && std::fabs(gain) < 1024.0f;
    if (quiet != nullptr && bounded && (tick & 3) == 0 &&
        m_pDownSampler->DownsampleQuietRamp(quiet, startGain, gain, outLeft, outRight, tick)) {
        m_bLastTickSilent = true;
        m_bLastTickBelowMeter = true;
        return;
    }
    CSIMDHelpers::MixInputsIntoOutput(fromLeft, fromRight, startGain, gain, overLeft, overRight, tick, false);
    m_bLastTickSilent = false;
    m_bLastTickBelowMeter = false;
    m_pDownSampler->Downsample(overLeft, overRight, outLeft, outRight, tick);
}

// ---- Transport ----

void CMidiChannel::StartPlayback(bool clearEffectBuffers, bool prepareVoices, bool resetControllers) {
    const CLockScope<CComplexMidiSynthPreset> presetLock(PresetLockUnlessHeld());
    // The editor's timer may be reading the output queue and writing the input queue meanwhile
    // (a load runs on a worker): what they held before is dropped, their indexes stay.
    m_OutputQueue.Discard();
    m_InputQueue.Discard();
    m_RMSLeft.Reset();
    m_RMSRight.Reset();
    m_PeakLeft.Clear();
    m_PeakRight.Clear();
    m_RMSLevelLeft.Clear();
    m_RMSLevelRight.Clear();
    m_nRunningCounter = 0;
    for (auto& entry : m_fCPUHistory) entry.store(0.0f, std::memory_order_relaxed);
    m_nCPUHistoryIndex = 0;
    m_nLearningTarget = -1;
    // A turn-off asked before the start has nothing left to end.
    m_bTurnOffPending.store(false, std::memory_order_relaxed);
    m_bSustainPedal = false;
    m_nNumberOfSustainedKeys = 0;
    m_nNumberOfHeldKeys = 0;
    m_fPreviousHeldCount = 0.0f;
    // A host's start over (a load's start keeps them: they wait for its sound).
    if (prepareVoices) {
        m_bHoldingBack = false;
        m_bHoldingForTime = false;
        m_nFirstHeldBack = 0;
        m_nNumberOfHeldBack = 0;
    }
    RecalculateDcBlocker();
    m_nDenormalCursor = 0;
    m_nNoteRandomSeed = AdvanceRandomSeed();
    m_fSamplesPerBeat[0].store(0.0f, std::memory_order_relaxed);
    if (resetControllers) ResetControllers();
    m_bPlaying = true;
    m_pDownSampler->Reset();
    m_pUpSamplerLeft->Reset();
    m_pUpSamplerRight->Reset();
    UpdateLayerVoices(true);
    m_pLayer->StartPlayback(clearEffectBuffers, prepareVoices);
    m_PreviousMasterGain.Reset();
    m_OutputCeiling.Reset();
    m_pLayer->RefreshModuleContext();
    for (auto& lfo : m_pLfos) lfo->OnNoteOn(60, 127);
    SetEffectOrderingChanged();
}

void CMidiChannel::OfferLoadMemory(bool clear) {
    CLayerEffectChain* chain = m_pLayer->GetEffectChain();
    if (chain == nullptr) return;
    // Every word of a whole load is staged; the rate is the one the next block takes for the
    // staged sound (the host's rate as the chain publishes it).
    int32_t slots[CLayerEffectChain::kSlots];
    for (int s = 0; s < CLayerEffectChain::kSlots; ++s) {
        const int32_t cell = m_pPreset->GetStagedLoadCell(ParameterIndex::kInsert1 + s);
        slots[s] = cell < 0 ? 0 : cell;
    }
    const int32_t quality = m_pPreset->GetStagedLoadCell(kPresetQualityParameter);
    const int host = chain->GetHostRate();
    const int factor = FactorFor(QualityFor(m_bRenderingOffline, quality < 0 ? 0 : quality), host);
    chain->OfferMemory(chain->NeedsFor(slots, host * factor, factor), clear);
    if (clear) m_pLayer->OfferClearedBatch();
}

void CMidiChannel::CollectLoadMemory() {
    m_pLayer->CollectClearedBatch();
    CLayerEffectChain* chain = m_pLayer->GetEffectChain();
    if (chain == nullptr) return;
    chain->CollectMemory();
    chain->MakeAskedMemory();
}

void CMidiChannel::FitEffectMemory(bool afterApply, bool fresh, bool inBlock, bool onRender) {
    CLayerEffectChain* chain = m_pLayer->GetEffectChain();
    if (chain == nullptr) return;
    // After an apply, the factor the next block takes for the sound applied.
    const int factor = afterApply ? FactorFor(QualityFor(m_bRenderingOffline), m_nSampleRate) : m_nOverSampleFactor;
    const int rate = m_nSampleRate * factor;
    if (inBlock) chain->AgeUnnamed(m_nBlockSize);
    const CLayerEffectChain::eMemoryFit fit = chain->FitMemory(rate, factor, fresh, !afterApply);
    if (fit == CLayerEffectChain::eMemoryFits) return;
    if (m_bRenderingOffline || !onRender || (!m_bRendersToADevice && !IsCallingThreadRealTime())) {
        // A thread with no deadline to keep (an offline render's, a host's that renders as fast as
        // it can on a thread the system does not schedule in real time, a loader's applying where
        // no live render runs) makes what the block lacks and frees what it let go itself: the
        // block plays the effect from its first frame and waits for no other thread, however fast
        // or idle the worker is. The app's device keeps its deadline on any thread.
        chain->MakeAskedMemory();
        chain->FitMemory(rate, factor, fresh, !afterApply);
        return;
    }
    if (m_bEffectMemoryAsked.exchange(true, std::memory_order_acq_rel)) return;
    CMessageQueue* queue = ProgramChangeQueue();
    uint64_t job = 0;
    if (queue != nullptr && queue->WriteEffectMemoryMessage(this, &job))
        m_nEffectMemoryJob.store(job, std::memory_order_release);
    else
        m_bEffectMemoryAsked.store(false, std::memory_order_relaxed);
}

void CMidiChannel::FinishEffectMemoryJob() {
    const uint64_t job = m_nEffectMemoryJob.exchange(0, std::memory_order_acq_rel);
    if (CMessageQueue* queue = job != 0 ? ProgramChangeQueue() : nullptr) queue->WaitUntilFinishedThrough(job);
    m_bEffectMemoryAsked.store(false, std::memory_order_relaxed);
}

void CMidiChannel::MakeEffectMemory() {
    // Asked again from here on: a need the render publishes after this job read the needs.
    m_bEffectMemoryAsked.store(false, std::memory_order_release);
    if (CLayerEffectChain* chain = m_pLayer->GetEffectChain()) chain->MakeAskedMemory();
}

void CMidiChannel::MakeSelectedEffectMemory() {
    CLayerEffectChain* chain = m_pLayer->GetEffectChain();
    if (chain == nullptr) return;
    CLayerEffectChain::SMemoryNeeds needs;
    {
        // The slots and the quality as the next block reads them.
        const CLockScope<CComplexMidiSynthPreset> presetLock(PresetLockUnlessHeld());
        const int factor = FactorFor(QualityFor(m_bRenderingOffline), m_nSampleRate);
        needs = chain->NeedsNow(m_nSampleRate * factor, factor);
    }
    chain->OfferNeeds(needs);
}

void CMidiChannel::ResetNoiseCursors() {
    for (int32_t& cursor : m_nNoiseCursors) cursor = -1;
    m_nStrayNoiseCursor = -1;
}

void CMidiChannel::RestartRandomSources() {
    ResetNoiseCursors();
    const uint32_t seed = GetRenderContext()->GetRandomSeed();
    m_pLayer->SeedDrifts(seed);
    if (CLayerEffectChain* chain = m_pLayer->GetEffectChain()) chain->RestartRandomSources(seed);
}

void CMidiChannel::StopPlayback() {
    // Under the preset lock, which a load's apply on the worker, starting the playback again, holds.
    const bool locked = m_pPreset->IsLockedByThisThread();
    if (!locked) Lock();
    m_bPlaying = false;
    m_pPreset->SetRendering(false);
    if (!locked) Unlock();
    AskTurnOff();
    PauseBlocks();
}

void CMidiChannel::PauseBlocks() { m_pPreset->HandOver().Pause(); }

void CMidiChannel::SetClock(void* handle, int64_t (*nanoseconds)(void* handle)) {
    m_pPreset->HandOver().SetClock(handle, nanoseconds);
}

void CMidiChannel::AskTurnOff() {
    m_nTurnOffsAsked.fetch_add(1, std::memory_order_acq_rel);
    m_bTurnOffPending.store(true, std::memory_order_release);
}

void CMidiChannel::Rewind() {
    const CLockScope<CComplexMidiSynthPreset> presetLock(PresetLockUnlessHeld());
    m_PreviousMasterGain.Reset();
    m_pLayer->Rewind();
    m_nRunningCounter = 0;
}

void CMidiChannel::Reset() {
    m_bSustainPedal = false;
    m_nNumberOfSustainedKeys = 0;
    m_nNumberOfHeldKeys = 0;
    m_OutputQueue.Discard();
    m_InputQueue.Discard();
    m_RMSLeft.Reset();
    m_RMSRight.Reset();
    ResetControllers();
    AskTurnOff();
}

void CMidiChannel::TurnOffVoices(bool) { AskTurnOff(); }

void CMidiChannel::SetTempoBPMSongPositionTimeSignature(float tempoBPM, float songPosition, int numerator,
                                                        int denominator) {
    const CLockScope<CComplexMidiSynthPreset> presetLock(PresetLockUnlessHeld());
    if (tempoBPM > 0.0f) {
        m_fBeatsPerSecond = tempoBPM / 60.0f;
        const float perBeat = static_cast<float>(m_nSampleRate * m_nOverSampleFactor) / m_fBeatsPerSecond;
        m_fSamplesPerBeat[0].store(perBeat, std::memory_order_relaxed);
        m_fSamplesPerBeat[1].store(perBeat, std::memory_order_relaxed);
    }
    m_fSongPosition = songPosition;
    m_nTimeSignatureNumerator = numerator;
    m_nTimeSignatureDenominator = denominator;
}

// ---- Meters ----

void CMidiChannel::GetLastPeakValues(float& left, float& right) {
    left = m_PeakLeft.Take();
    right = m_PeakRight.Take();
}

void CMidiChannel::GetLastRMSValues(float& left, float& right) {
    left = m_RMSLevelLeft.Take();
    right = m_RMSLevelRight.Take();
}

float CMidiChannel::GetAverageCPUPercentage() const {
    if (m_nCPUHistoryLength <= 0) return 0.0f;
    double sum = 0.0;
    for (int i = 0; i < m_nCPUHistoryLength; ++i) sum += m_fCPUHistory[i].load(std::memory_order_relaxed);
    double mean = sum / m_nCPUHistoryLength;
    if (mean > 100.0) mean = 100.0;
    return static_cast<float>(std::floor(mean * 10.0 + 0.5) * 0.1);
}

void CMidiChannel::GetSideChainInputs(float** lefts, float** rights) const {
    CompleteSideChainNoise();
    CRenderContext::GetSideChainInputs(lefts, rights);
    if (lefts == nullptr || rights == nullptr || m_pLayer == nullptr) return;
    m_pLayer->CompletePendingMix();
    lefts[2] = m_pLayer->GetVoiceMixLeft();
    rights[2] = m_pLayer->GetVoiceMixRight();
    lefts[3] = m_pLayer->GetOutputLeft();
    rights[3] = m_pLayer->GetOutputRight();
}

// ---- The channel's interface ----

bool CChannelInterface::ProcessMidiMessagesAndRenderAudio(MidiPacket* packets, int count, float* sideChainLeft,
                                                          float* sideChainRight, float* outLeft, float* outRight,
                                                          int frames) {
    return static_cast<CMidiChannel*>(this)->ProcessMidiMessagesAndRenderAudio(
        packets, count, sideChainLeft, sideChainRight, outLeft, outRight, frames);
}

void CChannelInterface::CalculateBufferSize(int frames, int* blockSize, int* subBlockSize) {
    static_cast<CMidiChannel*>(this)->CalculateBufferSize(frames, blockSize, subBlockSize);
}

int CChannelInterface::LargestSubBlockSize(int sampleRate) { return kSubBlocks[3] * (sampleRate > 48000 ? 2 : 1); }

bool CChannelInterface::SetEngineBufferSize(short blockSize, short subBlockSize) {
    return static_cast<CMidiChannel*>(this)->SetEngineBufferSize(blockSize, subBlockSize);
}

CChannelInterface* ChannelInterface(CMidiChannel* channel) { return channel; }

CRenderContext* RenderContextOf(CMidiChannel* channel) { return channel; }

std::unique_ptr<CChannelInterface> NewChannel(CMidiSynthEngine* engine, int sampleRate, ePluginFormats format) {
    return std::make_unique<CMidiChannel>(engine, sampleRate, format);
}
