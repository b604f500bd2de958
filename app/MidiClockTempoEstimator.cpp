// Tempo from MIDI beat clock (0xF8, 24 a quarter note): each source measures its own clock
// intervals, and the mean of every 64 kept values becomes the process's one estimate.
#include "app/MidiClockTempoEstimator.h"

#include <atomic>

#include "platform/coremidi/HostTime.h"

namespace {

// Written from the read callbacks and read from other threads, hence atomic; relaxed order is
// enough because no other data is read on the strength of this value.
std::atomic<double> g_PublishedTempo{0.0};

// Longest interval that counts: 250 ms is 10 BPM.
constexpr uint64_t kLongestIntervalMicroseconds = 250000;

// The ratio that turns host ticks into nanoseconds. It stays 1/1 when the call fails or gives a
// zero denominator, so the division by it below is never by zero.
struct STimeBase {
    uint64_t numerator = 1;
    uint64_t denominator = 1;
    STimeBase() {
        mach_timebase_info_data_t info{0, 0};
        if (mach_timebase_info(&info) == 0 && info.denom != 0) {
            numerator = info.numer;
            denominator = info.denom;
        }
    }
};

const STimeBase& TimeBase() {
    static const STimeBase base;
    return base;
}

}  // namespace

void MidiClockTempoEstimator(const MIDIPacketList* list, SMidiClockState& state) {
    if (list == nullptr) return;
    const MIDIPacket* packet = &list->packet[0];
    for (uint32_t i = 0; i < list->numPackets; ++i, packet = MIDIPacketNext(packet)) {
        if (packet->length == 0 || packet->data[0] != 0xF8) continue;
        state.currentClockTime = static_cast<double>(packet->timeStamp);
        // A packet with time 0 gives no interval, and as it also sets the previous time to 0, the
        // clock after it gives none either.
        if (state.previousClockTime > 0.0 && packet->timeStamp != 0) {
            const STimeBase& base = TimeBase();
            double difference = state.currentClockTime - state.previousClockTime;
            uint64_t ticks = difference > 0.0 ? static_cast<uint64_t>(difference) : 0;
            uint64_t microseconds = ticks * base.numerator / (base.denominator * 1000);
            // 20833 microseconds give 1000000 / 20833 / 24 * 60, about 120 BPM. Two clocks with
            // equal or backward times give 0 microseconds, so an infinite tempo, which the test
            // below drops.
            float tempo = static_cast<float>(1000000.0 / static_cast<double>(microseconds) / 24.0 * 60.0);
            if (tempo < 241.0f && microseconds <= kLongestIntervalMicroseconds) {
                state.ring[state.ringIndex] = tempo;
                if (++state.ringIndex == 64) {
                    state.ringIndex = 0;
                    double sum = 0.0;
                    for (double value : state.ring) sum += value;
                    // 0.015625 is 1/64. The ring then fills afresh, so at 120 BPM (48 clocks a
                    // second) a new mean comes about every 1.3 seconds.
                    g_PublishedTempo.store(sum * 0.015625, std::memory_order_relaxed);
                }
            }
        }
        // Moves on even when the value was dropped, so a pause costs one interval and not the ones
        // after it.
        state.previousClockTime = state.currentClockTime;
    }
}

double MidiBeatClockTempoEstimate() { return g_PublishedTempo.load(std::memory_order_relaxed); }

void ResetMidiBeatClockTempoEstimate() { g_PublishedTempo.store(0.0, std::memory_order_relaxed); }
