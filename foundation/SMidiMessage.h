// The engine's internal MIDI event: a packed record of 18 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct SMidiMessage {
    // MIDI status byte, channel in the low 4 bits.
    uint8_t status;
    // The three data bytes, read through the view that fits the status.
    union {
        struct {
            uint8_t NoteNumber;
            uint8_t NoteVelocity;
        } voice;
        struct {
            uint8_t ProgramNumber;
            uint8_t Reserved;
        } program;
        struct {
            uint16_t pitchBend;
        } pitch;
        struct {
            uint8_t aftertouch;
            uint8_t aftertouchLow;
        } aftertouch;
        struct {
            uint8_t controllerNumber;
            uint8_t controllerValue;
            uint8_t controllerValueLow;
        } controller;
        struct {
            uint8_t data1;
            uint8_t data2;
            uint8_t data3;
        } data;
    } data;
    // Spare byte, 0 whenever the channel builds a message.
    uint8_t reserved;
    // Frames from the start of the host block at the engine rate; the layer replaces it by
    // the sub-block number before a voice sees the message.
    int64_t timeStamp;
    int16_t layerIndex;
    // The arpeggiator step that produced the message, -1 for none.
    int16_t arpeggiatorStep;
    // The note is tied to the previous one (legato).
    bool slide;
};
#pragma pack(pop)

static_assert(sizeof(SMidiMessage) == 18, "SMidiMessage is an 18-byte packed record");
static_assert(offsetof(SMidiMessage, timeStamp) == 5);
static_assert(offsetof(SMidiMessage, layerIndex) == 13);
static_assert(offsetof(SMidiMessage, arpeggiatorStep) == 15);
static_assert(offsetof(SMidiMessage, slide) == 17);
