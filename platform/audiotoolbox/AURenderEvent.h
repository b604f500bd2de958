// The events a host hands to a render call: a linked list of parameter, ramp, MIDI and system-exclusive events.
#pragma once

#include <cstdint>

#include "platform/audiotoolbox/AudioToolboxTypes.h"

enum AURenderEventType : uint8_t {
    AURenderEventParameter = 1,
    AURenderEventParameterRamp = 2,
    AURenderEventMIDI = 8,
    AURenderEventMIDISysEx = 9,
};

union AURenderEvent;

// The fields every event starts with. eventSampleTime is an absolute sample time, on the same
// clock as the render call's time stamp.
struct AURenderEventHeader {
    const AURenderEvent* next = nullptr;
    AUEventSampleTime eventSampleTime = 0;
    AURenderEventType eventType = AURenderEventParameter;
    uint8_t reserved = 0;
};

struct AUParameterEvent {
    const AURenderEvent* next = nullptr;
    AUEventSampleTime eventSampleTime = 0;
    AURenderEventType eventType = AURenderEventParameter;
    uint8_t reserved[3] = {0, 0, 0};
    AUAudioFrameCount rampDurationSampleFrames = 0;
    AUParameterAddress parameterAddress = 0;
    AUValue value = 0.0f;
};

struct AUMIDIEvent {
    const AURenderEvent* next = nullptr;
    AUEventSampleTime eventSampleTime = 0;
    AURenderEventType eventType = AURenderEventMIDI;
    uint8_t reserved = 0;
    uint16_t length = 3;
    uint8_t cable = 0;
    uint8_t data[3] = {0, 0, 0};
};

union AURenderEvent {
    AURenderEventHeader head;
    AUParameterEvent parameter;
    AUMIDIEvent MIDI;

    AURenderEvent() : head() {}
};

// Builders for hosts and tests; next stays null until the host links the list.
inline AURenderEvent MakeMIDIRenderEvent(AUEventSampleTime time, uint8_t status, uint8_t data1, uint8_t data2,
                                         AURenderEventType type = AURenderEventMIDI) {
    AURenderEvent event;
    event.MIDI = AUMIDIEvent{};
    event.MIDI.eventSampleTime = time;
    event.MIDI.eventType = type;
    event.MIDI.data[0] = status;
    event.MIDI.data[1] = data1;
    event.MIDI.data[2] = data2;
    return event;
}

inline AURenderEvent MakeParameterRenderEvent(AUEventSampleTime time, AUParameterAddress address, AUValue value,
                                              bool ramp = false, AUAudioFrameCount rampFrames = 0) {
    AURenderEvent event;
    event.parameter = AUParameterEvent{};
    event.parameter.eventSampleTime = time;
    event.parameter.eventType = ramp ? AURenderEventParameterRamp : AURenderEventParameter;
    event.parameter.rampDurationSampleFrames = rampFrames;
    event.parameter.parameterAddress = address;
    event.parameter.value = value;
    return event;
}

// Links events[0] -> events[1] -> ... and returns the head (null for none).
inline const AURenderEvent* LinkRenderEvents(AURenderEvent* events, int count) {
    for (int i = 0; i < count; ++i) events[i].head.next = i + 1 < count ? &events[i + 1] : nullptr;
    return count > 0 ? &events[0] : nullptr;
}
