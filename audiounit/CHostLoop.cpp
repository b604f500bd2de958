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

CHostLoop::CHostLoop(AUAudioUnit& unit) : m_RenderBlock(unit.renderBlock()) {
    m_Events.reserve(MirovelAUv3AudioUnit::kMaxEvents);
    m_CallEvents.reserve(MirovelAUv3AudioUnit::kMaxEvents);
}

void CHostLoop::SetEvents(std::vector<SHostEvent> events) {
    m_Events = std::move(events);
    m_EventsSorted = std::is_sorted(m_Events.begin(), m_Events.end(),
                                    [](const SHostEvent& a, const SHostEvent& b) { return a.time < b.time; });
    m_NextEvent = 0;
}

void CHostLoop::ReplaceEvents(const SHostEvent* events, size_t count) {
    m_Events.assign(events, events + std::min(count, m_Events.capacity()));
    m_EventsSorted = std::is_sorted(m_Events.begin(), m_Events.end(),
                                    [](const SHostEvent& a, const SHostEvent& b) { return a.time < b.time; });
    m_NextEvent = 0;
}

void CHostLoop::CollectEvents(int64_t start, int64_t end) {
    m_CallEvents.clear();
    if (!m_EventsSorted) {
        for (const SHostEvent& e : m_Events)
            if (e.time >= start && e.time < end) m_CallEvents.push_back(e.event);
        return;
    }
    // In time order the scan goes on where the last call left it.
    while (m_NextEvent < m_Events.size() && m_Events[m_NextEvent].time < start) ++m_NextEvent;
    while (m_NextEvent < m_Events.size() && m_Events[m_NextEvent].time < end)
        m_CallEvents.push_back(m_Events[m_NextEvent++].event);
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
        if (toNextBeat != nullptr)
            *toNextBeat = static_cast<NSInteger>(
                std::ceil(at.beat) == at.beat ? 0.0 : (std::ceil(at.beat) - at.beat) * 60.0 / at.tempo * m_SampleRate);
        if (downbeat != nullptr) *downbeat = std::floor(at.beat / barBeats) * barBeats;
        return true;
    });
}

AUAudioUnitStatus CHostLoop::Render(int64_t start, uint32_t frames, AudioBufferList& output,
                                    const AURenderPullInputBlock* pullInput) {
    CollectEvents(start, start + frames);
    const AURenderEvent* head = LinkRenderEvents(m_CallEvents.data(), static_cast<int>(m_CallEvents.size()));
    m_CallStart = start;
    AudioTimeStamp timestamp;
    timestamp.mSampleTime = static_cast<double>(start);
    AudioUnitRenderActionFlags flags = 0;
    const AUAudioUnitStatus status = m_RenderBlock(&flags, &timestamp, frames, 0, &output, head, pullInput);
    m_FirstCall = false;
    return status;
}

void CHostLoop::PrepareStereoOutput(AudioBufferList& output, uint32_t frames, float* left, float* right) {
    output.mNumberBuffers = 2;
    for (uint32_t b = 0; b < 2; ++b) {
        output.mBuffers[b].mNumberChannels = 1;
        output.mBuffers[b].mDataByteSize = frames * 4;
        output.mBuffers[b].mData = b == 0 ? left : right;
    }
}
