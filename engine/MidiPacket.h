// The 14-byte MIDI event record that the hosts hand to a channel, with its sample offset in the host block.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct MidiPacket {
    // Frames from the start of the host block; the channel clamps it into the block and scales
    // it to the engine rate in place.
    uint32_t sampleOffset;
    // Carried along unchanged, never interpreted.
    uint32_t word2;
    uint8_t status;
    uint8_t data1;
    uint8_t data2;
    // The low 7 bits of a 14-bit channel pressure; meaningful only for plug-in format 1.
    uint8_t extra;
    // Carried along unchanged.
    uint8_t flag;
    uint8_t fill;
};
#pragma pack(pop)

// The channel mode messages that end every note: all sound off (120) at once, all notes off (123)
// through the release, and the omni and mono/poly switches (124 to 127), which imply all notes off.
constexpr bool EndsAllNotes(uint8_t controller) {
    return controller == 120 || (controller >= 123 && controller <= 127);
}
constexpr bool EndsAllSoundAtOnce(uint8_t controller) { return controller == 120; }

static_assert(sizeof(MidiPacket) == 14, "MidiPacket is a 14-byte packed record");
static_assert(offsetof(MidiPacket, status) == 8 && offsetof(MidiPacket, extra) == 11 &&
              offsetof(MidiPacket, flag) == 12);
