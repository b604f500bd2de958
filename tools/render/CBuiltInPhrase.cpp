// The short phrase the render tool plays when it is given no MIDI file: a standard MIDI file made
// in memory.
#include "tools/render/CBuiltInPhrase.h"

#include <algorithm>

namespace {

// Lays the phrase out as notes with start and length in ticks, splits each into an on and an off
// event, sorts these by time and writes them as one MIDI track. A low note is held under eight
// arpeggio notes, then a three-note chord follows, ending at tick 3360 (3.5 seconds). The track is
// built apart from the file because its byte length has to precede it.
constexpr int kTicksPerQuarter = 480;
constexpr int kEighth = kTicksPerQuarter / 2;

struct SPhraseNote {
    int start;  // ticks
    int length;
    uint8_t key;
    uint8_t velocity;
};

// Writes a MIDI variable-length number: 7 bits per byte, highest group first, with the top bit set
// on all but the last byte. The groups come out lowest first, hence the buffer: 1440 becomes 0x8B
// 0x20. Zero still gives one byte, and four bytes limit the value to 28 bits.
void PutQuantity(std::vector<uint8_t>& out, uint32_t value) {
    uint8_t bytes[4];
    int n = 0;
    do {
        bytes[n++] = static_cast<uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0 && n < 4);
    while (n-- > 0) out.push_back(static_cast<uint8_t>(bytes[n] | (n > 0 ? 0x80 : 0)));
}

// Highest byte first, as MIDI files require: 480 in two bytes is 0x01 0xE0.
void PutBigEndian(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> CBuiltInPhrase::GetMidiFile() {
    std::vector<SPhraseNote> notes = {{0, 8 * kEighth, 48, 70}};
    const uint8_t arpeggio[] = {60, 64, 67, 72, 76, 72, 67, 64};
    for (int i = 0; i < 8; ++i)
        notes.push_back({i * kEighth, kEighth - 20, arpeggio[i], static_cast<uint8_t>(i % 2 == 0 ? 80 : 64)});
    for (uint8_t key : {53, 60, 69}) notes.push_back({8 * kEighth, 6 * kEighth, key, 52});

    // Note-offs sort before note-ons on the same tick, so a repeated key is released first.
    struct SEvent {
        int tick;
        bool on;
        uint8_t key;
        uint8_t velocity;
    };
    std::vector<SEvent> events;
    for (const SPhraseNote& n : notes) {
        events.push_back({n.start, true, n.key, n.velocity});
        events.push_back({n.start + n.length, false, n.key, 0});
    }
    // The stable sort keeps chord notes, which tie on tick and kind, in the order they were added.
    std::stable_sort(events.begin(), events.end(), [](const SEvent& a, const SEvent& b) {
        return a.tick != b.tick ? a.tick < b.tick : (!a.on && b.on);
    });

    std::vector<uint8_t> track = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,         // 120 BPM
                                  0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08};  // 4/4
    int tick = 0;
    for (const SEvent& e : events) {
        // Times are stored as the distance from the previous event; the sort keeps that from going
        // negative, which the unsigned cast would turn into a huge delay.
        PutQuantity(track, static_cast<uint32_t>(e.tick - tick));
        tick = e.tick;
        track.push_back(e.on ? 0x90 : 0x80);
        track.push_back(e.key);
        track.push_back(e.on ? e.velocity : 0x40);
    }
    // The end-of-track event, which a track must close with, at no delay after the last note-off.
    for (uint8_t b : {0x00, 0xFF, 0x2F, 0x00}) track.push_back(b);

    // Header of 6 bytes: format 0 and one track, with the ticks per quarter added next.
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1};
    PutBigEndian(file, kTicksPerQuarter, 2);
    for (char c : {'M', 'T', 'r', 'k'}) file.push_back(static_cast<uint8_t>(c));
    PutBigEndian(file, static_cast<uint32_t>(track.size()), 4);
    file.insert(file.end(), track.begin(), track.end());
    return file;
}
