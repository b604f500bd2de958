// One voice's module graph: two oscillators, two filters, four envelopes and three LFOs wired by
// routing mode, with the 25 modulation sources.
#include "engine/CComplexMidiSynth.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "dsp/common/BlockPeak.h"
#include "dsp/common/SimdForms.h"
#include "dsp/filters_effects/CDriftGenerator.h"
#include "dsp/filters_effects/CSweepingFilter2.h"
#include "dsp/oscillators/CAdditiveWaveTableSynth.h"
#include "engine/CADSREnvelopeGenerator.h"
#include "engine/CLFO.h"
#include "engine/CMIDILayer.h"
#include "engine/CMidiChannel.h"
#include "engine/CMidiSynthEngine.h"
#include "engine/GraphMixFrames.h"
#include "foundation/CModulateableParameter.h"
#include "foundation/EngineStructures.h"

namespace {

// The channel controller slots behind sources 0 to 8: pressure, pitch bend, controllers 1, 2,
// 4, 7, 10, 11 and 74.
constexpr int kControllerSlots[9] = {129, 128, 1, 2, 4, 7, 10, 11, 74};

// The output slot of each LFO: LFO 3 reports as source 23.
constexpr int kLfoSources[3] = {CComplexMidiSynth::kSourceLFO1, CComplexMidiSynth::kSourceLFO2,
                                CComplexMidiSynth::kSourceLFO3};

// Asks for the first count cache lines from p on (nothing for a null p); no value changes.
void PrefetchLines(const void* p, int count) {
    if (p == nullptr) return;
    const char* c = static_cast<const char*>(p);
    // The step is 64 bytes, so a count of 4 covers the first 256 bytes from p. A prefetch is only
    // a hint and does not fault, even where those bytes run past the end of the object.
    for (int k = 0; k < count; ++k) __builtin_prefetch(c + 64 * k);
}

// The graph's stereo output under the gain ramp into the layer's mix (added or written) from
// frame from on, and, when measured, sum with the squares of what it mixed added in sample order.
template <bool kMeasure>
float MixTick(const float* out, float* mixLeft, float* mixRight, int from, int tick, float start, float step, bool add,
              float sum) {
    // The gain is worked out from the frame index rather than accumulated, so starting at a later
    // frame gives the same ramp as starting at 0. With start 0 and step 1/32, frame 16 has gain
    // 0.5 whatever from is. The output is interleaved, left at 2i and right at 2i + 1.
    for (int i = from; i < tick; ++i) {
        const float g = start + step * static_cast<float>(i);
        const float l = g * out[2 * i];
        const float r = g * out[2 * i + 1];
        if (add) {
            mixLeft[i] += l;
            mixRight[i] += r;
        } else {
            mixLeft[i] = l;
            mixRight[i] = r;
        }
        // Decided at compile time, so the unmeasured form has no test in its loop and returns sum
        // as it was given.
        if constexpr (kMeasure) sum += l * l + r * r;
    }
    return sum;
}

}  // namespace

CComplexMidiSynth::CComplexMidiSynth(int rate, CMidiSynthEngine* engine, CMidiChannel* channel, CMidiLayer* layer,
                                     short a, short b)
    : CMIDISynth(rate, engine, channel, layer, nullptr, 0),
      m_pModuleList{},
      m_pRenderList{},
      m_nRenderCount(0),
      m_pListedFilters{},
      m_nListedFilters(0),
      m_pOutputModule(nullptr),
      m_eRoutingMode(ERoutingMode::kSplit),
      m_nFilterModeling(0),
      m_nNoiseType(0),
      m_bFilterGainBypassed{false, false},
      m_bEnvelopeDecides{0, 0},
      m_eLastRenderState(eMidiNoteEnded),
      m_ePreviousNoteState(eMidiNoteEnded),
      m_fGainRampStart(-1.0f),
      m_fFadeStep(0.0f),
      m_fLargestLevel(0.0f),
      m_nWindowCountdown(0),
      m_nWindowLength(2048),
      m_bFinished(false),
      m_bFreshStart(false),
      m_nGlideSteps(0),
      m_fAlternatingIncrement(0.0f),
      m_fRandomIncrement{0.0f, 0.0f},
      m_fPanOffset(0.5f),
      m_nArgumentA(a),
      m_nArgumentB(b),
      m_fValues{} {
    m_nKind = kKindVoiceGraph;
    // A tick length to start with. OnNoteOn and RenderModules replace it, and its reciprocal, with
    // the channel's buffer size.
    m_nTickLength = 32;
    m_fReciprocalTick = 1.0f / 32.0f;
    m_fVolume = 1.0f;
    m_fValues[kSourceConstant] = 1.0f;
    for (int i = 0; i < kNumberOfSources; ++i) {
        // The table points into the graph's own m_fValues, and the envelopes and LFOs below are
        // handed the addresses of their cells there. What one module writes is thus read by the
        // others through the table without a copy. The pointers hold only while the object stays
        // at its address.
        m_pModulatorTable[i] = &m_fValues[i];
        m_Sources[i].m_nSourceIndex = i;
        m_Sources[i].m_pOutput = &m_fValues[i];
        m_Sources[i].m_fRangeMinimum = 0.0f;
        m_Sources[i].m_fRangeMaximum = 1.0f;
    }
    // The lowest key gives (0 / 127 - 0.5) * 2 = -1, so the range of a bipolar source has to reach
    // below the 0 set for the others.
    m_Sources[kSourceAlternating].m_fRangeMinimum = -1.0f;
    m_Sources[kSourceKeyBipolar].m_fRangeMinimum = -1.0f;
    m_Sources[kSourceRandomBipolar].m_fRangeMinimum = -0.5f;
    m_Sources[kSourceRandomBipolar].m_fRangeMaximum = 0.5f;
    m_pModulators = m_pModulatorTable;
    // The record starts with what construction and SetLayer need (the layer is still being made);
    // the first note event fills the rest.
    m_Voice.m_pModulators = m_pModulatorTable;
    m_Voice.m_nLayerIndex = static_cast<int16_t>(layer != nullptr ? layer->GetLayerIndex() : 0);
    m_Voice.m_pChannelLfos = layer != nullptr ? layer->GetChannelLfoSources() : nullptr;
    m_Voice.m_pServices = channel != nullptr ? channel->GetVoiceServices() : nullptr;
    // The graph and its modules are attached to the same record, so one refresh of m_Voice per
    // tick or note event serves all of them.
    AttachVoiceContext(&m_Voice);

    for (int n = 0; n < 3; ++n) {
        m_pLFOs[n] =
            std::make_unique<CLFO>(n, rate, engine, channel, layer, this, &m_fValues[kLfoSources[n]], kLfoSources[n]);
        m_pLFOs[n]->AttachVoiceContext(&m_Voice);
    }
    for (int i = 0; i < 2; ++i) {
        m_pOscillators[i] = std::make_unique<CAdditiveWaveTableSynth>(rate, engine, channel, layer, this);
        m_pFilters[i] = std::make_unique<CSweepingFilter2>(rate, engine, channel, layer, this);
        m_pOscillators[i]->AttachVoiceContext(&m_Voice);
        m_pFilters[i]->AttachVoiceContext(&m_Voice);
        m_pFilters[i]->SetNoiseType(0);  // the first hiss model, now that the filter reaches the channel
    }
    for (int k = 0; k < 4; ++k) {
        m_pEnvelopes[k] = std::make_unique<CADSREnvelopeGenerator>(
            rate, engine, channel, layer, this, &m_fValues[kSourceEnvelope1 + k], kSourceEnvelope1 + k);
        m_pEnvelopes[k]->AttachVoiceContext(&m_Voice);
    }
    // The fixed list of all eleven modules, by which layer, rate, reset and MIDI messages are
    // passed on, in this order. It is separate from m_pRenderList, which MakeConnections fills
    // with just the modules a note renders.
    m_pModuleList[0] = m_pOscillators[0].get();
    m_pModuleList[1] = m_pFilters[0].get();
    m_pModuleList[2] = m_pOscillators[1].get();
    m_pModuleList[3] = m_pFilters[1].get();
    for (int k = 0; k < 4; ++k) m_pModuleList[4 + k] = m_pEnvelopes[k].get();
    for (int n = 0; n < 3; ++n) m_pModuleList[8 + n] = m_pLFOs[n].get();
    // The start of the four voice buffers is kept because RebaseBufferSet needs the old base to
    // move the modules' pointers to another set.
    m_pBufferSet = layer != nullptr ? layer->GetVoiceBuffer(0) : nullptr;
    if (layer != nullptr) {
        m_pOscillators[0]->SetOutputBuffer(layer->GetVoiceBuffer(0), false);
        m_pFilters[0]->SetOutputBuffer(layer->GetVoiceBuffer(1), false);
        m_pOscillators[1]->SetOutputBuffer(layer->GetVoiceBuffer(2), false);
        m_pFilters[1]->SetOutputBuffer(layer->GetVoiceBuffer(3), false);
    }
}

CComplexMidiSynth::~CComplexMidiSynth() = default;

// The index must be 0 or 1 and is not checked. The graph keeps ownership of the module returned,
// here and in GetFilter.
CMIDISynth* CComplexMidiSynth::GetOscillator(int i) const { return m_pOscillators[i].get(); }

CMIDISynth* CComplexMidiSynth::GetFilter(int i) const { return m_pFilters[i].get(); }

void CComplexMidiSynth::UpdateTuneTable() {
    const int32_t* table = m_pLayer != nullptr ? m_pLayer->GetTuneTable() : nullptr;
    m_pOscillators[0]->SetTuneTable(table);
    m_pOscillators[1]->SetTuneTable(table);
}

// Fills the whole record and notes the layer's generation it was filled from, which lets
// RefreshVoiceContextForTick tell whether a full fill is due again.
void CComplexMidiSynth::RefreshVoiceContext() {
    if (m_pLayer == nullptr) return;
    // A reset graph keeps channel -1 until its next note; no module reads the bend meanwhile.
    const short channel = static_cast<short>(m_nChannel < 0 ? 0 : (m_nChannel & 0x0F));
    m_pLayer->FillVoiceContext(m_Voice, channel);
    m_Voice.m_fPanOffset = m_fPanOffset;
    m_nFilledGeneration = m_pLayer->GetVoiceContextGeneration();
}

// While the layer's generation is unchanged, only the part that varies from tick to tick is
// filled. A new generation takes the full path, which also stores the new number, so the next tick
// is cheap again.
void CComplexMidiSynth::RefreshVoiceContextForTick() {
    if (m_pLayer == nullptr) return;
    if (m_nFilledGeneration != m_pLayer->GetVoiceContextGeneration()) {
        RefreshVoiceContext();
        return;
    }
    m_pLayer->FillVoiceContextTick(m_Voice, static_cast<short>(m_nChannel < 0 ? 0 : (m_nChannel & 0x0F)));
    m_Voice.m_fPanOffset = m_fPanOffset;
}

void CComplexMidiSynth::SetLayer(CMidiLayer* layer) {
    if (layer != nullptr) {
        m_Voice.m_nLayerIndex = static_cast<int16_t>(layer->GetLayerIndex());
        m_Voice.m_pChannelLfos = layer->GetChannelLfoSources();
    }
    CMIDISynth::SetLayer(layer);
    // Set again after the base class has taken the layer, so that the graph ends up reading its
    // own table of sources.
    m_pModulators = m_pModulatorTable;
    // The modules are told of the layer even when it is null. Their parameter blocks are set only
    // after that, and only from a layer that has a chunk; otherwise they keep the blocks they had.
    for (CMIDISynth* module : m_pModuleList) module->SetLayer(layer);
    if (layer == nullptr) return;
    SComplexMidiSynthLayerChunk* chunk = layer->GetLayerChunk();
    if (chunk == nullptr) return;
    m_pOscillators[0]->SetSynthParameters(&chunk->m_Oscillators[0].m_Header);
    m_pOscillators[1]->SetSynthParameters(&chunk->m_Oscillators[1].m_Header);
    m_pFilters[0]->SetSynthParameters(&chunk->m_Filters[0].m_Header);
    m_pFilters[1]->SetSynthParameters(&chunk->m_Filters[1].m_Header);
    for (int k = 0; k < 4; ++k) m_pEnvelopes[k]->SetSynthParameters(&chunk->m_Envelopes[k].m_Header);
    for (int n = 0; n < 3; ++n) m_pLFOs[n]->SetSynthParameters(&chunk->m_LFOs[n].m_Header);
}

void CComplexMidiSynth::SetPlaybackRate(long rate) {
    CMIDISynth::SetPlaybackRate(rate);
    // The length, in frames, of the window over which a released note must stay quiet before it
    // ends. Doubling it above 48000 keeps the time similar: 2048 frames at 48000 and 4096 at 96000
    // both last about 43 ms.
    m_nWindowLength = rate <= 48000 ? 2048 : 4096;
    for (CMIDISynth* module : m_pModuleList) module->SetPlaybackRate(rate);
}

// SeedDrifts uses one place per oscillator voice and one per envelope. If either count changes,
// this stops the build before kDrifts disagrees with the places really used.
static_assert(CComplexMidiSynth::kDrifts == 2 * CAdditiveWaveTableSynth::kMaxVoices + 4);

// The places run on from first: the voices of oscillator 1, those of oscillator 2, then the four
// envelopes. Graphs that share a channel seed need values of first at least kDrifts apart, or two
// drifts would start from the same seed.
void CComplexMidiSynth::SeedDrifts(uint32_t channelSeed, uint32_t first) {
    constexpr uint32_t kVoices = CAdditiveWaveTableSynth::kMaxVoices;
    for (uint32_t i = 0; i < 2; ++i) m_pOscillators[i]->SeedDrifts(channelSeed, first + i * kVoices);
    for (uint32_t k = 0; k < 4; ++k)
        m_pEnvelopes[k]->SeedDrift(
            CDriftGenerator::SeedAt(CDriftGenerator::kDefaultSeed, first + 2 * kVoices + k, channelSeed));
}

void CComplexMidiSynth::PrepareForPlayback() {
    CMIDISynth::PrepareForPlayback();
    for (CMIDISynth* module : m_pModuleList) module->PrepareForPlayback();
    // These cells are written by an envelope, an LFO or a note-on, so they would otherwise carry
    // the last playback's values into the first tick. The controller cells are not listed because
    // UpdateControllerSources reads them anew in each tick that renders.
    for (int i : std::initializer_list<int>{kSourceLFO1, kSourceLFO2, kSourceLFO3, kSourceEnvelope1,
                                            kSourceEnvelope1 + 1, kSourceEnvelope1 + 2, kSourceEnvelope1 + 3,
                                            kSourceAlternating, kSourceRandomBipolar, kSourceRandom})
        m_fValues[i] = 0.0f;
    m_fVolume = 0.0f;
}

// The render list is left as it is: RenderModules returns early in the ended state, and the next
// note-on rebuilds the list in MakeConnections. With clear, the graph also forgets its note,
// channel, velocity and per-note sources.
void CComplexMidiSynth::Reset(bool clear) {
    SetState(eMidiNoteEnded);
    m_fFadeStep = 0.0f;
    if (clear) {
        m_nChannel = -1;
        m_nVelocity = 0;
        m_fVolume = 0.0f;
        m_fValues[kSourceAlternating] = 0.0f;
        m_fValues[kSourceRandomBipolar] = 0.0f;
        m_fValues[kSourceRandom] = 0.0f;
        m_nCurrentNote = -1;
        // The next rendered tick then fades in from silence. A negative value, as after
        // construction, would mean full gain from the first frame.
        m_fGainRampStart = 0.0f;
    }
    for (CMIDISynth* module : m_pModuleList) module->Reset(clear);
    RemoveConnections();
    // OnNoteOn takes this as the state before the note, so the next note is a fresh start. Without
    // clear it stays, and a graph that was sounding when reset is still treated as one that was.
    if (clear) m_eLastRenderState = eMidiNoteEnded;
}

void CComplexMidiSynth::RemoveConnections() {
    for (auto& filter : m_pFilters) {
        for (short slot = 1; slot <= 5; ++slot) filter->DisconnectInput(slot);
    }
}

void CComplexMidiSynth::UpdateDiscreteParameters() {
    UpdateTuneTable();
    m_pOscillators[0]->UpdateDiscreteParameters();
    m_pOscillators[1]->UpdateDiscreteParameters();
    m_pFilters[0]->UpdateDiscreteParameters();
    m_pFilters[1]->UpdateDiscreteParameters();
}

// Only a handover is passed on to modules from here. Note-on and note-off reach them as messages
// through DeliverToModules, and the ended state concerns the graph alone. The record is refreshed
// first so that the envelopes and LFOs change state against current values.
void CComplexMidiSynth::SetState(EMidiNoteState state) {
    m_eCurrentState = state;
    if (state != eMidiNoteHandedOver) return;
    RefreshVoiceContext();
    for (auto& envelope : m_pEnvelopes) envelope->SetState(eMidiNoteHandedOver);
    for (auto& lfo : m_pLFOs) lfo->SetState(eMidiNoteHandedOver);
}

// The cast is unchecked, so the argument must be another voice graph or null, and null changes
// nothing. Taking over the gliding note, the volume and the per-note sources lets a glide begun by
// the next note-on start from where the other graph had got to.
void CComplexMidiSynth::CopyStateFromOtherSynth(CMIDISynth* otherModule) {
    CComplexMidiSynth* other = static_cast<CComplexMidiSynth*>(otherModule);
    if (other == nullptr) return;
    m_fGlidingNote = other->m_fGlidingNote;
    m_fVolume = other->m_fVolume;
    m_fValues[kSourceAlternating] = other->m_fValues[kSourceAlternating];
    m_fValues[kSourceRandomBipolar] = other->m_fValues[kSourceRandomBipolar];
    m_fValues[kSourceRandom] = other->m_fValues[kSourceRandom];
    for (int i = 0; i < 2; ++i) {
        m_pOscillators[i]->CopyStateFromOtherSynth(other->m_pOscillators[i].get());
        m_pOscillators[i]->SetPreviousState(eMidiNotePlaying);
        m_pFilters[i]->CopyStateFromOtherSynth(other->m_pFilters[i].get());
        m_pFilters[i]->SetPreviousState(eMidiNotePlaying);
    }
}

// Builds a new message from the graph's own note, channel and time, and hands it to each module,
// whether or not the current routing renders it. The channel goes into the low four bits of the
// status: a note-on on channel 3 becomes 0x93.
void CComplexMidiSynth::DeliverToModules(uint8_t status, uint8_t velocity) {
    SMidiMessage message;
    std::memset(&message, 0, sizeof(message));
    message.status = static_cast<uint8_t>(status | (m_nChannel & 0x0F));
    message.data.voice.NoteNumber = static_cast<uint8_t>(m_nCurrentNote & 0x7F);
    message.data.voice.NoteVelocity = velocity;
    message.timeStamp = m_nMessageTime;
    message.layerIndex = m_nLayerIndex;
    message.arpeggiatorStep = -1;
    message.slide = m_bSlide;
    for (CMIDISynth* module : m_pModuleList) module->ProcessMidiMessage(message);
}

void CComplexMidiSynth::ConfigureFilters() {
    // Values from a damaged preset fall back to the first model and the basic quality.
    const int models = m_pEngine != nullptr ? m_pEngine->GetNumberOfHissNoiseModels() : 0;
    // Without an engine the number of models is 0, so any type fails the test and becomes 0.
    if (m_nNoiseType < 0 || m_nNoiseType >= models) m_nNoiseType = 0;
    if (m_nFilterModeling < 0 || m_nFilterModeling > 2) m_nFilterModeling = 0;
    for (auto& filter : m_pFilters) {
        filter->SetFilterModeling(static_cast<eAnalogModelingQualities>(m_nFilterModeling));
        filter->SetNoiseType(m_nNoiseType);
    }
}

void CComplexMidiSynth::OnNoteOn(short note, short velocity) {
    RefreshVoiceContext();
    const int tickNow = m_nTickLength > 0 ? m_nTickLength : 1;
    // The remainder keeps the message's place within the tick: at counter 3200 with a tick of 32,
    // a message time of 70 gives 3200 + 6 = 3206. OnNoteOff computes its time in the same way,
    // which the equality test for mono notes below relies on.
    m_nNoteOnTime = m_pChannel->GetRunningCounter() + (m_nMessageTime % tickNow);
    m_nCurrentNote = note;
    m_nVelocity = velocity;
    m_bFinished = false;

    const ERoutingMode routing = m_pLayer->GetRoutingMode();
    const bool f1 = !m_pFilters[0]->IsBypassed();
    const bool f2 = !m_pFilters[1]->IsBypassed();
    // Chooses the envelopes that FinishRender waits for before it ends a released note. Side by
    // side, each active filter brings in its own envelope, and with both bypassed neither decides,
    // so the level alone does. In series exactly one decides: envelope 2 if filter 2 is active,
    // else envelope 1.
    if (routing != ERoutingMode::kSerial) {
        m_bEnvelopeDecides[0] = f1 ? 1 : 0;
        m_bEnvelopeDecides[1] = f2 ? 1 : 0;
    } else {
        m_bEnvelopeDecides[0] = f2 ? 0 : 1;
        m_bEnvelopeDecides[1] = f2 ? 1 : 0;
    }

    const bool mono = m_pLayer->GetMonoSwitch();
    // Time 0 is the start of playback, not a note-off in the same tick.
    if (mono && m_nNoteOnTime > 0 && m_nNoteOnTime == m_nNoteOffTime) {
        // A mono note that begins on the very frame the last one was released counts as connected
        // to it. Marking the graph as playing makes the code below see no gap, so the new note
        // glides instead of jumping.
        m_eCurrentState = eMidiNotePlaying;
        m_eLastRenderState = eMidiNotePlaying;
    }
    // The last rendered state has to be saved before the new note renders, because RenderModules
    // overwrites it. The copy in the shared record must be in place before DeliverToModules, so
    // that the modules can read what the graph was doing before this note.
    m_ePreviousNoteState = m_eLastRenderState;
    m_Voice.m_eGraphStateBeforeNote = m_ePreviousNoteState;

    m_nTickLength = m_pChannel->GetBufferSize() > 0 ? m_pChannel->GetBufferSize() : 1;
    m_fReciprocalTick = 1.0f / static_cast<float>(m_nTickLength);
    // The window is counted in ticks: 2048 frames at a tick of 32 make 64. The count and the
    // largest level start over, so the former note's level has no part in ending this one.
    m_nWindowCountdown = m_nWindowLength / m_nTickLength;
    m_fLargestLevel = 0.0f;
    SetState(eMidiNotePlaying);

    const EVoiceTriggerMode trigger = m_pLayer->GetVoiceTriggerMode();
    m_bFreshStart = m_ePreviousNoteState == eMidiNoteEnded;
    m_fFadeStep = 0.0f;
    // A graph that was silent, or a trigger mode other than restart and legato, fades in from 0
    // over one tick and drops the former note's source values. A restart or legato on a sounding
    // graph keeps both, so its gain does not dip between the notes.
    if (m_bFreshStart || (trigger != EVoiceTriggerMode::kRestart && trigger != EVoiceTriggerMode::kLegato)) {
        m_fGainRampStart = 0.0f;
        for (int i = kSourceVolume; i < kNumberOfSources; ++i) m_fValues[i] = 0.0f;
    }
    m_fValues[kSourceMidiChannel] = static_cast<float>(m_nChannel) / 16.0f;

    m_eRoutingMode = routing;
    m_nFilterModeling = m_pLayer->GetFilterModeling();
    m_nNoiseType = m_pLayer->GetNoiseType();
    ConfigureFilters();

    // Both numbers are drawn for each note, also for one that glides, so a note always advances
    // the layer's sequence by two. The mask leaves 0 to 32767: a draw of 24576 gives 0.5 on the
    // bipolar scale (-1 to just under 1) and 0.75 on the other (0 to just under 1).
    const uint32_t r1 = m_pLayer->AdvanceNoteRandom() & 32767u;
    const uint32_t r2 = m_pLayer->AdvanceNoteRandom() & 32767u;
    const float random1 = static_cast<float>(r1) / 16384.0f - 1.0f;
    const float random2 = static_cast<float>(r2) / 32768.0f;
    const float alternating = m_pLayer->GetAlternatingSign();
    // A poly note jumps to its values, and so does a mono note that neither slides nor follows a
    // tick rendered as playing. Any other mono note glides to them.
    if (!mono || (!m_bSlide && m_eLastRenderState != eMidiNotePlaying)) {
        m_nGlideSteps = 0;
        m_fGlidingNote = static_cast<float>(note);
        m_fVolume = static_cast<float>(velocity);
        m_fValues[kSourceAlternating] = alternating;
        m_fValues[kSourceRandomBipolar] = random1;
        m_fValues[kSourceRandom] = random2;
    } else {
        float time = 0.0f;
        const CModulateableParameter* glide = m_pLayer->GetPortamentoLengthParameter();
        const float* durations = CMidiSynthEngine::EnvelopeDurationTable.Get();
        if (glide != nullptr && durations != nullptr) time = glide->GetValue(m_pModulators, durations);
        // Converts the glide time to ticks at the oversampled rate, rounded to nearest: a time of
        // 4410 with a factor of 2 and a tick of 32 gives 275.6, so 276 steps.
        int steps =
            static_cast<int>(time * static_cast<float>(m_pChannel->GetOverSampleFactor()) * m_fReciprocalTick + 0.5f);
        // A missing parameter or table leaves the time at 0. One step is then used, which keeps
        // the division below finite and brings the glide to its end in the next rendered tick.
        if (steps < 1) steps = 1;
        m_nGlideSteps = steps;
        m_fValues[kSourceVolume] = static_cast<float>(velocity) / 127.0f;
        const float h = 1.0f / static_cast<float>(steps);
        // Measured from the present gliding value rather than the last note's key, so a glide
        // interrupted halfway goes on from the pitch it had reached. From 62 to 67 in 10 steps
        // adds 0.5 per tick.
        m_fNoteIncrement = (static_cast<float>(note) - m_fGlidingNote) * h;
        m_fVolumeIncrement = (static_cast<float>(velocity) - m_fVolume) * h;
        m_fAlternatingIncrement = (alternating - m_fValues[kSourceAlternating]) * h;
        m_fRandomIncrement[0] = (random1 - m_fValues[kSourceRandomBipolar]) * h;
        m_fRandomIncrement[1] = (random2 - m_fValues[kSourceRandom]) * h;
    }

    UpdateTuneTable();
    DeliverToModules(0x90, static_cast<uint8_t>(velocity & 0x7F));
    m_fValues[kSourceKey] = m_fGlidingNote / 127.0f;
    m_fValues[kSourceKeyBipolar] = (m_fGlidingNote / 127.0f - 0.5f) * 2.0f;
    MakeConnections();
}

// The release velocity is kept as a value from 0 to 1 in m_fReleaseValue, while the message to the
// modules carries velocity 0. The graph goes on rendering in the released state until FinishRender
// finds it quiet.
void CComplexMidiSynth::OnNoteOff(short velocity) {
    RefreshVoiceContext();
    m_fReleaseValue = static_cast<float>(velocity) / 127.0f;
    const int tick = m_nTickLength > 0 ? m_nTickLength : 1;
    m_nNoteOffTime = m_pChannel->GetRunningCounter() + (m_nMessageTime % tick);
    SetState(eMidiNoteReleased);
    DeliverToModules(0x80, 0);
}

// The order of these calls is the order of rendering, and a module beyond the list's capacity is
// left out. Low-resolution modules are also noted as bits: LFOs 1 and 3 in the list give
// m_nIdleLfos = 5.
void CComplexMidiSynth::Append(CMIDISynth* module) {
    if (m_nRenderCount >= kMaxRenderList) return;
    m_pRenderList[m_nRenderCount++] = module;
    if (!module->IsLowResSynth()) return;
    // What RenderIdle renders, for IdlesWithoutWork to ask without walking the list.
    bool known = false;
    for (int n = 0; n < 3; ++n) {
        if (module != m_pLFOs[n].get()) continue;
        m_nIdleLfos |= 1u << n;
        known = true;
    }
    for (int k = 0; k < 4; ++k) {
        if (module != m_pEnvelopes[k].get()) continue;
        m_nIdleEnvelopes |= 1u << k;
        known = true;
    }
    // A low-resolution module that is neither an LFO nor an envelope has no bit, so
    // IdlesWithoutWork must answer no for the whole graph.
    if (!known) m_bOtherIdleModules = true;
}

void CComplexMidiSynth::MakeConnections() {
    CMIDISynth* O1 = m_pOscillators[0].get();
    CMIDISynth* O2 = m_pOscillators[1].get();
    CSweepingFilter2* F1 = m_pFilters[0].get();
    CSweepingFilter2* F2 = m_pFilters[1].get();
    CMidiLayer* layer = m_pLayer;
    // Each module goes back to a buffer of its own first, because the connections in parallel made
    // below depend on the routing and must not outlast a change of it.
    O1->SetOutputBuffer(layer->GetVoiceBuffer(0), false);
    F1->SetOutputBuffer(layer->GetVoiceBuffer(1), false);
    O2->SetOutputBuffer(layer->GetVoiceBuffer(2), false);
    F2->SetOutputBuffer(layer->GetVoiceBuffer(3), false);
    m_pBufferSet = layer->GetVoiceBuffer(0);
    m_nRenderCount = 0;
    m_nIdleLfos = 0;
    m_nIdleEnvelopes = 0;
    m_bOtherIdleModules = false;
    m_pOutputModule = nullptr;

    // Envelopes and LFOs that some modulation uses are listed ahead of the audio modules, so their
    // cells already hold this tick's values when the oscillators and filters read them. An unused
    // envelope is bypassed as well as left out.
    for (int k = 0; k < 4; ++k) {
        CADSREnvelopeGenerator* envelope = m_pEnvelopes[k].get();
        CMIDISynth* module = envelope;
        if (layer->GetSourceUsage(kSourceEnvelope1 + k) > 0) {
            Append(module);
            module->SetBypass(false);
        } else {
            module->SetBypass(true);
        }
    }
    for (int n = 0; n < 3; ++n) {
        if (layer->GetSourceUsage(kLfoSources[n]) > 0) Append(m_pLFOs[n].get());
    }
    m_bFilterGainBypassed[0] = false;
    m_bFilterGainBypassed[1] = false;

    const ERoutingMode mode = m_eRoutingMode;
    // In both of these modes the oscillators form one signal. Oscillator 2 joins the output of
    // oscillator 1 and renders after it, so each filter needs a single input. With both bypassed,
    // oscillator 1 is still listed as the source for the filter.
    if (mode == ERoutingMode::kParallel || mode == ERoutingMode::kSerial) {
        CMIDISynth* oscillatorOut;
        if (O1->IsBypassed()) {
            oscillatorOut = O2->IsBypassed() ? O1 : O2;
            Append(oscillatorOut);
        } else {
            oscillatorOut = O1;
            Append(O1);
            if (!O2->IsBypassed()) {
                O2->ConnectOutputInParallel(O1);
                Append(O2);
            }
        }
        m_pOutputModule = oscillatorOut;
        if (!F1->IsBypassed()) {
            F1->ConnectInput(oscillatorOut, 1);
            Append(F1);
            if (mode == ERoutingMode::kSerial) {
                m_pOutputModule = F1;
                if (!F2->IsBypassed()) {
                    // With two filters in series, only the last one applies its gain. This matches
                    // OnNoteOn, which lets envelope 2 alone decide the end of the note in that
                    // case.
                    m_bFilterGainBypassed[0] = true;
                    F2->ConnectInput(F1, 1);
                    Append(F2);
                    m_pOutputModule = F2;
                }
            } else {
                // Filter 2 takes the same input as filter 1 and joins its output, so filter 1 is
                // the output module whether or not filter 2 is active.
                if (!F2->IsBypassed()) {
                    F2->ConnectInput(oscillatorOut, 1);
                    Append(F2);
                    F2->ConnectOutputInParallel(F1);
                }
                m_pOutputModule = F1;
            }
        } else {
            // With filter 1 bypassed, serial and parallel come to the same single filter. If both
            // are bypassed, filter 1 is listed all the same, so the path still ends in a filter.
            CMIDISynth* filter = F2->IsBypassed() ? F1 : F2;
            filter->ConnectInput(oscillatorOut, 1);
            Append(filter);
            m_pOutputModule = filter;
        }
    } else if (mode == ERoutingMode::kSplit) {
        // A path is off only when both its oscillator and its filter are bypassed; one active
        // module keeps the pair in the list. When both paths are off, path 1 is connected anyway,
        // so there is still an output module.
        const bool path1Off = O1->IsBypassed() && F1->IsBypassed();
        const bool path2Off = O2->IsBypassed() && F2->IsBypassed();
        if (path1Off) {
            if (path2Off) {
                F1->ConnectInput(O1, 1);
                Append(O1);
                Append(F1);
                m_pOutputModule = F1;
            } else {
                F2->ConnectInput(O2, 1);
                Append(O2);
                Append(F2);
                m_pOutputModule = F2;
            }
        } else {
            F1->ConnectInput(O1, 1);
            if (path2Off) {
                Append(O1);
                Append(F1);
            } else {
                F2->ConnectInput(O2, 1);
                // Path 2 joins the output of filter 1, which is why path 1 is listed first and
                // filter 1 is the output module for both.
                F2->ConnectOutputInParallel(F1);
                Append(O1);
                Append(F1);
                Append(O2);
                Append(F2);
            }
            m_pOutputModule = F1;
        }
    }
    // Any other routing value connects no audio path: the graph renders silence.
    F1->SetGainBypassed(m_bFilterGainBypassed[0]);
    F2->SetGainBypassed(m_bFilterGainBypassed[1]);
    if (m_pOutputModule != nullptr) m_pOutputModule->ConnectOutputToChannel(false);
    m_nListedFilters = 0;
    for (int i = 0; i < m_nRenderCount; ++i) {
        // Done once the routing, bypass and gain settings above are final for this note. The kind
        // test is also what makes the static cast to a filter valid.
        m_pRenderList[i]->UpdateFunctionPointers();
        if (m_pRenderList[i]->GetKind() == kKindFilter && m_nListedFilters < 2)
            m_pListedFilters[m_nListedFilters++] = static_cast<const CSweepingFilter2*>(m_pRenderList[i]);
    }
}

void CComplexMidiSynth::UpdateControllerSources() {
    m_pLayer->GetMidiModulationSources(kControllerSlots, 9, m_nChannel, m_fValues);
    // Every source but the pitch bend is limited to 1 (std::min(v, 1) is 1 < v ? 1 : v, so a
    // value above 1 becomes 1 and any other stays as it is), in a pass without branches.
    static_assert(kSourcePitchBend == 1);
    // The bend at index 1 can exceed neither test because neither touches it: index 0 is limited
    // here and the loop starts at 2. The assertion fails if the bend's index ever moves.
    m_fValues[0] = std::min(m_fValues[0], 1.0f);
    for (int i = 2; i < 9; ++i) m_fValues[i] = std::min(m_fValues[i], 1.0f);
}

bool CComplexMidiSynth::DecidingEnvelopesCompleted() {
    if (m_bEnvelopeDecides[0] && !m_pEnvelopes[0]->HasCompletedProcessing()) return false;
    if (m_bEnvelopeDecides[1] && !m_pEnvelopes[1]->HasCompletedProcessing()) return false;
    return true;
}

// Renders a tick without a batch. A caller that passes a batch makes the two calls itself:
// FinishRender may follow only when RenderModules returned true, and only once the filters' output
// is in its buffer, since that buffer is what it mixes.
void CComplexMidiSynth::RenderAudio(bool add) {
    if (RenderModules(nullptr)) FinishRender(add);
}

// One listed filter that does not render a model rules out batching for the whole graph, and so
// does a list without filters.
bool CComplexMidiSynth::CanBatchFilters() const {
    for (int i = 0; i < m_nListedFilters; ++i) {
        if (!m_pListedFilters[i]->RendersModel()) return false;
    }
    return m_nListedFilters > 0;
}

// Moves the graph to another set of four adjoining buffers. All modules are visited, since one
// module's input can be another's output. The old base is needed to recognise the pointers, so it
// is replaced only after the loop.
void CComplexMidiSynth::RebaseBufferSet(float* set) {
    constexpr int span = 4 * CMidiLayer::kVoiceBufferSize;
    for (CMIDISynth* module : m_pModuleList) module->RebaseBuffers(m_pBufferSet, set, span);
    m_pBufferSet = set;
}

bool CComplexMidiSynth::RenderModules(CFilterBatch* batch) {
    const int tick = m_pChannel->GetBufferSize() > 0 ? m_pChannel->GetBufferSize() : 1;
    m_nTickLength = tick;
    m_fReciprocalTick = 1.0f / static_cast<float>(tick);
    if (m_eCurrentState == eMidiNoteEnded) {
        // An ended graph renders nothing, and the false result tells the caller not to finish the
        // tick.
        SetState(eMidiNoteEnded);
        return false;
    }
    RefreshVoiceContextForTick();
    // Each tick adds one increment until the steps run out, by which time the values have reached
    // those of the new note. The key cells follow the gliding note, so modulation by key glides
    // with the pitch; with no glide they keep what the note-on set.
    if (m_nGlideSteps > 0) {
        --m_nGlideSteps;
        m_fGlidingNote += m_fNoteIncrement;
        m_fVolume += m_fVolumeIncrement;
        m_fValues[kSourceAlternating] += m_fAlternatingIncrement;
        m_fValues[kSourceRandomBipolar] += m_fRandomIncrement[0];
        m_fValues[kSourceRandom] += m_fRandomIncrement[1];
        m_fValues[kSourceKey] = m_fGlidingNote / 127.0f;
        m_fValues[kSourceKeyBipolar] = (m_fGlidingNote / 127.0f - 0.5f) * 2.0f;
    }
    if (m_nAftertouchSteps > 0) {
        --m_nAftertouchSteps;
        m_fAftertouchValue += m_fAftertouchIncrement;
    }
    m_fValues[kSourceAftertouch] = m_fAftertouchValue;
    UpdateControllerSources();
    m_eLastRenderState = m_eCurrentState;
    if (m_pOutputModule != nullptr) m_pOutputModule->ConnectOutputToChannel(false);
    m_fPanOffset = 0.5f;
    m_Voice.m_fPanOffset = m_fPanOffset;

    PrefetchModules();
    // The batch is attached only while the list renders and taken off again below, so the filters
    // keep no pointer to it after this call.
    m_pFilters[0]->SetBatch(batch);
    m_pFilters[1]->SetBatch(batch);
    if (m_bFreshStart)
        RenderList<true>();
    else
        RenderList<false>();
    m_pFilters[0]->SetBatch(nullptr);
    m_pFilters[1]->SetBatch(nullptr);
    m_bFreshStart = false;
    // The loop leaves the last module's volume in this cell, so the graph's own is put back once
    // the list is done.
    m_fValues[kSourceVolume] = GetVolume() / 127.0f;
    return true;
}

// The volume source is set to each module's own volume just before it renders. In a note's first
// tick from silence, low-resolution modules advance twice, so the modules after them read the
// second value. As a template argument, the choice costs later ticks no test.
template <bool kFreshStart>
void CComplexMidiSynth::RenderList() {
    // No module's render changes the list (only a note-on does), so its length is read once.
    CMIDISynth* const* const list = m_pRenderList;
    const int count = m_nRenderCount;
    for (int i = 0; i < count; ++i) {
        CMIDISynth* module = list[i];
        m_fValues[kSourceVolume] = module->GetVolume() / 127.0f;
        module->ReSampleSynth();
        if (kFreshStart && module->IsLowResSynth()) module->ReSampleSynth();
    }
}

// Runs over the whole list before the first module renders, which gives the memory time to arrive
// while the earlier modules work. It asks for the first four cache lines of each module and of its
// parameter block.
void CComplexMidiSynth::PrefetchModules() const {
    for (int i = 0; i < m_nRenderCount; ++i) {
        const CMIDISynth* module = m_pRenderList[i];
        PrefetchLines(module, 4);
        PrefetchLines(module->GetParameterBlock(), 4);
    }
}

void CComplexMidiSynth::FinishRender(bool add) {
    const int tick = m_nTickLength;

    float* mixLeft = m_pLayer->GetVoiceMixLeft();
    float* mixRight = m_pLayer->GetVoiceMixRight();
    const float* out = m_pOutputModule != nullptr ? m_pOutputModule->GetOutputBuffer(false) : nullptr;
    if (out != nullptr && m_pLayer->ChecksVoices() && IsRunawayBlock(out, 2 * tick)) {
        // The graph's state went wrong (a value that is not finite, or one that ran away): the
        // graph ends its note at once, as all sound off ends it, its tick mixes nothing, and the
        // voice is free for its next note.
        if (!add) {
            std::memset(mixLeft, 0, sizeof(float) * static_cast<size_t>(tick));
            std::memset(mixRight, 0, sizeof(float) * static_cast<size_t>(tick));
        }
        Reset(true);
        return;
    }
    // The gain moves linearly from start to end across the tick. From 0 to 1 with a tick of 32 the
    // step is 1/32: the last frame has 31/32 and the next tick begins at 1, so there is no jump
    // between ticks. A fade step of 0.25 lowers the end of each tick by 0.25, down to 0.
    const float start = m_fGainRampStart < 0.0f ? 1.0f : m_fGainRampStart;
    const float end = m_fFadeStep > 0.0f ? std::max(0.0f, start - m_fFadeStep) : 1.0f;
    const float step = (end - start) * m_fReciprocalTick;
    // Only whether a window's largest level reaches the threshold decides the end of a note, so
    // once a tick of the window has reached it the rest of the window mixes without measuring.
    const bool measure = m_fLargestLevel < kNoteOffThreshold;
    float sum = 0.0f;
    if (out != nullptr) {
        sum = simdforms::Runs(eKernelFamily::kGraphMix, eSimdForm::kAvx2)
                  ? MixOutputWide(out, mixLeft, mixRight, tick, start, step, add, measure)
                  : MixFrames<F4>(out, mixLeft, mixRight, tick, start, step, add, measure);
    } else if (!add) {
        // Without add, the caller expects the mix to be overwritten, so a graph without output has
        // to write silence. With add, leaving the mix alone does the same.
        std::memset(mixLeft, 0, sizeof(float) * static_cast<size_t>(tick));
        std::memset(mixRight, 0, sizeof(float) * static_cast<size_t>(tick));
    }
    m_fGainRampStart = end;
    if (measure) {
        // The root of the summed squares is divided by the tick length, not the sum inside the
        // root, and kNoteOffThreshold is compared in this measure. A steady 0.1 on both sides over
        // 32 frames sums to 0.64, giving 0.8 / 32 = 0.025.
        const float level = std::sqrt(sum) * m_fReciprocalTick;
        if (level > m_fLargestLevel) m_fLargestLevel = level;
    }

    // The flag is set at the end of a window in an earlier tick, so the graph mixes one more tick
    // before it gives up its resources and ends.
    if (m_bFinished) {
        ReleaseResources();
        SetState(eMidiNoteEnded);
        return;
    }
    if (--m_nWindowCountdown > 0) return;
    // A released note (or one handed over to the voice's other graph) ends once its deciding
    // envelopes have completed and a whole window stayed below the threshold.
    if ((m_eCurrentState == eMidiNoteReleased || m_eCurrentState == eMidiNoteHandedOver) &&
        DecidingEnvelopesCompleted() && m_fLargestLevel < kNoteOffThreshold)
        m_bFinished = true;
    // Each window is judged by itself, so one loud window delays the end only until a later one
    // stays quiet. If a tick is longer than the window, the count becomes 0 and the next tick
    // closes a window by itself.
    m_fLargestLevel = 0.0f;
    m_nWindowCountdown = m_nWindowLength / tick;
}

// Chooses the measuring or plain loop once, outside it. With from and sum, a caller can go on with
// a tick whose first frames are already mixed and measured.
float CComplexMidiSynth::MixOutput(const float* out, float* mixLeft, float* mixRight, int from, int tick, float start,
                                   float step, bool add, bool measure, float sum) {
    return measure ? MixTick<true>(out, mixLeft, mixRight, from, tick, start, step, add, sum)
                   : MixTick<false>(out, mixLeft, mixRight, from, tick, start, step, add, sum);
}

// Answers for the modules RenderIdle would advance, from the bits Append set. A single one that
// cannot idle without trace makes the answer no; a list with no low-resolution modules gives yes.
bool CComplexMidiSynth::IdlesWithoutWork() const {
    if (m_bOtherIdleModules) return false;
    for (int n = 0; n < 3; ++n)
        if ((m_nIdleLfos >> n & 1u) != 0 && !m_pLFOs[n]->IdlesWithoutTrace()) return false;
    for (int k = 0; k < 4; ++k)
        if ((m_nIdleEnvelopes >> k & 1u) != 0 && !m_pEnvelopes[k]->IdlesWithoutTrace()) return false;
    return true;
}

// Advances just the low-resolution modules, so the envelopes and LFOs in use keep moving while no
// audio is rendered or mixed. The shared record is refreshed once, before the first of them, and
// the glide and the controller cells are not advanced here.
void CComplexMidiSynth::RenderIdle() {
    bool filled = false;  // an idle graph with nothing to render leaves its record as it is
    for (int i = 0; i < m_nRenderCount; ++i) {
        CMIDISynth* module = m_pRenderList[i];
        if (!module->IsLowResSynth()) continue;
        if (!filled) RefreshVoiceContextForTick();
        filled = true;
        m_fValues[kSourceVolume] = module->GetVolume() / 127.0f;
        module->ReSampleSynth();
    }
}
