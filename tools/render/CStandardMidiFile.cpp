// A standard MIDI file (format 0 or 1) read into one time-ordered list of channel events with its
// tempo map.
#include "tools/render/CStandardMidiFile.h"

#include <algorithm>

#include "foundation/CUserFile.h"

namespace {

// Reads a MIDI file from memory into lists of channel events, tempo changes and time signatures,
// and answers questions about tempo, metre and beat position at a given time. Parse checks the
// header and walks the chunks, and ParseTrack appends what each track holds to the shared lists,
// with times in ticks only. BuildTimeline then sorts the lists and fills in the seconds, which the
// queries by time depend on. A refused file can leave the lists partly filled, so use them only
// after Parse or LoadFile returned true.
uint32_t ReadBigEndian(const uint8_t* p, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value = (value << 8) | p[i];
    return value;
}

// A cursor over one track's bytes; every read checks that the bytes are there.
struct STrackReader {
    // The bytes belong to the caller and must outlive the reader.
    const uint8_t* data;
    size_t size;
    size_t position = 0;

    bool AtEnd() const { return position >= size; }
    bool Byte(uint8_t& out) {
        if (position >= size) return false;
        out = data[position++];
        return true;
    }
    // A variable-length quantity: at most four bytes of seven bits.
    bool Quantity(uint32_t& out, bool& tooLong) {
        // The top bit of each byte says that another follows: 0x81 0x48 gives 1 * 128 + 72 = 200.
        // When the result is false, tooLong tells a fourth byte that still asks for more from data
        // that ran out.
        out = 0;
        tooLong = false;
        for (int i = 0; i < 4; ++i) {
            uint8_t b;
            if (!Byte(b)) return false;
            out = (out << 7) | (b & 0x7F);
            if ((b & 0x80) == 0) return true;
        }
        tooLong = true;
        return false;
    }
};

// Tracks are counted from 1 in messages, and the offset is counted from the start of the track's
// data, not of the file.
std::string Where(const std::string& name, int track, size_t offset) {
    return name + ": track " + std::to_string(track + 1) + ", byte " + std::to_string(offset) + ": ";
}

}  // namespace

// The bytes live only for this call; Parse keeps copies of the values and no pointers into them.
bool CStandardMidiFile::LoadFile(const char* path, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!CUserFile::Read(path, kMaxFileSize, bytes, error)) return false;
    return Parse(bytes.data(), bytes.size(), path, error);
}

bool CStandardMidiFile::Parse(const uint8_t* data, size_t size, const std::string& name, std::string& error) {
    m_Events.clear();
    m_TempoMap.clear();
    m_TimeSignatures.clear();
    m_nFormat = 0;
    m_nTracks = 0;
    m_nTicksPerQuarter = 480;
    m_fSecondsPerTick = 0.0;

    // The size test comes first because the fixed header fields reach up to byte 13.
    if (size < 14 || data == nullptr || ReadBigEndian(data, 4) != 0x4D546864u) {  // "MThd"
        error = name + ": not a standard MIDI file (no \"MThd\" header)";
        return false;
    }
    const uint32_t headerLength = ReadBigEndian(data + 4, 4);
    // A header longer than six bytes is accepted and its extra bytes are skipped. The subtraction
    // cannot wrap, as size is at least 14 here.
    if (headerLength < 6 || headerLength > size - 8) {
        error = name + ": the header chunk's length (" + std::to_string(headerLength) + ") does not fit the file";
        return false;
    }
    const int format = static_cast<int>(ReadBigEndian(data + 8, 2));
    const int tracks = static_cast<int>(ReadBigEndian(data + 10, 2));
    const uint32_t division = ReadBigEndian(data + 12, 2);
    if (format == 2) {
        error = name + ": format 2 (independent sequences) is not supported";
        return false;
    }
    if (format != 0 && format != 1) {
        error = name + ": unknown format " + std::to_string(format);
        return false;
    }
    if (tracks < 1 || tracks > kMaxTracks || (format == 0 && tracks != 1)) {
        error = name + ": format " + std::to_string(format) + " with " + std::to_string(tracks) +
                " tracks (format 0 has one, format 1 from 1 to " + std::to_string(kMaxTracks) + ")";
        return false;
    }
    // The top bit selects the timing scheme. For 0xE728 the high byte 231 gives 256 - 231 = 25
    // frames per second and the low byte 40 ticks per frame, so a tick lasts 1 / 1000 second.
    if (division & 0x8000u) {
        // SMPTE timing: frames per second (as a negative byte) and ticks per frame.
        const int fps = 256 - static_cast<int>(division >> 8);
        const int ticksPerFrame = static_cast<int>(division & 0xFF);
        if ((fps != 24 && fps != 25 && fps != 29 && fps != 30) || ticksPerFrame == 0) {
            error = name + ": invalid SMPTE timing (" + std::to_string(fps) + " frames per second, " +
                    std::to_string(ticksPerFrame) + " ticks per frame)";
            return false;
        }
        // 29 stands for the NTSC rate of about 29.97 frames per second.
        const double framesPerSecond = fps == 29 ? 30000.0 / 1001.0 : fps;
        m_fSecondsPerTick = 1.0 / (framesPerSecond * ticksPerFrame);
        // Zero marks SMPTE timing for BuildTimeline and TickToSeconds, which then leave the tempo
        // out of the conversion.
        m_nTicksPerQuarter = 0;
    } else {
        if (division == 0) {
            error = name + ": the header gives 0 ticks per quarter note";
            return false;
        }
        m_nTicksPerQuarter = static_cast<int>(division);
    }
    m_nFormat = format;
    m_nTracks = tracks;
    // The default entries go in before any track is read, so a time before the file's first change
    // finds one. TickToSeconds steps back one entry in the tempo map and needs one at or before
    // the tick.
    m_TempoMap.push_back(SMidiTempoPoint{});
    m_TimeSignatures.push_back(SMidiTimeSignature{});

    size_t position = 8 + headerLength;
    int track = 0;
    while (track < tracks) {
        // position stays within size, since the header length and each chunk length are checked
        // before they are added, so this subtraction cannot wrap.
        if (size - position < 8) {
            error = name + ": the header announces " + std::to_string(tracks) + " tracks but the file holds " +
                    std::to_string(track);
            return false;
        }
        const uint32_t type = ReadBigEndian(data + position, 4);
        const uint32_t length = ReadBigEndian(data + position + 4, 4);
        position += 8;
        if (length > size - position) {
            error = name + ": the chunk at byte " + std::to_string(position - 8) + " declares " +
                    std::to_string(length) + " bytes, more than the file holds";
            return false;
        }
        // Chunks of other types are stepped over and do not count towards the announced tracks.
        if (type == 0x4D54726Bu) {  // "MTrk"
            if (!ParseTrack(data + position, length, track, name, error)) return false;
            ++track;
        }
        position += length;
    }
    // Has to wait for all tracks, because a tempo change in one track sets the time of events in
    // the others.
    BuildTimeline();
    return true;
}

bool CStandardMidiFile::ParseTrack(const uint8_t* data, size_t size, int track, const std::string& name,
                                   std::string& error) {
    STrackReader reader{data, size};
    // Each track counts from tick 0. The sum needs 64 bits: seventeen deltas of the largest size,
    // 268435455, already pass the 32-bit range.
    uint64_t tick = 0;
    // Zero means that no channel status was seen yet in this track; a real one is at least 0x80.
    uint8_t runningStatus = 0;
    while (!reader.AtEnd()) {
        const size_t eventStart = reader.position;
        uint32_t delta;
        bool tooLong;
        if (!reader.Quantity(delta, tooLong)) {
            error = Where(name, track, eventStart) +
                    (tooLong ? "a delta time longer than four bytes" : "the track ends inside a delta time");
            return false;
        }
        tick += delta;
        uint8_t first;
        if (!reader.Byte(first)) {
            error = Where(name, track, eventStart) + "the track ends after a delta time";
            return false;
        }
        if (first == 0xFF || first == 0xF0 || first == 0xF7) {
            // The standard ends running status here; files that go on with data bytes anyway
            // are read with the last channel status, as a file that follows it never does so.
            uint8_t metaType = 0;
            // Only a meta event has a type byte before its length.
            if (first == 0xFF && !reader.Byte(metaType)) {
                error = Where(name, track, eventStart) + "the track ends inside a meta event";
                return false;
            }
            uint32_t length;
            // Comparing with the bytes left, instead of adding length to the position, rules out
            // overflow. When Quantity fails, length is not looked at.
            if (!reader.Quantity(length, tooLong) || length > size - reader.position) {
                error = Where(name, track, eventStart) + (first == 0xFF ? "a meta event" : "a system-exclusive event") +
                        " runs past the end of the track";
                return false;
            }
            const uint8_t* body = data + reader.position;
            reader.position += length;
            // System-exclusive data is skipped, but its delta time has already been added to tick.
            if (first != 0xFF) continue;
            if (metaType == 0x2F) break;  // end of track: what follows is not part of it
            if (metaType == 0x51) {
                // A wrong length is turned into 0, so one test refuses both cases. The bytes 07 A1
                // 20 give 500000 microseconds per quarter, or 120 beats per minute. Refusing 0
                // also keeps the divisions by this value in the queries valid.
                const uint32_t micros = length == 3 ? ReadBigEndian(body, 3) : 0;
                if (micros == 0) {
                    error = Where(name, track, eventStart) + "a tempo event needs three bytes and a tempo above 0";
                    return false;
                }
                m_TempoMap.push_back(SMidiTempoPoint{tick, 0.0, micros});
            } else if (metaType == 0x58) {
                if (length < 2 || body[0] == 0 || body[1] > 6) {
                    error = Where(name, track, eventStart) + "an invalid time signature";
                    return false;
                }
                // The second byte is a power of two: 6 and 3 mean 6/8. The limit of 6 above allows
                // denominators up to 64.
                m_TimeSignatures.push_back(SMidiTimeSignature{tick, 0.0, body[0], 1 << body[1]});
            }
            continue;
        }
        uint8_t status = first;
        uint8_t data1;
        // With running status the byte already read is the first data byte. After 90 3C 64, a
        // delta time followed by 3C 00 is another message with status 90.
        if (first < 0x80) {
            if (runningStatus == 0) {
                error = Where(name, track, eventStart) + "a data byte without a status (no running status in force)";
                return false;
            }
            status = runningStatus;
            data1 = first;
        } else if (first >= 0xF0) {
            // System common and real-time bytes have no place in a file's track.
            error =
                Where(name, track, eventStart) + "status byte " + std::to_string(first) + " is not allowed in a track";
            return false;
        } else {
            runningStatus = status;
            if (!reader.Byte(data1)) {
                error = Where(name, track, eventStart) + "the track ends inside a channel message";
                return false;
            }
        }
        const int kind = status >> 4;
        uint8_t data2 = 0;
        // Program change and channel pressure carry one data byte; data2 stays 0 for them. Reading
        // a second one would swallow the next delta time.
        const bool twoDataBytes = kind != 0xC && kind != 0xD;
        if (twoDataBytes && !reader.Byte(data2)) {
            error = Where(name, track, eventStart) + "the track ends inside a channel message";
            return false;
        }
        if (data1 >= 0x80 || data2 >= 0x80) {
            error = Where(name, track, eventStart) + "a data byte above 127";
            return false;
        }
        if (m_Events.size() >= kMaxEvents) {
            error = name + ": more than " + std::to_string(kMaxEvents) + " events";
            return false;
        }
        m_Events.push_back(SMidiFileEvent{tick, 0.0, status, data1, data2, static_cast<uint16_t>(track)});
    }
    return true;
}

// The sorts must be stable: events on one tick keep their file order, so a bank select stays ahead
// of the program change it belongs to.
void CStandardMidiFile::BuildTimeline() {
    const auto byTick = [](const auto& a, const auto& b) { return a.tick < b.tick; };
    std::stable_sort(m_Events.begin(), m_Events.end(), byTick);
    std::stable_sort(m_TempoMap.begin(), m_TempoMap.end(), byTick);
    std::stable_sort(m_TimeSignatures.begin(), m_TimeSignatures.end(), byTick);
    // Of several changes on one tick the last in file order holds.
    const auto keepLast = [](auto& list) {
        // Compacts the sorted list in place, with out counting the entries kept. Ticks 0, 0, 480
        // become 0, 480, where the first is the second of the two zeros.
        size_t out = 0;
        for (size_t i = 0; i < list.size(); ++i) {
            if (out > 0 && list[out - 1].tick == list[i].tick)
                list[out - 1] = list[i];
            else
                list[out++] = list[i];
        }
        list.resize(out);
    };
    keepLast(m_TempoMap);
    keepLast(m_TimeSignatures);

    if (m_nTicksPerQuarter > 0) {
        // Each point builds on the seconds of the one before, so the order matters. With 480 ticks
        // per quarter and 500000 microseconds, a change at tick 960 falls at 960 * 0.5 / 480 = 1
        // second.
        for (size_t i = 1; i < m_TempoMap.size(); ++i) {
            const SMidiTempoPoint& previous = m_TempoMap[i - 1];
            m_TempoMap[i].seconds = previous.seconds + static_cast<double>(m_TempoMap[i].tick - previous.tick) *
                                                           previous.microsecondsPerQuarter * 1e-6 / m_nTicksPerQuarter;
        }
    } else {
        // Tempo does not move events under SMPTE timing, but the points still need their seconds
        // because GetTempoAt and GetBeatPositionAt search by time.
        for (SMidiTempoPoint& point : m_TempoMap) point.seconds = static_cast<double>(point.tick) * m_fSecondsPerTick;
    }
    // Needs the finished tempo map, since TickToSeconds reads the seconds of its points.
    for (SMidiTimeSignature& signature : m_TimeSignatures) signature.seconds = TickToSeconds(signature.tick);
    for (SMidiFileEvent& event : m_Events) event.seconds = TickToSeconds(event.tick);
}

double CStandardMidiFile::TickToSeconds(uint64_t tick) const {
    if (m_nTicksPerQuarter == 0) return static_cast<double>(tick) * m_fSecondsPerTick;
    // Half a second per quarter is 120 beats per minute, the same fallback as in GetTempoAt and
    // GetBeatPositionAt.
    if (m_TempoMap.empty()) return static_cast<double>(tick) * 0.5 / m_nTicksPerQuarter;
    // Finds the first change after the tick; the one before it is in force. If 250000 microseconds
    // hold from tick 960 at 1 second, tick 1440 at 480 per quarter gives 1 + 480 * 0.25 / 480 =
    // 1.25 seconds.
    auto next = std::upper_bound(m_TempoMap.begin(), m_TempoMap.end(), tick,
                                 [](uint64_t t, const SMidiTempoPoint& p) { return t < p.tick; });
    const SMidiTempoPoint& point = *(next - 1);
    return point.seconds +
           static_cast<double>(tick - point.tick) * point.microsecondsPerQuarter * 1e-6 / m_nTicksPerQuarter;
}

namespace {

// The entry in force at a time: the last one that starts at or before it (the first when none).
template <typename T>
const T& InForce(const std::vector<T>& list, double seconds) {
    // The list must not be empty and must ascend in seconds. An entry that starts exactly at the
    // given time is already in force.
    auto next =
        std::upper_bound(list.begin(), list.end(), seconds, [](double s, const T& entry) { return s < entry.seconds; });
    return next == list.begin() ? list.front() : *(next - 1);
}

}  // namespace

double CStandardMidiFile::GetTempoAt(double seconds) const {
    if (m_TempoMap.empty()) return 120.0;
    return 60e6 / InForce(m_TempoMap, seconds).microsecondsPerQuarter;
}

const SMidiTimeSignature& CStandardMidiFile::GetTimeSignatureAt(double seconds) const {
    // Static because the result is a reference. Otherwise it points into m_TimeSignatures, so it
    // must not be kept across another Parse.
    static const SMidiTimeSignature common;
    if (m_TimeSignatures.empty()) return common;
    return InForce(m_TimeSignatures, seconds);
}

// Adds up the beats of each stretch of constant tempo; a beat is a quarter note whatever the time
// signature. With 500000 microseconds for the first second and 250000 after it, 1.5 seconds gives
// 2 + 2 = 4 beats.
double CStandardMidiFile::GetBeatPositionAt(double seconds) const {
    if (m_TempoMap.empty()) return seconds * 2.0;
    double beats = 0.0;
    for (size_t i = 0; i < m_TempoMap.size(); ++i) {
        const SMidiTempoPoint& point = m_TempoMap[i];
        // The last tempo has no successor, so its stretch ends at the time asked for.
        const double end = i + 1 < m_TempoMap.size() ? m_TempoMap[i + 1].seconds : seconds;
        const double until = std::min(end, seconds);
        // The test keeps a time before the first point from adding negative beats; the result is
        // then 0.
        if (until > point.seconds) beats += (until - point.seconds) * 1e6 / point.microsecondsPerQuarter;
        if (end >= seconds) break;
    }
    return beats;
}
