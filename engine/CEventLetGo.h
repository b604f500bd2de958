// What a list of MIDI waiting for the engine (a host's, the app's input, what the editor played, the channel's held-back list) lets go of where it holds more than its room: the values a later one overrides first, then the oldest of what only shapes the sound, then the notes struck and released within the list (each note-on with its note-off), then the oldest note-ons, the newest last; never a note's end.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/MidiPacket.h"

// The controller numbers the remote commands listen to: a later value of such a number does not
// stand in for an earlier one, which may be a command's.
struct SRemoteControllers {
    void Add(int number) {
        if (number >= 0 && number < 128) bits[number >> 6] |= uint64_t{1} << (number & 63);
    }
    bool Has(int number) const { return (bits[(number >> 6) & 1] & (uint64_t{1} << (number & 63))) != 0; }
    uint64_t bits[2] = {};
};

// Controllers whose value stands alone, so that a later value of the same number replaces it:
// not the bank selects, the data entries and their parameter selectors, the pedals and switches,
// nor the mode messages.
constexpr bool IsLevelController(int number) {
    return !(number == 0 || number == 6 || number == 32 || number == 38 || (number >= 64 && number <= 69) ||
             (number >= 96 && number <= 101) || number >= 120);
}

// A level controller, the bend, the pressure or a key's pressure: a value a later one of its
// place may override.
inline bool MayBeOverridden(const MidiPacket& packet) {
    const int type = packet.status & 0xF0;
    return type == 0xA0 || type == 0xD0 || type == 0xE0 || (type == 0xB0 && IsLevelController(packet.data1 & 0x7F));
}

// Each MIDI channel's level controllers, bend and pressure, then each channel's keys' pressure.
constexpr int kLevelSlotsPerChannel = 130;
constexpr int kValueSlots = 16 * kLevelSlotsPerChannel + 16 * 128;

// The place of a value a later one at the same place overrides, or -1: a level controller (not
// one a remote command listens to), the bend, the pressure or a key's pressure, on its channel.
inline int ValueSlotOf(const MidiPacket& packet, const SRemoteControllers& remote) {
    const int c = packet.status & 0x0F;
    switch (packet.status & 0xF0) {
        case 0xE0: return c * kLevelSlotsPerChannel + 128;
        case 0xD0: return c * kLevelSlotsPerChannel + 129;
        case 0xA0: return 16 * kLevelSlotsPerChannel + c * 128 + (packet.data1 & 0x7F);
        case 0xB0: {
            const int number = packet.data1 & 0x7F;
            return IsLevelController(number) && !remote.Has(number) ? c * kLevelSlotsPerChannel + number : -1;
        }
        default: return -1;
    }
}

// What a let-go gave up, by kind.
struct SLetGoTally {
    // Values a later one of their place overrides.
    size_t overridden = 0;
    // Other values that only shape the sound.
    size_t shaping = 0;
    // Notes struck and released within the list, each a note-on and its note-off.
    size_t endedNotes = 0;
    // Note-ons whose note-off was not in the list.
    size_t noteOns = 0;
    // Past the room with nothing else left to let go of: note ends (the owner turns the voices
    // off instead), and the rest (program changes, bank selects, system messages).
    size_t ends = 0;
    size_t others = 0;

    bool Any() const { return overridden + shaping + endedNotes + noteOns + ends + others > 0; }
    void Add(const SLetGoTally& t) {
        overridden += t.overridden;
        shaping += t.shaping;
        endedNotes += t.endedNotes;
        noteOns += t.noteOns;
        ends += t.ends;
        others += t.others;
    }
};

// Start, then a first pass counts the messages in their order, Plan sizes the let-go for the
// room, and a second pass in the same order asks of each whether it stays. Each pass costs a few
// table reads a message, whatever the list holds, so that a list of tens of thousands costs the
// render a pass over it and no more. A note-on goes with its note-off only where both wait and
// the key is known to be up before it (released earlier in the list): a key struck again while it
// sounds, or held from before the list, keeps its note-off, which ends what sounds. A note's end,
// a program change and a system message are kept while the room lasts; those beyond it are the
// only ones lost, and LosesEnds then tells the owner to end what they would have ended (a
// turn-off), so that no note sounds for ever.
//
// Its tables are made with it (off the render thread) and touched only when a list must let go.
class CEventLetGo {
public:
    CEventLetGo();
    ~CEventLetGo();
    CEventLetGo(const CEventLetGo&) = delete;
    CEventLetGo& operator=(const CEventLetGo&) = delete;

    // A new list: the controllers its remote commands listen to, which no later value overrides.
    void Start(const SRemoteControllers& remote = {});
    void Count(const MidiPacket& packet);
    // Where the spare places come from: anything that may go (the newest note-on aside), or the
    // values a later one overrides alone, so that no note and no lone value goes for them.
    enum class ESpare { kAnyThatMayGo, kOverriddenOnly };
    // spare: where the room must let go at all, the places beyond its need that it frees as well,
    // so that a list that fills a message or a block at a time lets go once for many rather than
    // once for each; what cannot go still stays up to the whole room.
    void Plan(size_t room, size_t spare = 0, ESpare from = ESpare::kAnyThatMayGo);
    // Every overridden value goes and nothing else: a list served at once, where none of them
    // would be heard.
    void PlanOverridden();
    bool Keeps(const MidiPacket& packet);
    // The same for a list in place: each counted; those kept closed up at its front, their count
    // returned.
    void CountAll(const MidiPacket* packets, size_t count);
    size_t KeepAll(MidiPacket* packets, size_t count);

    // Whether a note's end was lost past the room.
    bool LosesEnds() const { return m_Tally.ends > 0; }
    // What the second pass let go of so far.
    const SLetGoTally& Tally() const { return m_Tally; }
    // The messages counted.
    size_t Counted() const { return m_nCount; }

private:
    struct STables;
    // The index of a message's key (MIDI channel and note), for note messages.
    static int KeyOf(const MidiPacket& packet) { return (packet.status & 0x0F) * 128 + (packet.data1 & 0x7F); }
    // The passes' step for one message, which Count and CountAll, Keeps and KeepAll share.
    void CountOne(const MidiPacket& packet);
    bool KeepsOne(const MidiPacket& packet);
    // Ends every note on the channel of the message (all channels for the sequencer's stop).
    void EndAllKeys(const MidiPacket& packet);
    void StartSecondPass(size_t places);
    // Whether the note-on of that ordinal is struck and released within the list.
    bool IsPaired(size_t ordinal) const;
    // Whether the room still has a place for what may not go.
    bool Place(const MidiPacket& packet);

    STables* m_pTables;
    SRemoteControllers m_Remote;
    // Each list and each all-notes-off within it takes a stamp of its own.
    uint32_t m_nStamp = 0;
    uint32_t m_nListStamp = 0;
    size_t m_nCount = 0;
    size_t m_nKeeps = 0;
    size_t m_nOverridden = 0;
    size_t m_nShaping = 0;
    size_t m_nNoteOns = 0;
    size_t m_nPairs = 0;
    // The plan.
    size_t m_nOverriddenToGo = 0;
    size_t m_nShapingToGo = 0;
    size_t m_nPairsToGo = 0;
    size_t m_nNoteOnsToGo = 0;
    bool m_bNewestGoes = false;
    size_t m_nPlaces = 0;
    // The second pass: note-ons passed.
    size_t m_nNoteOnsSeen = 0;
    SLetGoTally m_Tally;
};
