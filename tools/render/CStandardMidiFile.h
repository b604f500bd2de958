// A standard MIDI file (format 0 or 1) read into one time-ordered list of channel events with its tempo map.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One channel message of the file: note on and off, polyphonic and channel pressure,
// controller, program change or pitch bend. System-exclusive and meta events other than tempo
// and time signature are read past and not kept.
struct SMidiFileEvent {
    uint64_t tick = 0;
    double seconds = 0.0;
    uint8_t status = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0;  // 0 for the two-byte messages
    uint16_t track = 0;
};

// A tempo in force from a tick on.
struct SMidiTempoPoint {
    uint64_t tick = 0;
    double seconds = 0.0;
    uint32_t microsecondsPerQuarter = 500000;
};

// A time signature in force from a tick on; the denominator as a note value (4 = quarter).
struct SMidiTimeSignature {
    uint64_t tick = 0;
    double seconds = 0.0;
    int numerator = 4;
    int denominator = 4;
};

// Every length in the file is checked against the bytes that are there; a fault gives false
// and a message that says where it is. Running status is followed, also across meta and
// system-exclusive events (which by the standard end it) for files that rely on that. Chunks of other types between the tracks are skipped. Events of all tracks
// are merged by tick; events on the same tick keep track order, then file order.
class CStandardMidiFile {
public:
    static constexpr size_t kMaxFileSize = 16u << 20;
    static constexpr size_t kMaxEvents = 4000000;
    static constexpr int kMaxTracks = 1024;

    bool LoadFile(const char* path, std::string& error);
    // name stands for the bytes in messages (a path, or a description).
    bool Parse(const uint8_t* data, size_t size, const std::string& name, std::string& error);

    int GetFormat() const { return m_nFormat; }
    int GetNumberOfTracks() const { return m_nTracks; }
    // Ticks per quarter note, or 0 for a file timed in SMPTE frames.
    int GetTicksPerQuarter() const { return m_nTicksPerQuarter; }

    const std::vector<SMidiFileEvent>& GetEvents() const { return m_Events; }
    // Never empty: the first point is at tick 0 (120 BPM unless the file sets a tempo there).
    const std::vector<SMidiTempoPoint>& GetTempoMap() const { return m_TempoMap; }
    // Never empty: the first entry is at tick 0 (4/4 unless the file says otherwise).
    const std::vector<SMidiTimeSignature>& GetTimeSignatures() const { return m_TimeSignatures; }

    double TickToSeconds(uint64_t tick) const;
    // The time of the last channel event (0 without events).
    double GetLastEventSeconds() const { return m_Events.empty() ? 0.0 : m_Events.back().seconds; }
    // The tempo in beats (quarter notes) per minute, the time signature and the position in
    // quarter notes from the start, all at a time in seconds.
    double GetTempoAt(double seconds) const;
    const SMidiTimeSignature& GetTimeSignatureAt(double seconds) const;
    double GetBeatPositionAt(double seconds) const;

private:
    bool ParseTrack(const uint8_t* data, size_t size, int track, const std::string& name, std::string& error);
    void BuildTimeline();

    int m_nFormat = 0;
    int m_nTracks = 0;
    int m_nTicksPerQuarter = 480;
    double m_fSecondsPerTick = 0.0;  // SMPTE timing only
    std::vector<SMidiFileEvent> m_Events;
    std::vector<SMidiTempoPoint> m_TempoMap;
    std::vector<SMidiTimeSignature> m_TimeSignatures;
};
