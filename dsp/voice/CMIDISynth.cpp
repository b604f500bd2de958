// The base of every module that renders inside a voice or a channel: note and glide state,
// connections, bypass and the render dispatch.
#include "dsp/voice/CMIDISynth.h"

#include <cstring>

#include "dsp/core/CRenderContext.h"
#include "dsp/core/CSynthTables.h"
#include "dsp/voice/IVoiceServices.h"
#include "foundation/CModulateableParameter.h"
#include "foundation/EngineStructures.h"

// One resting context shared by all modules, built on the first call. The constructor and
// AttachVoiceContext both fall back to it, which is why the methods here read m_pVoice without a
// null test.
const SVoiceContext& SVoiceContext::Detached() {
    static const SVoiceContext resting = [] {
        SVoiceContext v;
        v.m_pModulators = CMIDISynth::SilentModulators();
        return v;
    }();
    return resting;
}

// A new module is in the ended state, unconnected and without a parameter block. Pointing it at
// the resting context lets its methods run before a real context is attached.
CMIDISynth::CMIDISynth(int rate, CMidiSynthEngine* engine, CMidiChannel* channel, CMidiLayer* layer,
                       CComplexMidiSynth* owner, int layerIndex)
    : m_bStarted(false),
      m_nKind(kKindBase),
      m_nNoteFlag(0),
      m_nNoteOnTime(0),
      m_nNoteOffTime(0),
      m_pOwner(owner),
      m_pModulators(nullptr),
      m_nNumberOfInputs(0),
      m_nOutputConnections(0),
      m_pOutputBuffer(nullptr),
      m_pOutputBuffer2(nullptr),
      m_bAddOutput(false),
      m_bSlide(false),
      m_pEngine(engine),
      m_pChannel(channel),
      m_pLayer(layer),
      m_pParameters(nullptr),
      m_nSampleRate(0),
      m_fSampleRate(0.0f),
      m_fReciprocalSampleRate(0.0f),
      m_nTickLength(32),
      m_fReciprocalTick(1.0f / 32.0f),
      m_nLayerIndex(static_cast<int16_t>(layerIndex)),
      m_nInterpolationOrder(0),
      m_nCurrentNote(0),
      m_nAftertouchSteps(0),
      m_nNoteSteps(0),
      m_nVolumeSteps(0),
      m_fAftertouchIncrement(0.0f),
      m_fNoteIncrement(0.0f),
      m_fVolumeIncrement(0.0f),
      m_fAftertouchValue(0.0f),
      m_fGlidingNote(0.0f),
      m_nChannel(0),
      m_nVelocity(0),
      m_fVolume(0.0f),
      m_fReleaseValue(0.0f),
      m_fVolumeBefore(0.0f),
      m_nMessageTime(0),
      m_nRawAftertouch(0),
      m_eCurrentState(eMidiNoteEnded),
      m_ePreviousState(eMidiNoteEnded),
      m_eStateBeforeNoteOn(eMidiNoteEnded),
      m_bLowRes(false),
      m_nNoteOnCount(0),
      m_bRestart(false),
      m_bReset(false),
      m_pRenderEntry(&CMIDISynth::ReSampleNoise),
      m_pRenderEntryAdd(&CMIDISynth::ReSampleNoiseAddOutput),
      m_pVoice(&SVoiceContext::Detached()) {
    // The sources (the graph's, or the channel's without a graph) come with the voice context
    // the engine side attaches next.
    m_pModulators = SilentModulators();
    // The constructor's own slot: a subclass's override is not reached from here, and every
    // subclass that replaces slot 5 calls it again from its own constructor.
    CMIDISynth::SetSamplingRate(rate);
}

CMIDISynth::~CMIDISynth() = default;

// Only the pointer is kept, so the context must outlive its use here. A null context, or one
// without a modulator table, falls back to the silent table, so m_pModulators is not left null.
void CMIDISynth::AttachVoiceContext(const SVoiceContext* context) {
    m_pVoice = context != nullptr ? context : &SVoiceContext::Detached();
    m_pModulators = m_pVoice->m_pModulators != nullptr ? m_pVoice->m_pModulators : SilentModulators();
}

// Without voice services the step is ignored and the zeros are returned from their start each
// time, so a caller may read at most kDenormalBufferSize floats.
const float* CMIDISynth::NextDenormalNoise(int step) const {
    static const float quiet[CRenderContext::kDenormalBufferSize] = {};
    return m_pVoice->m_pServices != nullptr ? m_pVoice->m_pServices->NextDenormalNoise(step) : quiet;
}

// All 25 entries point at the same float, so a parameter can look up any source from 0 to 24
// without testing the table or the entry for null.
float** CMIDISynth::SilentModulators() {
    static float zero = 0.0f;
    static float* table[25] = {&zero, &zero, &zero, &zero, &zero, &zero, &zero, &zero, &zero,
                               &zero, &zero, &zero, &zero, &zero, &zero, &zero, &zero, &zero,
                               &zero, &zero, &zero, &zero, &zero, &zero, &zero};
    return table;
}

// ---- Virtual slots ----

void CMIDISynth::OnNoteOn(short note, short velocity) {
    const SVoiceContext& voice = *m_pVoice;
    const bool mono = voice.m_bMono;
    const EVoiceTriggerMode trigger = voice.m_eTriggerMode;
    // A tick length of zero would make the modulo below undefined, so it counts as 1.
    const int tick = m_nTickLength > 0 ? m_nTickLength : 1;
    // Only the offset within the tick is added to the counter: with a counter of 6400, a tick of
    // 32 and a message time of 70, the note starts at 6400 + 6 = 6406.
    m_nNoteOnTime = voice.m_nRunningCounter + (m_nMessageTime % tick);
    // In mono, a note starting at the very time the last one was released continues it. Both
    // states go back to playing, so a legato trigger does not restart and the glide branch below
    // is taken. The test for a time above 0 keeps the initial zeros from matching.
    if (mono && m_nNoteOnTime > 0 && m_nNoteOnTime == m_nNoteOffTime && m_pOwner != nullptr) {
        m_eCurrentState = eMidiNotePlaying;
        m_ePreviousState = eMidiNotePlaying;
    }
    m_nCurrentNote = note;
    m_nVelocity = velocity;
    // Saved before the state becomes playing, since the restart and reset choices below depend on
    // what the module was doing until now.
    m_eStateBeforeNoteOn = m_eCurrentState;
    m_eCurrentState = eMidiNotePlaying;
    m_fVolumeBefore = m_fVolume;
    // From legato on, a note that was still playing neither restarts nor resets, one handed over
    // restarts without a reset, and an ended one does both. Below legato each note restarts.
    if (trigger >= EVoiceTriggerMode::kLegato) {
        m_bRestart = m_eStateBeforeNoteOn != eMidiNotePlaying;
        m_bReset = m_eStateBeforeNoteOn == eMidiNoteEnded;
    } else {
        m_bRestart = true;
        m_bReset = trigger == EVoiceTriggerMode::kRetrigger || m_eStateBeforeNoteOn == eMidiNoteEnded;
    }
    // No glide for a polyphonic voice, nor for a mono one that neither slides nor follows a
    // playing note: pitch and volume jump to the new values. Volume is held here on the velocity's
    // own scale, not as 0 to 1.
    if (!mono || (!m_bSlide && m_ePreviousState != eMidiNotePlaying)) {
        m_nNoteSteps = 0;
        m_nVolumeSteps = 0;
        m_fGlidingNote = static_cast<float>(note);
        m_fVolume = static_cast<float>(velocity);
        m_fReleaseValue = m_fVolume;
        return;
    }
    // The graph's volume source (10), through the graph's own table the record hands over.
    if (m_pOwner != nullptr) *m_pModulators[10] = static_cast<float>(velocity) / 127.0f;
    float time = 0.0f;
    const CModulateableParameter* glide = voice.m_pPortamentoLength;
    const float* durations = CSynthTables::EnvelopeDurationTable.Get();
    if (glide != nullptr && durations != nullptr) time = glide->GetValue(m_pModulators, durations);
    // The glide time in ticks: a time of 4800 with a tick of 32 and an oversampling factor of 1
    // gives 150 steps. Without a glide parameter or duration table the time stays 0.
    const float r = m_fReciprocalTick * time * static_cast<float>(voice.m_nOverSampleFactor);
    // Rounded to the nearest step and never below 1, so the divisions below are defined and a zero
    // time arrives in one step.
    const int steps = r < 1.0f ? 1 : static_cast<int>(r + 0.5f);
    m_nNoteSteps = steps;
    m_nVolumeSteps = steps;
    // The glide starts from the pitch reached so far, not from the last note, so one interrupted
    // midway goes on without a jump. From 60 to 67 in 140 steps is 0.05 a step.
    m_fNoteIncrement = (static_cast<float>(note) - m_fGlidingNote) / static_cast<float>(steps);
    m_fVolumeIncrement = (static_cast<float>(velocity) - m_fVolume) / static_cast<float>(steps);
}

// Leaves the state to its callers. The time is computed as in OnNoteOn, because the mono test
// there compares the two for equality.
void CMIDISynth::OnNoteOff(short velocity) {
    m_fReleaseValue = static_cast<float>(velocity) / 127.0f;
    const int tick = m_nTickLength > 0 ? m_nTickLength : 1;
    m_nNoteOffTime = m_pVoice->m_nRunningCounter + (m_nMessageTime % tick);
}

// Ramps from the present value to the new one: from 0 to a raw 64 (64 / 128 = 0.5) over 10 steps
// is 0.05 a step. The largest raw value, 127, stays just below 1.
void CMIDISynth::OnAftetouch() {
    int steps = m_pVoice->m_nControllerSmoothingLength;
    if (steps < 1) steps = 1;
    m_nAftertouchSteps = steps;
    m_fAftertouchIncrement =
        (static_cast<float>(m_nRawAftertouch) / 128.0f - m_fAftertouchValue) / static_cast<float>(steps);
}

void CMIDISynth::SetSamplingRate(int rate) {
    m_nSampleRate = rate;
    m_fSampleRate = static_cast<float>(rate);
    // A rate of zero gives a reciprocal of zero rather than infinity, which would spread through
    // later products.
    m_fReciprocalSampleRate = rate != 0 ? 1.0f / m_fSampleRate : 0.0f;
}

void CMIDISynth::ReSampleIdle() {}

bool CMIDISynth::HasCompletedProcessing() { return m_eCurrentState == eMidiNoteEnded; }

// The bypass word directly follows the chunk header, so every parameter block given to a module
// must hold an int32 there. Callers test m_pParameters for null first.
int32_t* CMIDISynth::BypassWord() const {
    return reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(m_pParameters) + sizeof(SSynthChunkHeader));
}

bool CMIDISynth::IsBypassed() { return m_pParameters != nullptr && *BypassWord() != 0; }

bool CMIDISynth::IsInputPinLowRes(int) { return false; }

bool CMIDISynth::IsOutputPinLowRes(int) { return false; }

// An override may return false to refuse the connection, and ConnectInput then leaves its pin as
// it was.
bool CMIDISynth::ConnectOutput(CMIDISynth*, short) {
    m_bAddOutput = false;
    return true;
}

bool CMIDISynth::DisconnectOutput(CMIDISynth*) {
    --m_nOutputConnections;
    return true;
}

// Takes over only the pitch and volume reached, so that a following glide starts where the other
// module stands. Step counts and increments stay this module's own.
void CMIDISynth::CopyStateFromOtherSynth(CMIDISynth* other) {
    if (other == nullptr) return;
    m_fGlidingNote = other->m_fGlidingNote;
    m_fVolume = other->m_fVolume;
}

void CMIDISynth::SetState(EMidiNoteState state) {
    // Must come before the assignment, which would hide that the note was playing. Handing over a
    // playing note counts as a release at velocity 0 and records its time.
    if (state == eMidiNoteHandedOver && m_eCurrentState == eMidiNotePlaying) OnNoteOff(0);
    m_eCurrentState = state;
}

void CMIDISynth::SetPreviousState(EMidiNoteState state) { m_ePreviousState = state; }

void CMIDISynth::PrepareForPlayback() {
    m_nAftertouchSteps = 0;
    m_nNoteSteps = 0;
    m_nVolumeSteps = 0;
    m_fAftertouchIncrement = 0.0f;
    m_fNoteIncrement = 0.0f;
    m_fVolumeIncrement = 0.0f;
    m_fVolumeBefore = 0.0f;
    m_nCurrentNote = 0;
    m_nNoteOnCount = 0;
    m_fGlidingNote = 0.0f;
    m_nChannel = 0;
    m_nVelocity = 0;
    m_fVolume = 0.0f;
    m_eCurrentState = eMidiNoteEnded;
    m_ePreviousState = eMidiNoteEnded;
    m_eStateBeforeNoteOn = eMidiNoteEnded;
}

// Without clear the previous state survives, and OnNoteOn uses it to decide whether a mono note
// glides. Gliding pitch and volume are kept in both cases.
void CMIDISynth::Reset(bool clear) {
    if (clear) {
        m_ePreviousState = eMidiNoteEnded;
        m_eStateBeforeNoteOn = eMidiNoteEnded;
        m_nNoteOnCount = 0;
    }
    m_nNoteFlag = 0;
    m_eCurrentState = eMidiNoteEnded;
    m_nMessageTime = 0;
    m_nRawAftertouch = 0;
}

// Returns 0 for a handled message, 3 for a note off that does not concern this module, and 1 for
// any other kind. The slide flag is taken first because OnNoteOn reads it.
int CMIDISynth::ProcessMidiMessage(SMidiMessage& message) {
    m_bSlide = message.slide;
    const uint8_t d1 = message.data.data.data1;
    const uint8_t d2 = message.data.data.data2;
    switch (message.status >> 4) {
        case 0x8:
            // A release of another key is ignored: after 60 and then 64 on the same module, the
            // note off for 60 returns 3 and 64 plays on.
            if (d1 != m_nCurrentNote || m_eCurrentState != eMidiNotePlaying) return 3;
            m_nMessageTime = static_cast<int16_t>(message.timeStamp);
            // Set before the call, so an override of OnNoteOff finds the note already ended.
            m_eCurrentState = eMidiNoteEnded;
            OnNoteOff(d2);
            return 0;
        case 0x9:
            m_nNoteFlag = 0;
            m_nChannel = static_cast<int16_t>(message.status & 0x0F);
            m_nRawAftertouch = 0;
            // OnNoteOn computes its start time from this, so it has to be stored before that call.
            m_nMessageTime = static_cast<int16_t>(message.timeStamp);
            ++m_nNoteOnCount;
            OnNoteOn(d1, d2);
            m_bStarted = true;
            return 0;
        case 0xA:
            m_nRawAftertouch = d2;
            OnAftetouch();
            return 0;
        default: return 1;
    }
}

// Copies the header and the bypass word after it, so out must have room for four bytes more than
// its type says.
void CMIDISynth::GetSynthParameters(SSynthChunkHeader* out) {
    if (out == nullptr || m_pParameters == nullptr) return;
    std::memcpy(static_cast<void*>(out), static_cast<const void*>(m_pParameters),
                sizeof(SSynthChunkHeader) + sizeof(int32_t));
}

// The block is not copied: it stays the caller's, must outlive its use here, and SetBypass writes
// into it.
void CMIDISynth::SetSynthParameters(SSynthChunkHeader* parameters) { m_pParameters = parameters; }

void CMIDISynth::SetLayer(CMidiLayer* layer) {
    m_pLayer = layer;
    if (layer == nullptr) return;
    // The engine side fills the record from the layer it hands over before this call.
    m_nLayerIndex = m_pVoice->m_nLayerIndex;
    // A module with an owner keeps the table it has; one without takes the record's, if there is
    // one.
    if (m_pOwner == nullptr && m_pVoice->m_pModulators != nullptr) m_pModulators = m_pVoice->m_pModulators;
}

void CMIDISynth::SetParameter(short, short) {}

short CMIDISynth::GetParameter(short) { return 0; }

int CMIDISynth::GetSynthChunkLength() { return 0; }

// Goes through the virtual slot, so a subclass that derives values from the rate updates them too.
void CMIDISynth::SetPlaybackRate(long rate) { SetSamplingRate(static_cast<int>(rate)); }

void CMIDISynth::SetInterpolationOrder(short order) { m_nInterpolationOrder = order; }

long CMIDISynth::GetPlaybackRate() { return m_nSampleRate; }

short CMIDISynth::GetInterpolationOrder() { return m_nInterpolationOrder; }

void CMIDISynth::UpdateDiscreteParameters() {}

void CMIDISynth::UpdateFunctionPointers() {
    m_pRenderEntry = &CMIDISynth::ReSampleNoise;
    m_pRenderEntryAdd = &CMIDISynth::ReSampleNoiseAddOutput;
}

void CMIDISynth::AllocateResources() {}

void CMIDISynth::ReleaseResources() {}

float CMIDISynth::GetSpreadedParameterValue(float value, float) { return value; }

// ---- Rendering ----

void CMIDISynth::ReSampleNoise() {
    const int n = m_nTickLength;
    // Requested before the buffer test, so it happens even with no output. Only the first n values
    // are used, each written to both left and right.
    const float* noise = NextDenormalNoise(2 * n);
    float* out = m_pOutputBuffer;
    if (out == nullptr) return;
    for (int i = 0; i < n; ++i) {
        out[2 * i] = noise[i];
        out[2 * i + 1] = noise[i];
    }
}

// The buffer already holds other output, so a module with nothing to play leaves it untouched.
void CMIDISynth::ReSampleNoiseAddOutput() {}

// ---- Note and glide state ----

void CMIDISynth::UpdateCurrentNote() {
    // Moves one step a call and stops when the count runs out, leaving the pitch at the target but
    // for rounding. Polyphonic voices do not move.
    if (m_nNoteSteps > 0 && m_pVoice->m_bMono) {
        --m_nNoteSteps;
        m_fGlidingNote += m_fNoteIncrement;
    }
}

// With keep set the buffer is left alone. Otherwise an ended note clears one tick of interleaved
// stereo, 64 floats for a tick of 32.
bool CMIDISynth::NoteHasEnded(bool keep) {
    if (m_eCurrentState != eMidiNoteEnded) return false;
    if (!keep && m_pOutputBuffer != nullptr) {
        std::memset(m_pOutputBuffer, 0, sizeof(float) * 2 * static_cast<size_t>(m_nTickLength));
    }
    return true;
}

// ---- Connections ----

void CMIDISynth::SetOutputBuffer(float* buffer, bool second) {
    if (second) {
        m_pOutputBuffer2 = buffer;
    } else {
        m_pOutputBuffer = buffer;
    }
    // Either buffer's change ends adding, so ConnectOutputToChannel or ConnectOutputInParallel
    // must be called after this, not before.
    m_bAddOutput = false;
}

void CMIDISynth::ConnectOutputToChannel(bool add) {
    m_nOutputConnections = 1;
    m_bAddOutput = add;
}

// The other module's buffer pointer is copied now, so it must already be set. Without another
// module this one adds into its own buffer.
void CMIDISynth::ConnectOutputInParallel(CMIDISynth* other) {
    m_nOutputConnections = 1;
    if (other != nullptr) m_pOutputBuffer = other->m_pOutputBuffer;
    m_bAddOutput = true;
}

bool CMIDISynth::ConnectInput(CMIDISynth* source, short slot) {
    if (slot < 0 || slot >= kMaxInputs || source == nullptr) return false;
    SInputPin& pin = m_Inputs[slot];
    // Feedback onto itself reads a buffer of its own and registers no output connection, which is
    // why DisconnectInput skips the source's side for it.
    if (source == this) {
        pin.m_pBuffer = SelfBuffer();
        pin.m_pSource = this;
        pin.m_bConnected = true;
    } else {
        // Asked before the pin is touched, so a refusal changes nothing.
        if (!source->ConnectOutput(this, slot)) return false;
        pin.m_pSource = source;
        // A copy of the pointer: if the source later gets another buffer, this pin must be
        // connected again or moved by RebaseBuffers.
        pin.m_pBuffer = source->m_pOutputBuffer;
        pin.m_bConnected = true;
    }
    // The highest slot used plus one, not a count of connections: slot 2 alone gives 3, so loops
    // over the inputs can meet empty pins.
    if (slot + 1 > m_nNumberOfInputs) m_nNumberOfInputs = static_cast<int16_t>(slot + 1);
    return true;
}

// The pin loses its buffer even when it was not connected and false is returned. The number of
// inputs is not lowered.
bool CMIDISynth::DisconnectInput(short slot) {
    if (slot < 0 || slot >= kMaxInputs) return false;
    SInputPin& pin = m_Inputs[slot];
    pin.m_pBuffer = nullptr;
    if (!pin.m_bConnected) return false;
    pin.m_bConnected = false;
    if (pin.m_pSource != nullptr && pin.m_pSource != this) pin.m_pSource->DisconnectOutput(this);
    pin.m_pSource = nullptr;
    return true;
}

// Forgets this module's side only; the sources are not told through DisconnectOutput.
void CMIDISynth::ResetConnections() {
    m_nNumberOfInputs = 0;
    m_nOutputConnections = 0;
    for (SInputPin& pin : m_Inputs) pin = SInputPin{};
}

// Moves pointers into the old block of count floats to the same offset in the new one: from + 64
// becomes to + 64. Null pointers and those outside the block stay, and no samples are copied.
void CMIDISynth::RebaseBuffers(const float* from, float* to, int count) {
    auto move = [from, to, count](float*& buffer) {
        if (buffer != nullptr && buffer >= from && buffer < from + count) buffer = to + (buffer - from);
    };
    move(m_pOutputBuffer);
    move(m_pOutputBuffer2);
    for (SInputPin& pin : m_Inputs) move(pin.m_pBuffer);
}

void CMIDISynth::SetBypass(bool bypass) {
    if (m_pParameters == nullptr) return;
    *BypassWord() = bypass ? kBypassValue : 0;
    // Setting bypass stays local, but clearing it travels on to the sources, since a module
    // brought back needs its inputs rendering as well.
    if (bypass) return;
    for (int i = 0; i < m_nNumberOfInputs && i < kMaxInputs; ++i) {
        CMIDISynth* source = m_Inputs[i].m_pSource;
        // A pin fed by the module itself is skipped, as following it would recurse without end.
        if (source != nullptr && source != this) source->SetBypass(false);
    }
}
