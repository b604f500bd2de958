// What a list of the host's MIDI lets go of where it holds more than its room: the oldest controller values first, then the oldest note-ons, never a note's end, and whether ends were lost past the room.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "audiounit/CEventLetGo.h"

namespace eventletgo {
namespace {

// One letter a message: c a controller value, n a note-on, o a note-off, z a note-on of velocity
// 0, p the pedal's release, b a bank select, g a program change.
MidiPacket Packet(char kind) {
    switch (kind) {
        case 'c': return MakeMidiPacket(0, 0xB0, 1, 64);
        case 'n': return MakeMidiPacket(0, 0x90, 60, 100);
        case 'o': return MakeMidiPacket(0, 0x80, 60, 0);
        case 'z': return MakeMidiPacket(0, 0x90, 60, 0);
        case 'p': return MakeMidiPacket(0, 0xB0, 64, 0);
        case 'b': return MakeMidiPacket(0, 0xB0, 0, 1);
        default: return MakeMidiPacket(0, 0xC0, 3, 0);
    }
}

struct SCase {
    const char* list;
    size_t room;
    const char* kept;
    bool losesEnds;
    // Places what may go frees beyond the room's need.
    size_t spare = 0;
};

// Each message is numbered by its place, so that the test sees which of a kind went.
std::string Kept(const SCase& c, bool& losesEnds) {
    CEventLetGo letGo;
    const std::string list = c.list;
    for (char kind : list) letGo.Count(Packet(kind));
    letGo.Plan(c.room, c.spare);
    std::string kept;
    for (size_t i = 0; i < list.size(); ++i)
        if (letGo.Keeps(Packet(list[i]))) kept += std::string(1, list[i]) + std::to_string(i);
    losesEnds = letGo.LosesEnds();
    return kept;
}

TEST(EventLetGoTest, TheOldestOfWhatShapesTheSoundGoesFirstThenNoteOnsNeverAnEnd) {
    const SCase cases[] = {
        {"cnocn", 5, "c0n1o2c3n4", false},  // within the room: all stay
        {"cnocn", 3, "n1o2n4", false},      // both controller values go
        {"ccnocn", 4, "n2o3c4n5", false},   // the oldest controller values go first
        {"cnocn", 2, "o2n4", false},        // then the oldest note-on
        {"cnzcnp", 2, "z2p5", false},       // a velocity 0 note-on and the pedal's release are ends
        {"bgcn", 2, "b0g1", false},         // a bank select and a program change are kept
        {"onon", 1, "o0", true},            // ends past the room are lost, and told
        {"", 0, "", false},
        {"ccnocn", 6, "c0c1n2o3c4n5", false, 2},  // a spare frees nothing where all fit
        {"ccnocn", 5, "n2o3n5", false, 2},        // where one must go, two more of what may go
        {"ooocn", 4, "o0o1o2", false, 2},         // ends stay up to the whole room
    };
    for (const SCase& c : cases) {
        bool losesEnds = false;
        EXPECT_EQ(Kept(c, losesEnds), c.kept) << c.list << " in " << c.room << " spare " << c.spare;
        EXPECT_EQ(losesEnds, c.losesEnds) << c.list << " in " << c.room;
    }
}

}  // namespace
}  // namespace eventletgo
