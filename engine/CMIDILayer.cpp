// The sound-producing part of a channel: the ring of active notes, voice allocation and stealing,
// mono, legato and MPE play, and the voices' mix.
#include "engine/CMIDILayer.h"

#include <cassert>
#include <cstring>

#include "dsp/common/BlockPeak.h"
#include "dsp/core/CRenderContext.h"
#include "engine/CArpeggiator.h"
#include "engine/CComplexMidiSynth.h"
#include "engine/CLFO.h"
#include "engine/CLayerEffectChain.h"
#include "engine/CMidiChannel.h"
#include "engine/CMidiSynthEngine.h"
#include "engine/CScalaTuneDefinition.h"
#include "engine/CSynthVoice.h"
#include "engine/MidiPacket.h"
#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/CModulateableParameter.h"
#include "foundation/EngineStructures.h"

namespace {

// Seeds the layer's random state at construction, and the note random state too where no channel
// supplies a seed.
constexpr uint32_t kDefaultLayerSeed = 0x1D872B41u;

}  // namespace

// Builds a layer that can work with or without a channel, an engine or a layer record, so later
// methods test those pointers. The order matters: the mix buffers come before the effect chain
// that is handed them, the module context gets its modulators before the arpeggiator receives its
// address, and the voices exist before SeedDrifts and SetFirstOnVoice touch them.
CMidiLayer::CMidiLayer(int index, int sampleRate, SComplexMidiSynthLayerChunk* layerChunk, CMidiChannel* channel,
                       CMidiSynthEngine* engine)
    : m_nIndex(index),
      m_pEngine(engine),
      m_pChannel(channel),
      m_pLayerChunk(layerChunk),
      m_nSampleRate(sampleRate),
      m_nBlockLength(0),
      m_nTickLength(0),
      m_fReciprocalTick(0.0f),
      m_pVoices{},
      m_pVoiceNodes{},
      m_nVoicesInUse(0),
      m_nPolyphony(0),
      m_pHead(nullptr),
      m_pTail(nullptr),
      m_nNumberOfVoices(0),
      m_pLowestNode{},
      m_pHighestNode{},
      m_pLowestVoice(nullptr),
      m_pHighestVoice(nullptr),
      m_pFirstHoldingVoice(nullptr),
      m_bMono(false),
      m_bKeepArpeggiatorNotes(false),
      m_nVoiceStealingMode(0),
      m_nVoiceTriggerMode(0),
      m_bVoiceTriggerFlag(false),
      m_bLayerSwitch11(false),
      m_bLayerSwitchRecord(false),
      m_nCoarseTuning(64),
      m_nTuningOffset(0),
      m_nGlideLength(1),
      m_fReciprocalGlideLength(1.0f),
      m_nNoteOnCounter(0),
      m_fAlternatingSign(1.0f),
      m_bEffectOrderChanged(true),
      m_nRandomState(kDefaultLayerSeed),
      m_nNoteRandomState(channel != nullptr ? channel->GetNoteRandomSeed() : kDefaultLayerSeed),
      m_nNumberOfMessages(0),
      m_nReadIndex(0),
      m_nBlockPosition(0),
      m_pVoiceBuffers(nullptr),
      m_pMixLeft(nullptr),
      m_pMixRight(nullptr),
      m_pOutputLeft(nullptr),
      m_pOutputRight(nullptr),
      m_pTuneTable(nullptr),
      m_pSilentKeys(nullptr),
      m_pFirstOnVoice(nullptr),
      m_pLastVoice(nullptr),
      m_pChannelLfos{},
      m_pChannelLfoSources{},
      m_nMidiMode(engine != nullptr ? engine->GetMidiInputChannel() : 16),
      m_fMidiSources{},
      m_fConstantOne(1.0f),
      m_fNoVoiceValues{} {
    std::memset(m_Messages, 0, sizeof(m_Messages));
    // The voice mix, left then right: the effect chain's input, whose own pairs the effects write.
    m_pMixLeft = m_MixMemory.Allocate(2 * kMixBufferSize);
    // One allocation holds both sides, so the right side starts kMixBufferSize floats in and is
    // freed together with the left.
    m_pMixRight = m_pMixLeft + kMixBufferSize;
    m_pOutputLeft = m_pMixLeft;
    m_pOutputRight = m_pMixRight;
    if (layerChunk != nullptr)
        m_pEffectChain =
            std::make_unique<CLayerEffectChain>(sampleRate, channel, this, layerChunk, m_pMixLeft, m_pMixRight);
    m_pVoiceBuffers = m_VoiceBuffersMemory.Allocate(kNumberOfVoiceBuffers * kVoiceBufferSize);
    m_BatchBuffersMemory.Allocate(kBatchBuffersSize);

    // The layer's own modulator table holds pointers, not values. Entries 0 to 8 look at MIDI
    // channel 0's controller slots, entry 9 at a constant 1, and entries from 10 up at zeros until
    // SetFirstOnVoice points them at a voice.
    for (int i = 0; i < 9; ++i) m_pChannelModulators[i] = &m_fMidiSources[0][kChannelSourceSlots[i]];
    m_pChannelModulators[9] = &m_fConstantOne;
    for (int i = 10; i < kNumberOfSources; ++i) m_pChannelModulators[i] = &m_fNoVoiceValues[i];
    // What the channel's modules need of their record from the start; the rest comes with the
    // first refresh, once the channel is complete.
    m_ModuleContext.m_nLayerIndex = static_cast<int16_t>(index);
    m_ModuleContext.m_pModulators = GetChannelModulators();
    m_ModuleContext.m_pServices = channel != nullptr ? channel->GetVoiceServices() : nullptr;
    // The arpeggiator plays at the engine's rate where the engine has one.
    const int arpeggiatorRate =
        engine != nullptr && engine->GetPlaybackRate() > 0 ? engine->GetPlaybackRate() : sampleRate;
    m_pArpeggiator = std::make_unique<CArpeggiator>(arpeggiatorRate, &m_ModuleContext,
                                                    layerChunk != nullptr ? &layerChunk->m_Arpeggiator : nullptr);

    // m_pOwnedVoices keeps the voices in creation order for the layer's life. m_pVoices holds the
    // same voices in playing order, which stealing and ended notes rearrange, so an index into one
    // is not an index into the other.
    for (int i = 0; i < kMaxVoices; ++i) {
        m_pOwnedVoices[i] = std::make_unique<CSynthVoice>(sampleRate, engine, channel, this, -1, 0);
        m_pOwnedVoices[i]->SetPlaybackRate(sampleRate);
        m_pVoices[i] = m_pOwnedVoices[i].get();
    }
    SeedDrifts(CRenderContext::kDefaultRandomSeed);
    // A voice stands in before the first note, so that the modulator entries from 10 up already
    // read a real voice's values.
    SetFirstOnVoice(m_pVoices[0]);
    // The polyphony is still 0 at this point, so no voice is reset; what the call achieves here is
    // linking the ring of nodes.
    ResetVoices();
}

CMidiLayer::~CMidiLayer() {
    // The chain reads the mix pair A, which is freed with the layer's members after it.
    m_pEffectChain.reset();
}

// ---- Settings the voices read ----

CModulateableParameter* CMidiLayer::GetPortamentoLengthParameter() const {
    return m_pLayerChunk != nullptr ? &m_pLayerChunk->m_Parameter18 : nullptr;
}

ERoutingMode CMidiLayer::GetRoutingMode() const {
    // The record's words carry the setting times 128, so the shift by 7 gives the plain number: a
    // word of 256 selects mode 2.
    return static_cast<ERoutingMode>(m_pLayerChunk != nullptr ? m_pLayerChunk->m_nParameter13 >> 7 : 0);
}

// Fills a voice's or module's whole context record from the layer and its channel. The random
// state and the portamento parameter are passed as pointers into the layer and its record, so a
// context must not outlive them. Without a channel just a few of the channel's fields are set, and
// the others keep what the caller's record held.
void CMidiLayer::FillVoiceContext(SVoiceContext& v, short midiChannel) {
    if (m_pChannel != nullptr) {
        const CMidiChannel& c = *m_pChannel;
        v.m_nRunningCounter = c.GetRunningCounter();
        v.m_nTickLength = c.GetBufferSize();
        v.m_nOverSampleFactor = c.GetOverSampleFactor();
        v.m_fOverSamplePitchOffset = c.GetOverSamplePitchOffset();
        v.m_pTangentTable = c.GetTangentTable();
        v.m_pZdfTangentTable = c.GetZdfTangentTable();
        v.m_pZdfTangentTable2 = c.GetZdfTangentTable2();
        v.m_pZdfTangentTableG2 = c.GetZdfTangentTableG2();
        v.m_pZdfTangentTableG3 = c.GetZdfTangentTableG3();
        v.m_pZdfTangentTableG4 = c.GetZdfTangentTableG4();
        v.m_pZdfResonanceScalingTable = c.GetZdfResonanceScalingTable();
        v.m_pSideChainLeft = c.GetSideChainInput(false);
        v.m_pSideChainRight = c.GetSideChainInput(true);
        v.m_pWorkerQueue = c.GetWorkerQueue();
        v.m_nControllerSmoothingLength = c.GetControllerSmoothingLength();
        v.m_fSamplesPerBeat = c.GetSamplesPerBeat();
        v.m_fBeatsPerSecond = c.GetTempoBPM();
        v.m_fSongPosition = c.GetSongPosition();
        v.m_bArpLockToBeat = m_pEngine != nullptr && m_pEngine->GetArpLockToBeat();
        v.m_pServices = m_pChannel->GetVoiceServices();
    } else {
        v.m_nControllerSmoothingLength = 1;
        v.m_bArpLockToBeat = false;
        v.m_pServices = nullptr;
    }
    v.m_pWaveTables = m_pChannel != nullptr ? m_pChannel->GetWaveTables()
                                            : (m_pEngine != nullptr ? m_pEngine->GetWaveTables() : nullptr);
    v.m_nLayerIndex = static_cast<int16_t>(m_nIndex);
    v.m_eRoutingMode = GetRoutingMode();
    v.m_eTriggerMode = GetVoiceTriggerMode();
    v.m_bMono = m_bMono;
    v.m_nPortamentoLength = m_nGlideLength;
    v.m_pPortamentoLength = GetPortamentoLengthParameter();
    v.m_nTuningOffset = m_nTuningOffset;
    v.m_nPitchBendSemitones = GetPitchBendSemitones(midiChannel);
    v.m_pRandomState = &m_nRandomState;
    v.m_pChannelLfos = m_pChannelLfoSources;
}

// The short form of FillVoiceContext for values that move from tick to tick: the running counter,
// the tick length, the side chain and the bend. Everything else in v must already stand from a
// full fill made since the last change of settings.
void CMidiLayer::FillVoiceContextTick(SVoiceContext& v, short midiChannel) {
    if (m_pChannel != nullptr) {
        v.m_nRunningCounter = m_pChannel->GetRunningCounter();
        v.m_nTickLength = m_pChannel->GetBufferSize();
        v.m_pSideChainLeft = m_pChannel->GetSideChainInput(false);
        v.m_pSideChainRight = m_pChannel->GetSideChainInput(true);
    }
    v.m_nPitchBendSemitones = GetPitchBendSemitones(midiChannel);
}

// Both tables take the same LFO; the second is the one FillVoiceContext hands to the voices. A
// number outside 0 to 2 is ignored.
void CMidiLayer::SetChannelLfo(int n, CLFO* lfo) {
    if (n < 0 || n >= 3) return;
    m_pChannelLfos[n] = lfo;
    m_pChannelLfoSources[n] = lfo;
}

void CMidiLayer::RefreshModuleContext() {
    FillVoiceContext(m_ModuleContext, 0);
    m_ModuleContext.m_pModulators = GetChannelModulators();
}

int CMidiLayer::GetFilterModeling() const { return m_pLayerChunk != nullptr ? m_pLayerChunk->m_nParameter14 >> 7 : 0; }

int CMidiLayer::GetNoiseType() const { return m_pLayerChunk != nullptr ? m_pLayerChunk->m_nParameter15 >> 7 : 0; }

int CMidiLayer::GetSourceUsage(int source) const {
    CComplexMidiSynthPreset* preset = m_pChannel != nullptr ? m_pChannel->GetPreset() : nullptr;
    return preset != nullptr ? preset->GetModulationSourceUsage(source) : 0;
}

float CMidiLayer::GetMidiModulationSource(int slot, int channel) const {
    if (m_pChannel != nullptr) return m_pChannel->GetMidiModulationSource(slot, channel);
    if (slot < 0 || slot >= kControllerSlots) return 0.0f;
    // A read with a channel out of range falls back to channel 0, whereas SetMidiModulationSource
    // drops such a write.
    const int c = channel < 0 || channel >= kMidiChannels ? 0 : channel;
    float v = m_fMidiSources[c][slot];
    // In mode 17 (MPE) channel 0 acts on every other channel, so its value is added. The sum is
    // held to 1: 0.7 on channel 3 and 0.5 on channel 0 give 1.0, not 1.2. There is no lower limit
    // here, since a source such as the pitch bend can be negative.
    if (m_nMidiMode == 17 && c != 0) {
        v += m_fMidiSources[0][slot];
        if (v > 1.0f) v = 1.0f;
    }
    return v;
}

void CMidiLayer::GetMidiModulationSources(const int* slots, int count, int channel, float* values) const {
    if (m_pChannel != nullptr) {
        m_pChannel->GetMidiModulationSources(slots, count, channel, values);
        return;
    }
    for (int i = 0; i < count; ++i) values[i] = GetMidiModulationSource(slots[i], channel);
}

void CMidiLayer::SetMidiModulationSource(int slot, int channel, float value) {
    if (m_pChannel != nullptr) {
        m_pChannel->SetMidiModulationSource(slot, channel, value);
        return;
    }
    if (slot < 0 || slot >= kControllerSlots || channel < 0 || channel >= kMidiChannels) return;
    m_fMidiSources[channel][slot] = value;
}

float** CMidiLayer::GetChannelModulators() {
    return m_pChannel != nullptr ? m_pChannel->GetChannelModulators() : m_pChannelModulators;
}

int CMidiLayer::GetMidiMode() const { return m_pChannel != nullptr ? m_pChannel->GetMidiMode() : m_nMidiMode; }

void CMidiLayer::SetMidiMode(int mode) {
    // The layer keeps a copy even where a channel exists, but GetMidiMode answers from the channel
    // then.
    m_nMidiMode = mode;
    if (m_pChannel != nullptr) m_pChannel->SetMidiMode(mode);
}

void CMidiLayer::ResetMPEControllersForChannel(int channel) {
    if (m_pChannel != nullptr) m_pChannel->ResetMPEControllersForChannel(channel);
}

int CMidiLayer::GetControllerSmoothingLength() const {
    return m_pChannel != nullptr ? m_pChannel->GetControllerSmoothingLength() : 1;
}

// Makes a voice the one whose modulators stand for the whole channel. Entries from 10 up are
// pointed at that voice's own entries, so later reads follow its values as they change without
// another call. A null voice points them back at the layer's zeros; entries 0 to 9 do not depend
// on a voice and stay.
void CMidiLayer::SetFirstOnVoice(CSynthVoice* voice) {
    m_pFirstOnVoice = voice;
    if (m_pChannel != nullptr) m_pChannel->SetFirstOnVoice(voice);
    float** voiceTable = voice != nullptr ? voice->GetModulators() : nullptr;
    for (int i = 10; i < kNumberOfSources; ++i)
        m_pChannelModulators[i] = voiceTable != nullptr ? voiceTable[i] : &m_fNoVoiceValues[i];
}

CSynthVoice* CMidiLayer::GetFirstOnVoice() const {
    return m_pChannel != nullptr ? m_pChannel->GetFirstOnVoice() : m_pFirstOnVoice;
}

void CMidiLayer::SetLastVoice(CSynthVoice* voice) {
    m_pLastVoice = voice;
    if (m_pChannel != nullptr) m_pChannel->SetLastVoice(voice);
}

CSynthVoice* CMidiLayer::GetLastVoice() const {
    return m_pChannel != nullptr ? m_pChannel->GetLastVoice() : m_pLastVoice;
}

// ---- Geometry and transport ----

void CMidiLayer::SetPlaybackRate(int rate) {
    m_nSampleRate = rate;
    m_pArpeggiator->SetSamplingRate(rate);
    // This covers all the owned voices, not just those sounding or within the polyphony, so a
    // voice taken later already runs at the new rate.
    for (auto& voice : m_pOwnedVoices) voice->SetPlaybackRate(rate);
    if (m_pEffectChain) m_pEffectChain->SetPlaybackRate(rate);
}

void CMidiLayer::SetEngineBufferSize(int block, int tick) {
    m_nBlockLength = block;
    // A voice buffer holds one tick of interleaved frames.
    const int largest = kVoiceBufferSize / 2;
    // The lower limit of 1 keeps the reciprocal below finite. The arpeggiator is given the limited
    // tick, so that it and the voices count the same frames.
    m_nTickLength = tick > largest ? largest : (tick < 1 ? 1 : tick);
    m_fReciprocalTick = 1.0f / static_cast<float>(m_nTickLength);
    m_pArpeggiator->SetBufferSize(m_nTickLength, block);
}

// Links all nodes into one ring and marks them free: with 128 nodes, node 127 is followed by node
// 0, and node 0 is preceded by node 127. The notes in play are the stretch from m_pHead to
// m_pTail, and everything after the tail up to the head is free. m_nIndex must remain the node's
// place in m_Nodes, because FindActiveNoteListIndex returns it for indexing.
void CMidiLayer::ResetNodes(int16_t channel) {
    for (int i = 0; i < kNumberOfNodes; ++i) {
        SChannelVoiceListNode& node = m_Nodes[i];
        node.m_nIndex = static_cast<int16_t>(i);
        node.m_nNote = -1;
        node.m_nVelocity = 0;
        node.m_nLayer = static_cast<int16_t>(m_nIndex);
        node.m_nChannel = channel;
        node.m_pVoice = nullptr;
        node.m_pNext = &m_Nodes[(i + 1) % kNumberOfNodes];
        node.m_pPrevious = &m_Nodes[(i + kNumberOfNodes - 1) % kNumberOfNodes];
    }
    m_pHead = nullptr;
    m_pTail = nullptr;
    m_nNumberOfVoices = 0;
    for (int c = 0; c < kMidiChannels; ++c) {
        m_pLowestNode[c] = nullptr;
        m_pHighestNode[c] = nullptr;
    }
}

void CMidiLayer::ResetVoices() {
    m_nVoicesInUse = 0;
    for (int i = 0; i < m_nPolyphony; ++i) m_pVoices[i]->Reset(false);
    ResetNodes(-1);
}

// Shares count - first voices among c + 1 takers: 64 voices from 0 with c = 1 give this layer 32.
// The result is held between 0 and kMaxVoices, and c = -1 gives 0 instead of a division by zero.
// The polyphony is set before ResetVoices, which resets that many voices. At 0, AllocateVoice
// returns null and a new note is taken off the list again.
void CMidiLayer::AllocateVoices(int first, int count, bool mono, int c) {
    m_bMono = mono;
    const int voices = c + 1 != 0 ? (count - first) / (c + 1) : 0;
    m_nPolyphony = static_cast<int16_t>(voices < 0 ? 0 : (voices > kMaxVoices ? kMaxVoices : voices));
    if (m_nPolyphony != 0) ResetVoices();
}

void CMidiLayer::StartPlayback(bool clearBuffers, bool prepareVoices) {
    m_nNoteOnCounter = 0;
    m_bEffectOrderChanged = true;
    m_pFirstHoldingVoice = nullptr;
    // The count of voices in use, the node of each voice and the ring go back together. A voice
    // counted as in use without a node would trip the assertion in RenderVoices.
    m_nVoicesInUse = 0;
    m_nNumberOfMessages = 0;
    for (auto& node : m_pVoiceNodes) node = nullptr;
    ResetNodes(0);
    // Going back to the channel's seed makes the note draws begin at the same point after each
    // start, as long as that seed is unchanged.
    if (m_pChannel != nullptr) m_nNoteRandomState = m_pChannel->GetNoteRandomSeed();
    if (clearBuffers) {
        std::memset(m_pMixLeft, 0, sizeof(float) * 512);
        std::memset(m_pMixRight, 0, sizeof(float) * 512);
        std::memset(m_pVoiceBuffers, 0, sizeof(float) * kNumberOfVoiceBuffers * kVoiceBufferSize);
        // The largest of these: a load's zeroed block swapped in where it offers one.
        if (!m_BatchHandOver.SwapInto(m_BatchBuffersMemory, kBatchBuffersSize, 0))
            std::memset(m_BatchBuffersMemory.Get(), 0, sizeof(float) * kBatchBuffersSize);
    }
    m_pOutputLeft = m_pMixLeft;
    m_pOutputRight = m_pMixRight;
    if (m_pEffectChain) m_pEffectChain->StartPlayback(clearBuffers);
    m_bKeepArpeggiatorNotes = m_pLayerChunk != nullptr && m_pLayerChunk->m_Arpeggiator.m_nOff == 1;
    m_pArpeggiator->Reset();
    if (prepareVoices) {
        // A start that clears everything takes the voices in their first order (the voices that
        // ended moved to the back) and clears each as a voice that ended is: the next note plays
        // as it did from the layer's first start, whatever was cut off here.
        for (int i = 0; clearBuffers && i < kMaxVoices; ++i) {
            m_pVoices[i] = m_pOwnedVoices[i].get();
            if (m_pVoices[i] != nullptr) m_pVoices[i]->Reset(true);
        }
        for (auto& voice : m_pOwnedVoices) voice->PrepareForPlayback();
    }
}

// Voice i gets numbers from i times kDrifts on, so the voices do not share one drift. The index is
// the creation order, which keeps a voice's drift independent of how m_pVoices has been
// rearranged.
void CMidiLayer::SeedDrifts(uint32_t channelSeed) {
    for (int i = 0; i < kMaxVoices; ++i)
        m_pOwnedVoices[i]->SeedDrifts(channelSeed, static_cast<uint32_t>(i) * CSynthVoice::kDrifts);
}

void CMidiLayer::Rewind() {
    if (m_pEffectChain) m_pEffectChain->Rewind();
}

void CMidiLayer::GetEffects(CEffect** list) {
    if (list == nullptr) return;
    if (m_pEffectChain) {
        m_pEffectChain->GetEffects(list);
        return;
    }
    for (int i = 0; i < CLayerEffectChain::kEffectNumbers; ++i) list[i] = nullptr;
}

void CMidiLayer::SetEffectOrderingChanged() {
    m_bEffectOrderChanged = true;
    if (m_pEffectChain) m_pEffectChain->SetEffectOrderingChanged();
}

// Picks the scale for the notes: a loaded global scale first, with the keys its mapping leaves
// silent, then the chromatic scale, else null. Outside the global case silentKeys stays null,
// which ProcessVoiceMessages takes to mean that every key plays.
const int32_t* CMidiLayer::SelectTuneTable(const uint8_t** silentKeys) const {
    *silentKeys = nullptr;
    if (m_pEngine == nullptr) return nullptr;
    const CScalaTuneDefinition* global = m_pEngine->GetGlobalScale();
    if (global != nullptr && global->IsLoaded()) {
        *silentKeys = global->GetSilentKeys();
        return global->GetTuneTable(m_pEngine->GetGlobalScaleKeyboardMapping());
    }
    // The channel keeps no scale table of its own yet: the chromatic scale stands in for it.
    // Scales are loaded off the render path; an unloaded one gives no table.
    const CScalaTuneDefinition* chromatic = m_pEngine->GetScale(m_pEngine->GetScaleIndex("Chromatic"));
    if (chromatic != nullptr && chromatic->IsLoaded()) return chromatic->GetDirectTable();
    return nullptr;
}

int32_t CMidiLayer::TuningOffset(int32_t transposeWord, int32_t fineTuneWord) {
    // Both words centre on 64 × 128 and read as their texts show them: the transpose in whole
    // semitones, the fine tune in cents with its fraction.
    const int32_t transpose = CModulateableParameter::ClampToFullScale(transposeWord);
    const int32_t fine = CModulateableParameter::ClampToFullScale(fineTuneWord);
    // 2048 units make a semitone. A transpose word of 8576 gives 8576 >> 7 = 67, less 64 is 3
    // semitones, so 6144 units before the fine tune is added.
    const int32_t semitones = (transpose >> 7) - 64;
    return semitones * 2048 + CModulateableParameter::CentsToFinePitch(fine);
}

// Takes the settings that do not glide over from the records. The layer's own values, the effect
// chain and the tune table are set first, then the voices in use are updated, so that what they
// read back from the layer is already new. The contexts are refreshed last. Without a layer record
// nothing changes.
void CMidiLayer::UpdateDiscreteParameters() {
    SComplexMidiSynthLayerChunk* c = m_pLayerChunk;
    if (c == nullptr) return;
    m_bKeepArpeggiatorNotes = c->m_Arpeggiator.m_nOff == 1;
    SComplexMidiSynthChunk* record = m_pChannel != nullptr ? m_pChannel->GetChunk() : nullptr;
    if (record != nullptr) {
        m_nCoarseTuning = static_cast<int16_t>(record->m_nParameter2 >> 7);
        m_nTuningOffset = TuningOffset(record->m_nParameter2, record->m_nParameter9);
        m_nVoiceStealingMode = record->m_nParameter5 >> 7;
        m_nVoiceTriggerMode = record->m_nParameter6 >> 7;
    }
    const float* durations = CMidiSynthEngine::EnvelopeDurationTable.Get();
    if (durations != nullptr && m_nTickLength > 0) {
        // The word's whole part indexes the duration table and is held to its 0 to 127 range.
        int v = c->m_Parameter18.m_nValue >> 7;
        v = v < 0 ? 0 : (v > 127 ? 127 : v);
        const int factor = m_pChannel != nullptr ? m_pChannel->GetOverSampleFactor() : 1;
        // The glide is counted in ticks, cut to a whole number before the oversampling factor
        // multiplies it. A duration of 4800 frames at 64 frames a tick is 75 ticks, or 150 at
        // factor 2. A glide shorter than one tick becomes 1, which keeps the reciprocal finite.
        const int ticks = static_cast<int>(durations[v] * m_fReciprocalTick) * factor;
        m_nGlideLength = ticks < 1 ? 1 : ticks;
        m_fReciprocalGlideLength = 1.0f / static_cast<float>(m_nGlideLength);
    }
    m_bVoiceTriggerFlag = m_nVoiceTriggerMode == 2;
    m_bLayerSwitch11 = c->m_nParameter11 != 0;
    m_bLayerSwitchRecord = c->m_nBypass != 0;
    // Above 127 means that the word's whole part is at least 1, the same test as a shift by 7 that
    // gives something other than 0.
    m_bMono = c->m_nParameter12 > 127;
    if (m_pEffectChain) m_pEffectChain->UpdateChain();
    m_bEffectOrderChanged = false;
    if (m_pChannel == nullptr && m_pEngine != nullptr) m_nMidiMode = m_pEngine->GetMidiInputChannel();
    m_pTuneTable = SelectTuneTable(&m_pSilentKeys);
    for (int i = 0; i < m_nVoicesInUse; ++i) m_pVoices[i]->UpdateDiscreteParameters();
    // The new number lets whoever holds a context tell that it was filled before these settings
    // and needs a full fill, not just the one for a tick.
    ++m_nContextGeneration;
    RefreshModuleContext();
}

// Returns the bend in 128ths of a semitone. The sign of the bend picks the upward or the downward
// range. A full upward bend gives b = 2048; with a range of 2 that is 4096 >> 4 = 256, or two
// semitones.
int CMidiLayer::GetPitchBendSemitones(short channel) {
    const int b = static_cast<int>(GetMidiModulationSource(128, channel) * 2048.0f);
    int r = 0;
    const int global = m_pEngine == nullptr ? 0
                       : b >= 0             ? m_pEngine->GetGlobalPitchBendRangeUp()
                                            : m_pEngine->GetGlobalPitchBendRangeDown();
    // The global setting is stored one higher than the range it means, so that 0 can stand for no
    // global range: 3 means two semitones and 1 means no bend at all. At 0 the layer record's own
    // ranges apply.
    if (global != 0) {
        r = global - 1;
    } else if (m_pLayerChunk != nullptr) {
        r = (b >= 0 ? m_pLayerChunk->m_nParameter16 : m_pLayerChunk->m_nParameter17) >> 7;
    }
    return (b * r) >> 4;
}

// ---- Block MIDI ----

static_assert(CMidiLayer::kMessageCapacity >= CMidiLayer::kBlockPacketCapacity + CArpeggiator::kMaxNotes,
              "a block's packets and the arpeggiator's note-offs at its switch-off fit the layer's list");

// Turns a block's packets into the layer's message list, which RenderAudio then plays tick by
// tick. The arpeggiator is run even when there are no packets, since it can have notes of its own
// to write. The list is new on each call, so reading starts at 0 again, but the block position
// goes on unless the call says that a block begins.
void CMidiLayer::ProcessMidiMessages(MidiPacket* packets, int count, bool fromBlockStart) {
    m_nNumberOfMessages = 0;
    if (packets == nullptr || count < 0) count = 0;
    if (count > kBlockPacketCapacity) count = kBlockPacketCapacity;
    // The arpeggiator reads the host's transport of this block from the record.
    RefreshModuleContext();
    m_pArpeggiator->DoArpeggiator(packets, count, m_Messages, &m_nNumberOfMessages, kMessageCapacity);
    if (fromBlockStart) m_nBlockPosition = 0;
    m_nReadIndex = 0;
}

// Renders one tick: the messages due in it, then the voices, then the output stage and effects.
// The messages go first because they decide whether there is anything to render. The effects run
// without notes too, so that their tails ring out. The return value says whether the list held a
// note in this tick.
bool CMidiLayer::RenderAudio(float*, float* left, float* right, bool add) {
    ProcessVoiceMessages(m_Messages, m_nNumberOfMessages, m_nBlockPosition, m_nReadIndex);
    const bool active = m_nNumberOfVoices > 0;
    if (active) {
        // The voices may read the side chain.
        if (m_pChannel != nullptr) m_pChannel->CompleteSideChainNoise();
        // The voices are about to overwrite the mix, so noise still owed to it must be forgotten,
        // or a later CompletePendingMix would write it over their sound.
        if (m_pEffectChain) m_pEffectChain->DropPendingMix();
        RenderVoices();
        // With no note playing, the channel's modulators still point at this voice, so it has to
        // move on for their readers unless LeavesFirstVoiceIdle finds that nobody would notice.
        TakeVoiceMix();
    } else if (m_pFirstOnVoice != nullptr) {
        if (LeavesFirstVoiceIdle())
            ++m_nIdleTicksLeftOut;
        else
            m_pFirstOnVoice->RenderIdle();
    }
    ProcessFX(left, right, active, add);
    return active;
}

// Silences a tick whose voice mix ran away before the effects see it, because their delay lines
// and filters would hold on to it long after. The flag stays set until a tick's mix is found in
// order again.
void CMidiLayer::TakeVoiceMix() {
    const int n = m_nTickLength;
    m_bCheckingVoices = IsRunawayBlock(m_pMixLeft, m_pMixRight, n);
    if (!m_bCheckingVoices) return;
    std::memset(m_pMixLeft, 0, sizeof(float) * static_cast<size_t>(n));
    std::memset(m_pMixRight, 0, sizeof(float) * static_cast<size_t>(n));
}

// Tells whether the idle voice can be skipped this tick. A voice without idle work can be skipped
// at once; otherwise neither the channel nor the effects may depend on its modulators moving. The
// caller makes sure that m_pFirstOnVoice is not null.
bool CMidiLayer::LeavesFirstVoiceIdle() const {
    if (!m_pFirstOnVoice->HasIdleWork()) return true;
    // The channel's sources read the first voice's: the effects (while one renders) and the
    // channel's running LFOs read them every tick.
    return m_pFirstOnVoice->IdlesWithoutWork() && (m_pChannel == nullptr || m_pChannel->LeavesIdleVoicesIdle()) &&
           (!m_pEffectChain || m_pEffectChain->PassesQuietTicks(m_nTickLength));
}

// Must have returned true before PassQuietTicks is called, which uses the effect chain without
// testing for it. A message anywhere in the block's list rules it out, even one already played, so
// such a block is rendered tick by tick.
bool CMidiLayer::PassesQuietTicks() const {
    return m_pEffectChain && m_nNumberOfVoices == 0 && m_nNumberOfMessages == 0 &&
           (m_pFirstOnVoice == nullptr || m_pFirstOnVoice->IdlesWithoutWork()) &&
           m_pEffectChain->PassesQuietTicks(m_nTickLength);
}

void CMidiLayer::PassQuietTicks(int count) {
    if (count <= 0) return;
    const int L = m_nTickLength > 0 ? m_nTickLength : 1;
    // Moves the position as that many calls of ProcessVoiceMessages would: 4 ticks of 64 frames
    // add 256. The read index can stay, as the message list is empty.
    m_nBlockPosition += L * count;
    m_pEffectChain->PassQuietTicks(m_nTickLength, count);
    m_pOutputLeft = m_pEffectChain->GetOutputLeft();
    m_pOutputRight = m_pEffectChain->GetOutputRight();
}

const float* CMidiLayer::GetQuietOutput() const { return m_pEffectChain ? m_pEffectChain->GetQuietOutput() : nullptr; }

void CMidiLayer::CompletePendingMix() {
    if (m_pEffectChain) m_pEffectChain->CompletePendingMix();
}

void CMidiLayer::ProcessFX(float* left, float* right, bool notesActive, bool add) {
    const int n = m_nTickLength;
    if (m_pEffectChain && left != nullptr && right != nullptr) {
        // The chain shapes the voice mix (or fills it with the anti-denormal noise when no
        // note is active), runs the insert effects and writes the result. While it runs, the
        // layer's output is that mix, which no effect writes: a side chain that reads the layer's
        // output then hears the layer's sound, not a buffer an effect is writing.
        m_pOutputLeft = m_pMixLeft;
        m_pOutputRight = m_pMixRight;
        m_pEffectChain->ProcessFX(left, right, notesActive, add, n);
        m_pOutputLeft = m_pEffectChain->GetOutputLeft();
        m_pOutputRight = m_pEffectChain->GetOutputRight();
        return;
    }
    // Without a layer record there is no chain: the mix passes unchanged, and a layer without
    // notes gives the anti-denormal noise.
    const float* noise = m_pChannel->AdvanceDenormalNoise(2 * n);
    // Both sides take the same first n values of the noise, though 2n are drawn, as the effect
    // chain draws them in a tick. The draw happens with or without notes, so the noise's position
    // does not depend on what is played.
    if (!notesActive) {
        for (int i = 0; i < n; ++i) {
            m_pMixLeft[i] = noise[i];
            m_pMixRight[i] = noise[i];
        }
    }
    m_pOutputLeft = m_pMixLeft;
    m_pOutputRight = m_pMixRight;
    // Without somewhere to write, the tick can still be read through the output pointers set
    // above.
    if (left == nullptr || right == nullptr) return;
    if (add) {
        for (int i = 0; i < n; ++i) {
            left[i] += m_pMixLeft[i];
            right[i] += m_pMixRight[i];
        }
    } else {
        std::memcpy(left, m_pMixLeft, sizeof(float) * static_cast<size_t>(n));
        std::memcpy(right, m_pMixRight, sizeof(float) * static_cast<size_t>(n));
    }
}

// ---- Voice messages ----

void CMidiLayer::ProcessVoiceMessages(SMidiMessage* list, int count, int& position, int& readIndex) {
    const int L = m_nTickLength > 0 ? m_nTickLength : 1;
    while (readIndex < count && list[readIndex].timeStamp < position) ++readIndex;
    while (readIndex < count && list[readIndex].timeStamp < position + L) {
        // The work is done on a copy, so the list keeps its times in frames while the voices
        // receive the number of the tick: at 64 frames a tick, a message at frame 150 belongs to
        // the tick from 128 to 191 and gets 150 / 64 = 2.
        SMidiMessage m = list[readIndex++];
        m.timeStamp = m.timeStamp / L;
        uint8_t type = m.status & 0xF0;
        // In MIDI a note-on with velocity 0 is a note-off, so it is rewritten before the choice
        // below.
        if (type == 0x90 && m.data.voice.NoteVelocity == 0) {
            m.status = static_cast<uint8_t>(0x80 | (m.status & 0x0F));
            type = 0x80;
        }
        if (type == 0x80) {
            ProcessNoteOffMessage(m);
        } else if (type == 0x90) {
            // A key the scale's keyboard mapping leaves unmapped plays nothing.
            if (m_pSilentKeys != nullptr && m_pSilentKeys[m.data.voice.NoteNumber & 0x7F] != 0) continue;
            // The sign flips once for each note that really plays; unmapped keys have left the
            // loop by now and do not disturb the alternation.
            m_fAlternatingSign = -m_fAlternatingSign;
            ProcessNoteOnMessage(m);
        } else if (type == 0xB0 && EndsAllNotes(m.data.data.data1)) {
            EndAllNotes(m, EndsAllSoundAtOnce(m.data.data.data1));
        } else if (type == 0xA0 && !m_bMono) {
            // Key pressure goes to the voice playing that key on that channel. A voice already in
            // its release is not found and gets none.
            const int index = FindActiveNoteListIndex(m.data.voice.NoteNumber, m.status & 0x0F);
            if (index >= 0 && m_Nodes[index].m_pVoice != nullptr) m_Nodes[index].m_pVoice->ProcessMidiMessage(m);
        }
    }
    position += L;
}

// Appends a node behind the tail, finds a voice for it and passes the note on. The node enters the
// list before AllocateVoice is called, so a steal cannot empty the list and reset head and tail
// under it. Its voice is still null then, which keeps the searches in AllocateVoice from taking it
// for a note that has a voice.
void CMidiLayer::ProcessNoteOnMessage(SMidiMessage& m) {
    ++m_nNoteOnCounter;
    SChannelVoiceListNode* node;
    if (m_pTail == nullptr) {
        node = &m_Nodes[0];
        m_pHead = node;
        m_nNumberOfVoices = 0;
    } else {
        node = m_pTail->m_pNext;
        if (node == m_pHead) {
            // All 128 nodes hold notes: the oldest note gives its node up.
            RemoveVoiceFromList(m_pHead);
            if (m_pTail == nullptr) {
                node = &m_Nodes[0];
                m_pHead = node;
            } else {
                node = m_pTail->m_pNext;
            }
        }
    }
    m_pTail = node;
    const int channel = m.status & 0x0F;
    node->m_nNote = m.data.voice.NoteNumber;
    node->m_nVelocity = m.data.voice.NoteVelocity;
    node->m_nChannel = static_cast<int16_t>(channel);
    node->m_nLayer = static_cast<int16_t>(m_nIndex);
    ++m_nNumberOfVoices;
    CSynthVoice* voice = AllocateVoice(channel);
    node->m_pVoice = voice;
    if (voice == nullptr) {
        // A layer without voices keeps no note.
        RemoveVoiceFromList(node);
        return;
    }
    const int position = PositionOf(voice);
    // The newest key now stands for the voice. In mono play the older held keys keep their nodes
    // with the same voice, but this entry names just one of them.
    if (position >= 0) m_pVoiceNodes[position] = node;
    if (m_nVoicesInUse == 1) SetFirstOnVoice(voice);
    SetLastVoice(voice);
    voice->ProcessMidiMessage(m);
    UpdateMinMaxNotesForChannel(channel);
}

void CMidiLayer::ProcessNoteOffMessage(SMidiMessage& m) {
    const short note = m.data.voice.NoteNumber;
    const short channel = static_cast<short>(m.status & 0x0F);
    if (!m_bMono) {
        const int index = FindActiveNoteListIndex(note, channel);
        if (index < 0) return;
        SChannelVoiceListNode* node = &m_Nodes[index];
        if (node->m_pVoice != nullptr) {
            // The node stays on the list while the release sounds, which keeps RenderAudio
            // rendering the voices. RenderVoices removes it once the voice has turned off.
            node->m_pVoice->ProcessMidiMessage(m);
        } else {
            RemoveVoiceFromList(node);
        }
        return;
    }
    // In MPE each MIDI channel plays a voice of its own, which only that channel's keys share;
    // otherwise the one voice is every channel's, and the keys held on all of them share it.
    const bool perChannel = GetMidiMode() == 17;
    SChannelVoiceListNode* found = nullptr;
    int sharing = 0;
    for (SChannelVoiceListNode* n = m_pHead; n != nullptr; n = n == m_pTail ? nullptr : n->m_pNext) {
        if (perChannel && n->m_nChannel != channel) continue;
        // Counts the released key along with the others, so a result of 1 means that no other key
        // holds the voice and a real note-off can start its release.
        ++sharing;
        if (found == nullptr && n->m_nNote == note && n->m_nChannel == channel) found = n;
    }
    if (found == nullptr) return;
    if (sharing == 1) {
        if (found->m_pVoice != nullptr) found->m_pVoice->ProcessMidiMessage(m);
        return;
    }
    // A key released while others are held leaves the list; when it is the one sounding, the
    // voice goes on with a key still held.
    RemoveVoiceFromList(found);
    for (SChannelVoiceListNode* n = m_pHead; n != nullptr; n = n == m_pTail ? nullptr : n->m_pNext) {
        if ((perChannel && n->m_nChannel != channel) || n->m_pVoice == nullptr) continue;
        CSynthVoice* voice = n->m_pVoice;
        // The voice changes its note just when the released key was the sounding one. With 60, 64
        // and 67 held and 67 sounding, releasing 64 leaves the sound alone, and releasing 67 then
        // brings back 60.
        if (voice->GetCurrentNote() == note && voice->GetChannel() == channel) {
            // RemoveVoiceFromList has just worked out this channel's entry again, so it cannot
            // name the key released. The entries of other channels may be older, so read them only
            // after a fresh update.
            SChannelVoiceListNode* lowest = m_pLowestNode[channel & 15];
            if (lowest == nullptr) break;
            // The lowest key still held of those sharing the voice sounds again, on its own MIDI
            // channel (in MPE the voice's), and its node now stands for the voice: its own
            // note-off ends it, and no other key's brings a key released earlier back.
            const int position = PositionOf(voice);
            if (position >= 0) m_pVoiceNodes[position] = lowest;
            voice->Reset(false);
            SMidiMessage on = m;
            on.status = static_cast<uint8_t>(0x90 | (lowest->m_nChannel & 0x0F));
            on.data.voice.NoteNumber = static_cast<uint8_t>(lowest->m_nNote);
            on.data.voice.NoteVelocity = static_cast<uint8_t>(lowest->m_nVelocity);
            voice->ProcessMidiMessage(on);
        }
        break;
    }
}

// Ends every note, either by release or at once. For a release, the held keys that do not stand
// for a voice are dropped first, and the voices then get their note-offs directly rather than
// through ProcessNoteOffMessage, so that no held key takes over the sound. At once, all nodes go,
// the voices are silenced and the effects are cleared.
void CMidiLayer::EndAllNotes(const SMidiMessage& message, bool atOnce) {
    for (SChannelVoiceListNode* n = m_pHead; n != nullptr;) {
        // The successor is read before the removal, which may move the node to the free part of
        // the ring.
        SChannelVoiceListNode* next = n == m_pTail ? nullptr : n->m_pNext;
        if (atOnce || !StandsForVoice(n)) RemoveVoiceFromList(n);
        n = next;
    }
    for (int i = 0; i < m_nVoicesInUse; ++i) {
        CSynthVoice* voice = m_pVoices[i];
        if (atOnce) {
            voice->Silence();
            continue;
        }
        // A voice already in its release goes on with it undisturbed.
        if (voice->GetCurrentState() != eMidiNotePlaying) continue;
        SMidiMessage off = message;
        off.status = static_cast<uint8_t>(0x80 | (voice->GetChannel() & 0x0F));
        off.data.voice.NoteNumber = static_cast<uint8_t>(voice->GetCurrentNote() & 0x7F);
        off.data.voice.NoteVelocity = 0;
        voice->ProcessMidiMessage(off);
    }
    if (!atOnce) return;
    // The voices ended are free again, as those whose release ended are.
    m_nVoicesInUse = 0;
    for (auto& node : m_pVoiceNodes) node = nullptr;
    m_pFirstHoldingVoice = nullptr;
    if (m_pEffectChain) m_pEffectChain->Silence();
}

// The entry in m_pVoiceNodes may outlast its note, so the node must also still name the same
// voice.
bool CMidiLayer::StandsForVoice(const SChannelVoiceListNode* node) const {
    for (int i = 0; i < m_nVoicesInUse; ++i)
        if (m_pVoiceNodes[i] == node && node->m_pVoice == m_pVoices[i]) return true;
    return false;
}

int CMidiLayer::PositionOf(const CSynthVoice* voice) const {
    for (int i = 0; i < kMaxVoices; ++i)
        if (m_pVoices[i] == voice) return i;
    return -1;
}

void CMidiLayer::RemoveNodeOfVoice(SChannelVoiceListNode* node, const CSynthVoice* voice) {
    // The node recorded for a voice may have been freed since, or been given to another note.
    // Removing it then would lower the count twice or end a stranger's note, so it must still hold
    // a note and still belong to this voice.
    if (node == nullptr || node->m_nNote < 0 || node->m_pVoice != voice || m_nNumberOfVoices <= 0) return;
    RemoveVoiceFromList(node);
}

// Chooses the voice for a new note. Mono play has one voice for everything, or in MPE one for each
// MIDI channel with held keys; poly play takes the next free voice. When the polyphony is used up,
// a voice is stolen. The first m_nVoicesInUse entries of m_pVoices are the ones in use, in the
// order they were allocated.
CSynthVoice* CMidiLayer::AllocateVoice(int channel) {
    if (m_nPolyphony < 1) return nullptr;
    if (m_bMono && GetMidiMode() <= 16) {
        CSynthVoice* voice = m_pVoices[0];
        if (m_nVoicesInUse == 0) {
            m_nVoicesInUse = 1;
        } else if (voice->GetCurrentState() == eMidiNoteReleased) {
            // The key whose release still sounds keeps a node. It is removed as the voice starts a
            // new note, or ProcessNoteOffMessage would count it as a key still held.
            RemoveNodeOfVoice(m_pVoiceNodes[0], voice);
        }
        return voice;
    }
    if (m_bMono && GetMidiMode() == 17) {
        for (SChannelVoiceListNode* n = m_pHead; n != nullptr; n = n == m_pTail ? nullptr : n->m_pNext) {
            if (n->m_nChannel != channel || n->m_pVoice == nullptr) continue;
            CSynthVoice* voice = n->m_pVoice;
            int voiceIndex = -1;
            for (int i = 0; i < m_nVoicesInUse; ++i)
                if (m_pVoices[i] == voice) voiceIndex = i;
            assert(voiceIndex >= 0 && "voiceIndex >= 0");
            if (voiceIndex < 0) break;
            if (voice->GetCurrentState() == eMidiNoteReleased) RemoveNodeOfVoice(m_pVoiceNodes[voiceIndex], voice);
            return voice;
        }
    }
    if (m_nVoicesInUse < m_nPolyphony) return m_pVoices[m_nVoicesInUse++];
    CSynthVoice* voice = GetVoiceToSteal();
    // The stolen voice counts as the newest from here on, which keeps m_pVoices in order of
    // allocation for the next steal. Its node moves with it, hence the last entry in use below.
    MoveVoiceToEnd(voice);
    if (!m_bMono || GetMidiMode() != 17) {
        RemoveNodeOfVoice(m_pVoiceNodes[m_nVoicesInUse - 1], voice);
        return voice;
    }
    // An MPE channel's mono voice plays every key held on its channel: they lose it together, as
    // a stolen key of a poly sound does, so that none of them reaches the voice's next channel.
    for (SChannelVoiceListNode* n = m_pHead; n != nullptr;) {
        SChannelVoiceListNode* next = n == m_pTail ? nullptr : n->m_pNext;
        if (n->m_pVoice == voice) RemoveVoiceFromList(n);
        n = next;
    }
    return voice;
}

void CMidiLayer::UpdateMinMaxNotes() {
    m_pLowestVoice = m_pVoices[0];
    m_pHighestVoice = m_pVoices[0];
    for (int i = 1; i < m_nPolyphony; ++i) {
        // Strict comparisons let the earlier voice win among equal notes, so the one allocated
        // first is stolen.
        if (m_pVoices[i]->GetCurrentNote() > m_pHighestVoice->GetCurrentNote()) m_pHighestVoice = m_pVoices[i];
        if (m_pVoices[i]->GetCurrentNote() < m_pLowestVoice->GetCurrentNote()) m_pLowestVoice = m_pVoices[i];
    }
}

// Mode 1 takes the voice allocated last, 2 the highest note, 3 the lowest, and 4 the first
// allocated that is in its release. Any other mode, and mode 4 when nothing is releasing, takes
// the voice allocated first. This relies on the order MoveVoiceToEnd and RenderVoices maintain.
CSynthVoice* CMidiLayer::GetVoiceToSteal() {
    UpdateMinMaxNotes();
    const int last = m_nVoicesInUse > 0 ? m_nVoicesInUse - 1 : 0;
    switch (m_nVoiceStealingMode) {
        case 1: return m_pVoices[last];
        case 2: return m_pHighestVoice;
        case 3: return m_pLowestVoice;
        case 4:
            for (int i = 0; i <= last; ++i)
                if (m_pVoices[i]->GetCurrentState() == eMidiNoteReleased) return m_pVoices[i];
            return m_pVoices[0];
        default: return m_pVoices[0];
    }
}

// Closes the gap and puts the voice last among those in use: with A B C D, moving B gives A C D B.
// Voices and nodes shift in step, since both tables share one index.
void CMidiLayer::MoveVoiceToEnd(CSynthVoice* voice) {
    const int p = PositionOf(voice);
    const int last = m_nVoicesInUse - 1;
    if (p < 0 || last < 0 || p >= last) return;
    SChannelVoiceListNode* node = m_pVoiceNodes[p];
    for (int i = p; i < last; ++i) {
        m_pVoices[i] = m_pVoices[i + 1];
        m_pVoiceNodes[i] = m_pVoiceNodes[i + 1];
    }
    m_pVoices[last] = voice;
    m_pVoiceNodes[last] = node;
}

// Frees a node that is on the list; a node already free must not come here, as the count would
// drop again. Taking off the head or the tail just moves that end by one, which leaves the node in
// the free part of the ring.
void CMidiLayer::RemoveVoiceFromList(SChannelVoiceListNode* node) {
    assert(m_nNumberOfVoices > 0 && "m_nNumberOfVoices > 0");
    if (node == nullptr || m_nNumberOfVoices <= 0) return;
    // Kept because the node's channel is cleared below, while the channel's lowest and highest
    // keys are still to be worked out.
    const int16_t channel = node->m_nChannel;
    --m_nNumberOfVoices;
    node->m_nNote = -1;
    node->m_nVelocity = 0;
    node->m_nChannel = -1;
    node->m_pVoice = nullptr;
    if (m_nNumberOfVoices == 0) {
        m_pHead = nullptr;
        m_pTail = nullptr;
        SetLastVoice(nullptr);
    } else if (node == m_pTail) {
        m_pTail = node->m_pPrevious;
    } else if (node == m_pHead) {
        m_pHead = node->m_pNext;
    } else {
        // A node between the ends is unlinked and put in right behind the tail: with A B C in play
        // and X free next, removing B gives A C, then B X. Left in place, it would be walked as a
        // note.
        node->m_pPrevious->m_pNext = node->m_pNext;
        node->m_pNext->m_pPrevious = node->m_pPrevious;
        SChannelVoiceListNode* after = m_pTail->m_pNext;
        node->m_pPrevious = m_pTail;
        node->m_pNext = after;
        m_pTail->m_pNext = node;
        after->m_pPrevious = node;
    }
    if (channel >= 0) UpdateMinMaxNotesForChannel(channel);
}

// Searches from the oldest note and compares what the voice is sounding, not what the node
// records. A releasing voice does not match, so a repeated note-off finds nothing and is ignored.
int CMidiLayer::FindActiveNoteListIndex(short note, short channel) const {
    for (SChannelVoiceListNode* n = m_pHead; n != nullptr; n = n == m_pTail ? nullptr : n->m_pNext) {
        const CSynthVoice* voice = n->m_pVoice;
        if (voice != nullptr && voice->GetCurrentNote() == note && voice->GetChannel() == channel &&
            voice->GetCurrentState() == eMidiNotePlaying)
            return n->m_nIndex;
    }
    return -1;
}

void CMidiLayer::UpdateMinMaxNotesForChannel(int channel) {
    if (channel < 0 || channel >= kMidiChannels) return;
    // The keys that share the channel's voice: in MPE the channel's own, otherwise every channel's.
    const bool perChannel = GetMidiMode() == 17;
    SChannelVoiceListNode* lowest = nullptr;
    SChannelVoiceListNode* highest = nullptr;
    for (SChannelVoiceListNode* n = m_pHead; n != nullptr; n = n == m_pTail ? nullptr : n->m_pNext) {
        if (perChannel && n->m_nChannel != channel) continue;
        // Equal notes leave the older node in place, and an empty list gives null for both ends.
        if (highest == nullptr || n->m_nNote > highest->m_nNote) highest = n;
        if (lowest == nullptr || n->m_nNote < lowest->m_nNote) lowest = n;
    }
    m_pLowestNode[channel] = lowest;
    m_pHighestNode[channel] = highest;
}

// Renders every voice in use into the mix, then retires those that have turned off. Retiring waits
// until the last batch is finished, as a batched voice has not completed its tick before then.
void CMidiLayer::RenderVoices() {
    const int n = m_nVoicesInUse;
    bool firstOnRendered = false;
    m_pFirstHoldingVoice = nullptr;
    for (int i = 0; i < n; ++i) {
        assert(m_pVoiceNodes[i] != nullptr && "m_pVoiceNodes[i] != NULL");
        CSynthVoice* voice = m_pVoices[i];
        if (m_pFirstHoldingVoice == nullptr && voice->GetState() == eMidiNotePlaying) m_pFirstHoldingVoice = voice;
        // The first voice overwrites the mix and the others add to it, so the buffer needs no
        // clearing beforehand.
        RenderVoice(voice, i > 0);
        if (voice == m_pFirstOnVoice) firstOnRendered = true;
    }
    FinishVoiceBatch();
    for (int i = 0; i < m_nVoicesInUse;) {
        CSynthVoice* voice = m_pVoices[i];
        if (!voice->VoiceIsTurnedOff()) {
            ++i;
            continue;
        }
        // The voice that ended goes behind those still in use: with A B C, the end of B gives A C
        // B and two in use. The index stays where it is, because the next voice has moved into
        // this place.
        RemoveNodeOfVoice(m_pVoiceNodes[i], voice);
        voice->Reset(true);
        SChannelVoiceListNode* node = m_pVoiceNodes[i];
        const int last = m_nVoicesInUse - 1;
        for (int j = i; j < last; ++j) {
            m_pVoices[j] = m_pVoices[j + 1];
            m_pVoiceNodes[j] = m_pVoiceNodes[j + 1];
        }
        m_pVoices[last] = voice;
        m_pVoiceNodes[last] = node;
        --m_nVoicesInUse;
    }
    // The channel's modulators still read this voice when it is no longer among those rendered, so
    // it moves on for their sake.
    if (!firstOnRendered && m_pFirstOnVoice != nullptr) m_pFirstOnVoice->RenderIdle();
}

float* CMidiLayer::VoiceBufferSet(int slot) const {
    // Slot 0 is the layer's own buffer set, shared with voices rendered alone. The batch memory
    // starts with slot 1, so slot 3 begins two sets into it.
    return slot == 0 ? m_pVoiceBuffers : m_BatchBuffersMemory.Get() + (slot - 1) * kBufferSetSize;
}

// A batched voice renders its modules into its own buffer set; its filters only prepare their
// blocks. Once sixteen voices wait (or a voice that cannot wait comes, or the voices end), the
// filters run together and the voices finish in their order, so the mix adds them as before.
void CMidiLayer::RenderVoice(CSynthVoice* voice, bool add) {
    // A voice alone gains nothing from waiting.
    if (m_bVoiceBatching && m_nVoicesInUse > 1 && voice->CanBatchFilters()) {
        CComplexMidiSynth* graphs[2];
        const int count = voice->GetBatchGraphs(graphs);
        // A voice can bring two graphs, and both must fit into the same batch: with 15 of 16 slots
        // taken, a voice with two makes 17, so the waiting ones are finished first.
        if (m_nBatchedVoices + count > CFilterBatch::kVoices || m_nReleasingVoices == CFilterBatch::kVoices)
            FinishVoiceBatch();
        for (int g = 0; g < count; ++g) {
            const int slot = m_nBatchedVoices;
            graphs[g]->UseBufferSet(VoiceBufferSet(slot));
            m_FilterBatch.SetVoice(slot);
            // A graph that reports nothing to wait for leaves the count alone, and the next graph
            // uses the same slot and buffers.
            if (!graphs[g]->RenderModules(&m_FilterBatch)) continue;
            m_pBatchedGraphs[slot] = graphs[g];
            // The voice is noted with its first graph alone, so its modulators are published once.
            // Its second graph always adds, as the first has already put its sound into the mix.
            m_pBatchedVoices[slot] = g == 0 ? voice : nullptr;
            m_bBatchedAdd[slot] = g == 0 ? add : true;
            ++m_nBatchedVoices;
        }
        if (count == 2) m_pReleasingVoices[m_nReleasingVoices++] = voice;
        if (m_nBatchedVoices == CFilterBatch::kVoices) FinishVoiceBatch();
        return;
    }
    // The waiting voices must reach the mix before this one. The tick's first voice overwrites the
    // buffer, and finished later it would wipe out what this voice had written.
    FinishVoiceBatch();
    voice->UseBufferSet(VoiceBufferSet(0));
    voice->RenderAudio(add);
}

// Runs the prepared filters together and lets the graphs write their sound in slot order. A
// voice's second graph is ended after the loop, when its output has been mixed. With nothing
// waiting, the loops do nothing, so callers need not check first.
void CMidiLayer::FinishVoiceBatch() {
    m_FilterBatch.Run();
    for (int i = 0; i < m_nBatchedVoices; ++i) {
        m_pBatchedGraphs[i]->FinishRender(m_bBatchedAdd[i]);
        if (m_pBatchedVoices[i] != nullptr) m_pBatchedVoices[i]->PublishModulators();
    }
    for (int i = 0; i < m_nReleasingVoices; ++i) m_pReleasingVoices[i]->EndOtherGraph();
    m_nReleasingVoices = 0;
    m_nBatchedVoices = 0;
}
