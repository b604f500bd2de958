// The 14-byte MIDI event record that the hosts hand to a channel, with its sample offset in the host block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#pragma pack(push, 1)
struct MidiPacket {
    // Frames from the start of the host block; the channel clamps it into the block and scales
    // it to the engine rate in place.
    uint32_t sampleOffset;
    // Carried along unchanged, never interpreted; but a program change a channel received holds
    // there the channel's number for it (CMidiChannel::ReceivePacket), in the channel's lists.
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

// A packet of a message with no extra bytes, at a frame.
inline MidiPacket MakeMidiPacket(uint32_t offset, uint8_t status, uint8_t data1, uint8_t data2) {
    MidiPacket packet;
    std::memset(&packet, 0, sizeof(packet));
    packet.sampleOffset = offset;
    packet.status = status;
    packet.data1 = data1;
    packet.data2 = data2;
    return packet;
}

// The channel mode messages that end every note: all sound off (120) at once, all notes off (123)
// through the release, and the omni and mono/poly switches (124 to 127), which imply all notes off.
constexpr bool EndsAllNotes(uint8_t controller) {
    return controller == 120 || (controller >= 123 && controller <= 127);
}
constexpr bool EndsAllSoundAtOnce(uint8_t controller) { return controller == 120; }

// What a message does to the notes, for the lists that must let some go where they hold too many.
inline bool IsNoteOn(const MidiPacket& packet) { return (packet.status & 0xF0) == 0x90 && packet.data2 != 0; }

// A note-off, the pedal's release, a mode message that ends every note, or the sequencer's stop.
inline bool EndsNotes(const MidiPacket& packet) {
    const int type = packet.status & 0xF0;
    if (type == 0x80 || (type == 0x90 && packet.data2 == 0) || packet.status == 0xFC) return true;
    return type == 0xB0 && (EndsAllNotes(packet.data1) || (packet.data1 == 64 && packet.data2 <= 63));
}

// A bank select's MSB or LSB, which chooses what a program change after it loads.
inline bool IsBankSelect(const MidiPacket& packet) {
    return (packet.status & 0xF0) == 0xB0 && (packet.data1 == 0 || packet.data1 == 32);
}

// A controller, the bend or a pressure, which only shapes what sounds; not a bank select.
inline bool ShapesSound(const MidiPacket& packet) {
    const int type = packet.status & 0xF0;
    if (type == 0xA0 || type == 0xD0 || type == 0xE0) return true;
    return type == 0xB0 && !IsBankSelect(packet) && !EndsNotes(packet);
}

static_assert(sizeof(MidiPacket) == 14, "MidiPacket is a 14-byte packed record");
static_assert(offsetof(MidiPacket, status) == 8 && offsetof(MidiPacket, extra) == 11 &&
              offsetof(MidiPacket, flag) == 12);
