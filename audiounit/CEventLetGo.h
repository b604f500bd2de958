// What a list of MIDI waiting for the engine (a host's, the app's input, what the editor played) lets go of where it holds more than its room: the oldest of what only shapes the sound first, then the oldest note-ons, never a note's end.
#pragma once

#include <cstddef>

#include "engine/MidiPacket.h"

// A first pass counts the messages in their order, Plan sizes the let-go for the room, and a
// second pass in the same order asks of each whether it stays. A note's end, a program change and
// a system message are kept while the room lasts; those beyond it are the only ones lost, and
// LosesEnds then tells the owner to end what they would have ended (a turn-off), so that no
// note sounds for ever.
class CEventLetGo {
public:
    void Count(const MidiPacket& packet) {
        ++m_nCount;
        if (ShapesSound(packet))
            ++m_nShaping;
        else if (IsNoteOn(packet))
            ++m_nNoteOns;
    }

    // spare: where the room must let go at all, the places beyond its need that what may go frees
    // as well, so that a list that fills a message at a time lets go once for many messages
    // rather than once for each; what cannot go still stays up to the whole room.
    void Plan(size_t room, size_t spare = 0) {
        size_t excess = m_nCount > room ? m_nCount - room + spare : 0;
        m_nShapingToGo = excess < m_nShaping ? excess : m_nShaping;
        excess -= m_nShapingToGo;
        m_nNoteOnsToGo = excess < m_nNoteOns ? excess : m_nNoteOns;
        m_nPlaces = room;
    }

    bool Keeps(const MidiPacket& packet) {
        if (m_nShapingToGo > 0 && ShapesSound(packet)) {
            --m_nShapingToGo;
            return false;
        }
        if (m_nNoteOnsToGo > 0 && IsNoteOn(packet)) {
            --m_nNoteOnsToGo;
            return false;
        }
        if (m_nPlaces == 0) {
            m_bLosesEnds = true;
            return false;
        }
        --m_nPlaces;
        return true;
    }

    bool LosesEnds() const { return m_bLosesEnds; }

private:
    size_t m_nCount = 0;
    size_t m_nShaping = 0;
    size_t m_nNoteOns = 0;
    size_t m_nShapingToGo = 0;
    size_t m_nNoteOnsToGo = 0;
    size_t m_nPlaces = 0;
    bool m_bLosesEnds = false;
};
