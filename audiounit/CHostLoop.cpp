// The host's side of the unit's render calls: each call's events at their offsets, the transport
// and musical context the unit asks for, and the output buffers of a call.
#include "audiounit/CHostLoop.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "audiounit/MirovelAUv3AudioUnit.h"
#include "dsp/core/CRenderContext.h"
#include "engine/CChannelInterface.h"
#include "engine/CLayerEffectChain.h"
#include "engine/CMIDILayer.h"

// A unit whose getSynth() is still null is left unseeded with no error, so the seed has to come
// after the unit's initialisation. A channel without a layer or an effect chain takes the seed in
// its render context only.
void CHostLoop::SeedRandomSources(MirovelAUv3AudioUnit& unit, uint32_t seed) {
    CChannelInterface* channel = unit.getSynth();
    if (channel == nullptr) return;
    channel->GetRenderContext()->SetRandomSeed(seed);
    if (channel->GetLayer() != nullptr && channel->GetLayer()->GetEffectChain() != nullptr)
        channel->GetLayer()->GetEffectChain()->SetDitherSeed(seed);
}

void CHostLoop::StartOver(MirovelAUv3AudioUnit& unit, uint32_t seed) {
    // The seed first: the unit's start draws the notes' seed from it.
    SeedRandomSources(unit, seed);
    unit.reset();
}

CHostLoop::CHostLoop(AUAudioUnit& unit) : CHostLoop(unit, MirovelAUv3AudioUnit::kEventRoom) {}

CHostLoop::CHostLoop(AUAudioUnit& unit, size_t room) : m_RenderBlock(unit.renderBlock()) { m_Events.reserve(room); }

void CHostLoop::SetEvents(std::vector<SHostEvent> events) {
    // The move swaps the reserved room for the given list's own storage, and that is what a later
    // TakeEvents hands back.
    m_Events = std::move(events);
    EventsChanged();
}

void CHostLoop::TakeEvents(std::vector<SHostEvent>& events) {
    m_Events.swap(events);
    EventsChanged();
}

void CHostLoop::EventsChanged() {
    // Equal times count as sorted: 0, 64, 64 is handed on in place, while 64, 0 is gathered call
    // by call.
    m_EventsSorted = std::is_sorted(m_Events.begin(), m_Events.end(),
                                    [](const SHostEvent& a, const SHostEvent& b) { return a.time < b.time; });
    // The old index means nothing in the new list; the next call's scan skips whatever lies before
    // its start.
    m_NextEvent = 0;
}

// The range is half-open: with calls of 512 frames, an event at 512 belongs to the second call.
// The chain points into the loop's own lists, so it holds only until the next collection or change
// of events.
const AURenderEvent* CHostLoop::CollectEvents(int64_t start, int64_t end) {
    if (!m_EventsSorted) {
        m_CallEvents.clear();
        for (const SHostEvent& e : m_Events)
            if (e.time >= start && e.time < end) m_CallEvents.push_back(e.event);
        m_nCallEvents = m_CallEvents.size();
        // Linked only once the list is complete, since a push_back that grows the vector would
        // move the events the links point to.
        return LinkRenderEvents(m_CallEvents.data(), static_cast<int>(m_CallEvents.size()));
    }
    // In time order the scan goes on where the last call left it, and the call's events are
    // linked where they stand, however many they are.
    while (m_NextEvent < m_Events.size() && m_Events[m_NextEvent].time < start) ++m_NextEvent;
    // With events at 0, 100 and 600 and calls of 512 frames, the first call takes indices 0 and 1,
    // the second starts at 2. The index never goes back, so a host that jumps back in time must
    // hand its events over again.
    const size_t first = m_NextEvent;
    while (m_NextEvent < m_Events.size() && m_Events[m_NextEvent].time < end) ++m_NextEvent;
    m_nCallEvents = m_NextEvent - first;
    // The call's last event gets a null link, or the unit would run on into events of later calls.
    for (size_t i = first; i < m_NextEvent; ++i)
        m_Events[i].event.head.next = i + 1 < m_NextEvent ? &m_Events[i + 1].event : nullptr;
    return m_nCallEvents > 0 ? &m_Events[first].event : nullptr;
}

void CHostLoop::InstallTransport(AUAudioUnit& unit, TempoMap tempoMap, double sampleRate) {
    m_TempoMap = std::move(tempoMap);
    m_SampleRate = sampleRate;
    m_FirstCall = true;
    unit.setTransportStateBlock(
        [this](AUHostTransportStateFlags* flags, double* samplePosition, double* cycleStart, double* cycleEnd) {
            const bool moving = m_TempoMap(static_cast<double>(m_CallStart) / m_SampleRate).moving;
            if (flags != nullptr)
                *flags = (moving ? AUHostTransportStateMoving : 0u) |
                         (m_FirstCall || moving != m_bWasMoving ? AUHostTransportStateChanged : 0u);
            // The change is measured from the last time the unit asked, not from the last call.
            m_bWasMoving = moving;
            if (samplePosition != nullptr) *samplePosition = static_cast<double>(m_CallStart);
            if (cycleStart != nullptr) *cycleStart = 0.0;
            if (cycleEnd != nullptr) *cycleEnd = 0.0;
            return true;
        });
    unit.setMusicalContextBlock([this](double* tempo, double* numerator, NSInteger* denominator, double* beat,
                                       NSInteger* toNextBeat, double* downbeat) {
        const SMusicalPosition at = m_TempoMap(static_cast<double>(m_CallStart) / m_SampleRate);
        // A bar of n/d holds n x 4/d quarter notes.
        const double barBeats = at.numerator * 4.0 / at.denominator;
        if (tempo != nullptr) *tempo = at.tempo;
        if (numerator != nullptr) *numerator = at.numerator;
        if (denominator != nullptr) *denominator = at.denominator;
        if (beat != nullptr) *beat = at.beat;
        // At beat 1.25, tempo 120 and 44100 Hz, 0.75 beats are 0.375 s, or 16537 samples once the
        // fraction is cut; exactly on a beat gives 0.
        if (toNextBeat != nullptr)
            *toNextBeat = static_cast<NSInteger>(
                std::ceil(at.beat) == at.beat ? 0.0 : (std::ceil(at.beat) - at.beat) * 60.0 / at.tempo * m_SampleRate);
        // In 6/8 a bar is 3 quarter notes, so beat 7.5 has its downbeat at 6.
        if (downbeat != nullptr) *downbeat = std::floor(at.beat / barBeats) * barBeats;
        return true;
    });
}

AUAudioUnitStatus CHostLoop::Render(int64_t start, uint32_t frames, AudioBufferList& output,
                                    const AURenderPullInputBlock* pullInput) {
    const AURenderEvent* head = CollectEvents(start, start + frames);
    // Set before the render block runs, because the transport and musical context blocks read it
    // when the unit asks during the call.
    m_CallStart = start;
    AudioTimeStamp timestamp;
    timestamp.mSampleTime = static_cast<double>(start);
    AudioUnitRenderActionFlags flags = 0;
    const AUAudioUnitStatus status = m_RenderBlock(&flags, &timestamp, frames, 0, &output, head, pullInput);
    // Cleared after the call, so every ask within the first one reports a change.
    m_FirstCall = false;
    return status;
}

// Both entries are written, so the list needs storage for two buffers.
void CHostLoop::PrepareStereoOutput(AudioBufferList& output, uint32_t frames, float* left, float* right) {
    output.mNumberBuffers = 2;
    for (uint32_t b = 0; b < 2; ++b) {
        output.mBuffers[b].mNumberChannels = 1;
        output.mBuffers[b].mDataByteSize = frames * 4;
        output.mBuffers[b].mData = b == 0 ? left : right;
    }
}
