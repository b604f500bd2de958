// What a list of MIDI waiting for the engine lets go of where it holds more than its room: the
// values a later one overrides first, then the oldest of what only shapes the sound, then the
// notes struck and released within the list, then the oldest note-ons, the newest last.
#include "engine/CEventLetGo.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

namespace {

constexpr int kKeys = 16 * 128;
// The note-ons of one list that may go with their note-offs: a list of more (a call of over a
// hundred thousand notes) lets the later ones go as note-ons alone, their note-offs kept.
constexpr size_t kPairedOns = size_t{1} << 17;
// A key's state in the first pass: up (released in the list), down (held from before the list,
// or struck again while it sounds), or the note-on that struck it while it was up.
constexpr int32_t kUp = -1;
constexpr int32_t kDown = -2;
// Stamps are renewed before they run out.
constexpr uint32_t kLastStamp = 0xF0000000u;

// What a message is to the let-go, from one look at its status: a note's start or end, an end
// of every note of its channel (all of them for the sequencer's stop), what only shapes the
// sound, or the rest (bank selects, the pedal's release, program changes, system messages).
enum EKind { kOther, kNoteOn, kNoteOff, kEndsAll, kShaping };

inline EKind KindOf(const MidiPacket& packet) {
    switch (packet.status & 0xF0) {
        case 0x90: return packet.data2 != 0 ? kNoteOn : kNoteOff;
        case 0x80: return kNoteOff;
        case 0xA0:
        case 0xD0:
        case 0xE0: return kShaping;
        case 0xB0:
            if (IsBankSelect(packet)) return kOther;
            if (EndsAllNotes(packet.data1)) return kEndsAll;
            return EndsNotes(packet) ? kOther : kShaping;
        case 0xF0: return packet.status == 0xFC ? kEndsAll : kOther;
        default: return kOther;
    }
}

}  // namespace

// Read and written only within a list's passes; made zeroed.
struct CEventLetGo::STables {
    // The values of each place still to come in the list (counted in the first pass, counted down
    // in the second, so that a finished pass leaves every place at zero).
    uint32_t remaining[kValueSlots];
    // Each key's state and the stamp of the moment it was written: a key written before the
    // list's start is down, one written before an all-notes-off of its channel since is up.
    struct SKey {
        uint32_t stamp;
        int32_t on;
    } keys[kKeys];
    uint32_t channelStamps[16];
    // Whether each note-on of the list is struck and released within it.
    uint64_t paired[kPairedOns / 64];
    // The second pass: the keys whose next note-off goes with the note-on it let go.
    uint64_t offsToGo[kKeys / 64];
};

// Mapped on their own, so that their zeroed pages come in only as a list that lets go first
// writes them, as the waiting lists' own pages do: a let-go costs an instance nothing until a
// flood comes.
CEventLetGo::CEventLetGo() {
    void* tables = mmap(nullptr, sizeof(STables), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (tables == MAP_FAILED) throw std::bad_alloc();
    m_pTables = static_cast<STables*>(tables);
}

CEventLetGo::~CEventLetGo() { munmap(m_pTables, sizeof(STables)); }

void CEventLetGo::Start(const SRemoteControllers& remote) {
    STables& t = *m_pTables;
    // A second pass left unfinished left counts behind.
    if (m_nKeeps != m_nCount) std::memset(t.remaining, 0, sizeof(t.remaining));
    if (m_nStamp >= kLastStamp) {
        std::memset(t.keys, 0, sizeof(t.keys));
        m_nStamp = 0;
    }
    m_nListStamp = ++m_nStamp;
    std::fill(std::begin(t.channelStamps), std::end(t.channelStamps), m_nListStamp);
    m_Remote = remote;
    m_nCount = 0;
    m_nKeeps = 0;
    m_nOverridden = 0;
    m_nShaping = 0;
    m_nNoteOns = 0;
    m_nPairs = 0;
    m_Tally = SLetGoTally{};
}

void CEventLetGo::EndAllKeys(const MidiPacket& packet) {
    STables& t = *m_pTables;
    ++m_nStamp;
    if (packet.status == 0xFC)
        std::fill(std::begin(t.channelStamps), std::end(t.channelStamps), m_nStamp);
    else
        t.channelStamps[packet.status & 0x0F] = m_nStamp;
}

void CEventLetGo::Count(const MidiPacket& packet) { CountOne(packet); }

inline void CEventLetGo::CountOne(const MidiPacket& packet) {
    STables& t = *m_pTables;
    ++m_nCount;
    switch (KindOf(packet)) {
        case kNoteOn: {
            const size_t ordinal = m_nNoteOns++;
            if (ordinal < kPairedOns && (ordinal & 63) == 0) t.paired[ordinal >> 6] = 0;
            STables::SKey& key = t.keys[KeyOf(packet)];
            const uint32_t stamp = t.channelStamps[packet.status & 0x0F];
            // Not written since the channel's last all-notes-off: up if that was within the list.
            const bool up = key.stamp == stamp ? key.on == kUp : stamp != m_nListStamp;
            key.stamp = stamp;
            key.on = up && ordinal < kPairedOns ? static_cast<int32_t>(ordinal) : kDown;
            return;
        }
        case kNoteOff: {
            STables::SKey& key = t.keys[KeyOf(packet)];
            const uint32_t stamp = t.channelStamps[packet.status & 0x0F];
            if (key.stamp == stamp && key.on >= 0) {
                t.paired[key.on >> 6] |= uint64_t{1} << (key.on & 63);
                ++m_nPairs;
            }
            key.stamp = stamp;
            key.on = kUp;
            return;
        }
        case kEndsAll: EndAllKeys(packet); return;
        case kShaping: {
            ++m_nShaping;
            const int slot = ValueSlotOf(packet, m_Remote);
            if (slot >= 0 && t.remaining[slot]++ > 0) ++m_nOverridden;
            return;
        }
        default: return;
    }
}

void CEventLetGo::StartSecondPass(size_t places) {
    std::memset(m_pTables->offsToGo, 0, sizeof(m_pTables->offsToGo));
    m_nKeeps = 0;
    m_nNoteOnsSeen = 0;
    m_nPlaces = places;
    m_nOverriddenToGo = 0;
    m_nShapingToGo = 0;
    m_nPairsToGo = 0;
    m_nNoteOnsToGo = 0;
    m_bNewestGoes = false;
    m_Tally = SLetGoTally{};
}

bool CEventLetGo::IsPaired(size_t ordinal) const {
    return ordinal < kPairedOns && ((m_pTables->paired[ordinal >> 6] >> (ordinal & 63)) & 1) != 0;
}

void CEventLetGo::Plan(size_t room, size_t spare, ESpare from) {
    StartSecondPass(room);
    const size_t excess = m_nCount > room ? m_nCount - room : 0;
    if (excess == 0) return;
    // The newest note-on goes last of all, with its note-off where it has one.
    const bool newestPaired = m_nNoteOns > 0 && IsPaired(m_nNoteOns - 1);
    const size_t pairs = m_nPairs - (newestPaired ? 1 : 0);
    const size_t lone = m_nNoteOns - m_nPairs - (m_nNoteOns > 0 && !newestPaired ? 1 : 0);
    size_t want = excess + (from == ESpare::kAnyThatMayGo ? spare : 0);
    const auto take = [&want](size_t available) {
        const size_t n = std::min(want, available);
        want -= n;
        return n;
    };
    m_nOverriddenToGo = std::min(want + (from == ESpare::kOverriddenOnly ? spare : 0), m_nOverridden);
    want -= std::min(want, m_nOverriddenToGo);
    m_nShapingToGo = take(m_nShaping - m_nOverridden);
    // Two places a note.
    m_nPairsToGo = std::min((want + 1) / 2, pairs);
    want -= std::min(want, 2 * m_nPairsToGo);
    m_nNoteOnsToGo = take(lone);
    const size_t freed = m_nOverriddenToGo + m_nShapingToGo + 2 * m_nPairsToGo + m_nNoteOnsToGo;
    m_bNewestGoes = m_nNoteOns > 0 && freed < excess;
}

void CEventLetGo::PlanOverridden() {
    StartSecondPass(m_nCount);
    m_nOverriddenToGo = m_nOverridden;
}

bool CEventLetGo::Place(const MidiPacket& packet) {
    if (m_nPlaces > 0) {
        --m_nPlaces;
        return true;
    }
    if (EndsNotes(packet))
        ++m_Tally.ends;
    else
        ++m_Tally.others;
    return false;
}

bool CEventLetGo::Keeps(const MidiPacket& packet) { return KeepsOne(packet); }

inline bool CEventLetGo::KeepsOne(const MidiPacket& packet) {
    STables& t = *m_pTables;
    ++m_nKeeps;
    switch (KindOf(packet)) {
        case kNoteOn: {
            const size_t ordinal = m_nNoteOnsSeen++;
            const bool paired = IsPaired(ordinal);
            bool goes = false;
            if (ordinal + 1 == m_nNoteOns) {
                goes = m_bNewestGoes;
            } else if (paired) {
                goes = m_nPairsToGo > 0;
                if (goes) --m_nPairsToGo;
            } else {
                goes = m_nNoteOnsToGo > 0;
                if (goes) --m_nNoteOnsToGo;
            }
            if (!goes) return Place(packet);
            if (paired) {
                const int key = KeyOf(packet);
                t.offsToGo[key >> 6] |= uint64_t{1} << (key & 63);
                ++m_Tally.endedNotes;
            } else {
                ++m_Tally.noteOns;
            }
            return false;
        }
        case kNoteOff: {
            const int key = KeyOf(packet);
            const uint64_t bit = uint64_t{1} << (key & 63);
            // The note-off of a note-on let go: the note never sounded.
            if ((t.offsToGo[key >> 6] & bit) != 0) {
                t.offsToGo[key >> 6] &= ~bit;
                return false;
            }
            return Place(packet);
        }
        case kShaping: {
            const int slot = ValueSlotOf(packet, m_Remote);
            const bool overridden = slot >= 0 && t.remaining[slot] > 0 && t.remaining[slot]-- > 1;
            if (overridden && m_nOverriddenToGo > 0) {
                --m_nOverriddenToGo;
                ++m_Tally.overridden;
                return false;
            }
            if (!overridden && m_nShapingToGo > 0) {
                --m_nShapingToGo;
                ++m_Tally.shaping;
                return false;
            }
            return Place(packet);
        }
        default: return Place(packet);
    }
}

void CEventLetGo::CountAll(const MidiPacket* packets, size_t count) {
    for (size_t i = 0; i < count; ++i) CountOne(packets[i]);
}

size_t CEventLetGo::KeepAll(MidiPacket* packets, size_t count) {
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i) {
        const MidiPacket packet = packets[i];
        if (KeepsOne(packet)) packets[kept++] = packet;
    }
    return kept;
}
