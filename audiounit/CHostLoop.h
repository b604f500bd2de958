// The host's side of the unit's render calls: each call's events at their offsets, the transport and musical context the unit asks for, and the output buffers of a call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/audiotoolbox/AUAudioUnit.h"
#include "platform/audiotoolbox/AURenderEvent.h"

// An event at an absolute sample time of the host.
struct SHostEvent {
    int64_t time = 0;
    AURenderEvent event;
};

// The host's tempo and metre at one moment; the beat counts quarter notes from the song's start.
struct SMusicalPosition {
    double tempo = 120.0;
    int numerator = 4;
    int denominator = 4;
    double beat = 0.0;
    // Whether the transport moves; the unit hears it start and stop.
    bool moving = true;
};

class MirovelAUv3AudioUnit;

class CHostLoop {
public:
    using TempoMap = std::function<SMusicalPosition(double seconds)>;

    // The seed hosts give every random source of a unit unless told another.
    static constexpr uint32_t kDefaultSeed = 1;
    // Seeds every random source of the unit's channel (its render context and its output
    // stage's dither): one seed gives the same bits from render to render.
    static void SeedRandomSources(MirovelAUv3AudioUnit& unit, uint32_t seed);
    // The unit starts over as an export starts: its random sources from the seed, then its reset
    // (voices and effects cleared, every drift from a seed of its place under the seed), so that
    // every export of a sound renders the same bits, whatever the process made or played before.
    static void StartOver(MirovelAUv3AudioUnit& unit, uint32_t seed);

    // Takes the unit's render block: the unit's render resources must be allocated. The room
    // (by default the unit's, MirovelAUv3AudioUnit::kEventRoom) is that of the list TakeEvents
    // hands back first, for a host that fills its own within it.
    explicit CHostLoop(AUAudioUnit& unit);
    CHostLoop(AUAudioUnit& unit, size_t room);
    CHostLoop(const CHostLoop&) = delete;
    CHostLoop& operator=(const CHostLoop&) = delete;

    // The events the calls to come hand on: each goes to the call whose frames hold its time, in
    // the list's order; an event whose time has passed never plays. A list in time order is
    // handed on in place, linked through its own events.
    void SetEvents(std::vector<SHostEvent> events);
    // The same from a real-time host's own list, in time order, exchanged with the loop's: the
    // host gets back the loop's last list, with its room, to fill for its next call, and nothing
    // is allocated (a list out of order would be gathered call by call into a list that grows).
    void TakeEvents(std::vector<SHostEvent>& events);

    // From the next call on, the unit sees the transport at the call's sample time, moving or not
    // as the tempo map says (changed on the first call and whenever that changes), and the
    // musical context the tempo map gives at that time. The unit must
    // not outlive the loop while the blocks are installed.
    void InstallTransport(AUAudioUnit& unit, TempoMap tempoMap, double sampleRate);

    // One render call of the given frames at sample time start, into output, with the effect's
    // pull block when given. The status is the unit's.
    AUAudioUnitStatus Render(int64_t start, uint32_t frames, AudioBufferList& output,
                             const AURenderPullInputBlock* pullInput);

    // Points the list's two buffers at left and right, or leaves them null so that the unit lends
    // its own.
    static void PrepareStereoOutput(AudioBufferList& output, uint32_t frames, float* left, float* right);

    // How many events the last call was handed.
    size_t GetLastCallEventCount() const { return m_nCallEvents; }

private:
    void EventsChanged();
    // The call's events, linked; null for none.
    const AURenderEvent* CollectEvents(int64_t start, int64_t end);

    AURenderBlock m_RenderBlock;
    std::vector<SHostEvent> m_Events;
    bool m_EventsSorted = true;
    size_t m_NextEvent = 0;
    size_t m_nCallEvents = 0;
    // A list out of time order: the call's events gathered.
    std::vector<AURenderEvent> m_CallEvents;

    TempoMap m_TempoMap;
    double m_SampleRate = 44100.0;
    int64_t m_CallStart = 0;
    bool m_FirstCall = true;
    bool m_bWasMoving = false;
};
