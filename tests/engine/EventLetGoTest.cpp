// What a list of MIDI lets go of where it holds more than its room: the values a later one overrides first (a lone one kept), then the oldest of what only shapes the sound, then notes struck and released within the list as pairs, then the oldest note-ons, the newest last, never a note's end; what it gave up, and whether ends were lost past the room.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "engine/CEventLetGo.h"

namespace eventletgo {
namespace {

// One letter a message, on MIDI channel 1 unless told: c and d values of controllers 1 and 2, e
// controller 1 on channel 2, b the bend, A and B the pressure of keys 60 and 62, r controller 20;
// n and o key 60's note-on and note-off, N and O key 62's, M a note-on of key 64, z a note-on of
// key 60 at velocity 0; p the pedal's release, a all notes off, s the sequencer's stop, k a bank
// select, g a program change.
MidiPacket Packet(char kind) {
    switch (kind) {
        case 'c': return MakeMidiPacket(0, 0xB0, 1, 64);
        case 'd': return MakeMidiPacket(0, 0xB0, 2, 64);
        case 'e': return MakeMidiPacket(0, 0xB1, 1, 64);
        case 'b': return MakeMidiPacket(0, 0xE0, 0, 96);
        case 'A': return MakeMidiPacket(0, 0xA0, 60, 50);
        case 'B': return MakeMidiPacket(0, 0xA0, 62, 50);
        case 'r': return MakeMidiPacket(0, 0xB0, 20, 127);
        case 'n': return MakeMidiPacket(0, 0x90, 60, 100);
        case 'o': return MakeMidiPacket(0, 0x80, 60, 0);
        case 'N': return MakeMidiPacket(0, 0x90, 62, 100);
        case 'O': return MakeMidiPacket(0, 0x80, 62, 0);
        case 'M': return MakeMidiPacket(0, 0x90, 64, 100);
        case 'z': return MakeMidiPacket(0, 0x90, 60, 0);
        case 'p': return MakeMidiPacket(0, 0xB0, 64, 0);
        case 'a': return MakeMidiPacket(0, 0xB0, 123, 0);
        case 's': return MakeMidiPacket(0, 0xFC, 0, 0);
        case 'k': return MakeMidiPacket(0, 0xB0, 0, 1);
        default: return MakeMidiPacket(0, 0xC0, 3, 0);
    }
}

struct SCase {
    const char* why;
    const char* list;
    size_t room;
    // Each message kept, by its letter and place.
    const char* kept;
    // What went: overridden values, other values, notes (pairs), note-ons; ends and others lost.
    SLetGoTally gone;
    // Places what may go frees beyond the room's need.
    size_t spare = 0;
    // Controller 20 is a remote command's.
    bool remote = false;
    CEventLetGo::ESpare from = CEventLetGo::ESpare::kAnyThatMayGo;
};

constexpr CEventLetGo::ESpare kOverriddenOnly = CEventLetGo::ESpare::kOverriddenOnly;

std::string Kept(CEventLetGo& letGo, const SCase& c) {
    SRemoteControllers remote;
    if (c.remote) remote.Add(20);
    letGo.Start(remote);
    const std::string list = c.list;
    for (char kind : list) letGo.Count(Packet(kind));
    letGo.Plan(c.room, c.spare, c.from);
    std::string kept;
    for (size_t i = 0; i < list.size(); ++i)
        if (letGo.Keeps(Packet(list[i]))) kept += std::string(1, list[i]) + std::to_string(i);
    return kept;
}

std::string Text(const SLetGoTally& t) {
    return std::to_string(t.overridden) + " overridden, " + std::to_string(t.shaping) + " shaping, " +
           std::to_string(t.endedNotes) + " notes, " + std::to_string(t.noteOns) + " note-ons, " +
           std::to_string(t.ends) + " ends and " + std::to_string(t.others) + " others lost";
}

// One let-go for every case, in turn, as a list's owner keeps one: no list's counts reach the next.
TEST(EventLetGoTest, ACrowdedListLetsGoInItsOrderAndNeverOfANotesEnd) {
    const SCase cases[] = {
        {"within the room all stay", "bcocn", 5, "b0c1o2c3n4", {}},
        {"the values a later one overrides, the lone bend kept", "bcccn", 3, "b0c3n4", {2}},
        {"the lone bend stays while overridden values remain", "bccccn", 5, "b0c2c3c4n5", {1}},
        {"then the oldest of the lone values", "bdccn", 2, "c3n4", {1, 2}},
        {"a controller on another channel overrides nothing", "cecn", 3, "e1c2n3", {1}},
        {"a key's pressure overrides only its own key's", "ABAn", 3, "B1A2n3", {1}},
        {"a remote command's values stand alone", "rrccn", 4, "r0r1c3n4", {1}, 0, true},
        {"without the command they are values as any", "rrccn", 4, "r1c2c3n4", {1}},
        // Key 60 is up once its note-off passed; 62 and 64 may be held from before the list.
        {"a note struck and released goes before a lone note-on", "NonoM", 3, "N0o1M4", {0, 0, 1}},
        {"a note ended by a note-on of velocity 0", "onzM", 2, "o0M3", {0, 0, 1}},
        {"after all notes off every key is up", "anoM", 2, "a0M3", {0, 0, 1}},
        {"after the sequencer's stop every key is up", "snoM", 2, "s0M3", {0, 0, 1}},
        {"a key struck again keeps its note-off", "onnoM", 4, "o0n2o3M4", {0, 0, 0, 1}},
        {"a note-on before all notes off is alone", "onaoM", 4, "o0a2o3M4", {0, 0, 0, 1}},
        {"a note-off alone stays, the note-on goes", "NO", 1, "O1", {0, 0, 0, 1}},
        {"the oldest lone note-ons, the newest kept", "noNM", 2, "o1M3", {0, 0, 0, 2}},
        {"the newest goes last, with its note-off", "oOnoNO", 2, "o0O1", {0, 0, 2}},
        {"the newest note-on goes where only ends are left", "ooon", 3, "o0o1o2", {0, 0, 0, 1}},
        {"a bank select and a program change are kept", "kgcn", 2, "k0g1", {0, 1, 0, 1}},
        {"the pedal's release is an end", "cnp", 1, "p2", {0, 1, 0, 1}},
        {"ends past the room are lost, and told", "ooo", 2, "o0o1", {0, 0, 0, 0, 1}},
        {"a program change past the room is lost", "oog", 2, "o0o1", {0, 0, 0, 0, 0, 1}},
        {"an empty list", "", 0, "", {}},
        {"a spare frees nothing where all fit", "ccnocn", 6, "c0c1n2o3c4n5", {}, 2},
        {"where one must go, two more of what may go", "ccnocn", 5, "n2o3n5", {2, 1}, 2},
        {"the spare leaves the newest note-on", "cnon", 3, "o2n3", {0, 1, 0, 1}, 4},
        {"ends stay up to the whole room, the newest note-on with them", "ooocn", 4, "o0o1o2n4", {0, 1}, 2},
        {"a spare of overridden values alone", "ccccbn", 5, "c3b4n5", {3}, 2, false, kOverriddenOnly},
        {"which takes no lone value", "cbcn", 3, "b1c2n3", {1}, 4, false, kOverriddenOnly},
        {"nor a note", "ccnon", 4, "c1n2o3n4", {1}, 4, false, kOverriddenOnly},
    };
    CEventLetGo letGo;
    for (const SCase& c : cases) {
        EXPECT_EQ(Kept(letGo, c), c.kept) << c.why << ": " << c.list << " in " << c.room;
        EXPECT_EQ(Text(letGo.Tally()), Text(c.gone)) << c.why;
        EXPECT_EQ(letGo.LosesEnds(), c.gone.ends > 0) << c.why;
    }
}

// A list served at once: every overridden value goes, nothing else, whatever the room; a list
// counted and never asked of leaves nothing behind for the next.
TEST(EventLetGoTest, AListServedAtOnceLosesOnlyItsOverriddenValues) {
    CEventLetGo letGo;
    letGo.Start();
    for (char kind : std::string("cccc")) letGo.Count(Packet(kind));
    const std::string list = "ccbAcnAoc";
    letGo.Start();
    for (char kind : list) letGo.Count(Packet(kind));
    letGo.PlanOverridden();
    std::string kept;
    for (size_t i = 0; i < list.size(); ++i)
        if (letGo.Keeps(Packet(list[i]))) kept += std::string(1, list[i]) + std::to_string(i);
    EXPECT_EQ(kept, "b2n5A6o7c8");
    EXPECT_EQ(letGo.Tally().overridden, 4u);
}

// A flood of notes struck and released, then a last note-on: the oldest notes go whole, and what
// stays is in the room, the last note-on among it; a flood past the notes the let-go pairs lets
// the later ones go as note-ons, their note-offs kept, and still keeps the newest.
TEST(EventLetGoTest, AFloodOfNotesKeepsTheNewestNoteOnAndEveryNoteOffItKeeps) {
    for (const size_t pairs : {size_t{33000}, size_t{140000}}) {
        SCOPED_TRACE(pairs);
        std::vector<MidiPacket> list;
        for (size_t i = 0; i < pairs; ++i) {
            const uint8_t key = static_cast<uint8_t>(i % 120);
            list.push_back(MakeMidiPacket(0, 0x90, key, 100));
            list.push_back(MakeMidiPacket(0, 0x80, key, 0));
        }
        list.push_back(MakeMidiPacket(0, 0x90, 124, 100));
        const size_t room = 16380;
        CEventLetGo letGo;
        letGo.Start();
        for (const MidiPacket& packet : list) letGo.Count(packet);
        letGo.Plan(room);
        std::vector<MidiPacket> kept;
        for (const MidiPacket& packet : list)
            if (letGo.Keeps(packet)) kept.push_back(packet);
        ASSERT_LE(kept.size(), room);
        EXPECT_GE(kept.size(), room - 1);
        EXPECT_FALSE(letGo.LosesEnds());
        ASSERT_FALSE(kept.empty());
        EXPECT_EQ(kept.back().data1, 124) << "the last note-on";
        EXPECT_EQ(kept.back().status, 0x90);
        // Each note-on kept has its note-off kept behind it, the last one aside.
        bool sounding[128] = {};
        for (const MidiPacket& packet : kept) sounding[packet.data1] = (packet.status & 0xF0) == 0x90;
        for (int key = 0; key < 128; ++key) EXPECT_EQ(sounding[key], key == 124) << key;
    }
}

}  // namespace
}  // namespace eventletgo
