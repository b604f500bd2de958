// The blocks through which a host and an Audio Unit call each other during rendering.
#pragma once

#include <functional>

#include "platform/audiotoolbox/AURenderEvent.h"
#include "platform/audiotoolbox/AudioToolboxTypes.h"

// The host's tempo and meter: (tempo, numerator, denominator, beat position, sample offset to
// the next beat, measure downbeat position); null arguments are not asked for. true when the
// host filled what it could.
using AUHostMusicalContextBlock = std::function<bool(
    double* currentTempo, double* timeSignatureNumerator, NSInteger* timeSignatureDenominator,
    double* currentBeatPosition, NSInteger* sampleOffsetToNextBeat, double* currentMeasureDownbeatPosition)>;

// The host's transport: (flags, sample position, cycle start beat, cycle end beat).
using AUHostTransportStateBlock =
    std::function<bool(AUHostTransportStateFlags* transportStateFlags, double* currentSamplePosition,
                       double* cycleStartBeatPosition, double* cycleEndBeatPosition)>;

// MIDI from the unit to the host: (sample time, cable, length, bytes).
using AUMIDIOutputEventBlock =
    std::function<OSStatus(AUEventSampleTime eventSampleTime, uint8_t cable, NSInteger length, const uint8_t* midi)>;

// An effect pulls its input from the host through this block into the list it passes.
using AURenderPullInputBlock = std::function<AUAudioUnitStatus(
    AudioUnitRenderActionFlags* actionFlags, const AudioTimeStamp* timestamp, AUAudioFrameCount frameCount,
    NSInteger inputBusNumber, AudioBufferList* inputData)>;

// The unit's render call. The events are the host's list for this call (null for none); the
// pull block is null when the host offers none. On this platform the host hands its event
// list straight to the call; there is no separate scheduling of events.
using AUInternalRenderBlock = std::function<AUAudioUnitStatus(
    AudioUnitRenderActionFlags* actionFlags, const AudioTimeStamp* timestamp, AUAudioFrameCount frameCount,
    NSInteger outputBusNumber, AudioBufferList* outputData, const AURenderEvent* realtimeEventListHead,
    const AURenderPullInputBlock* pullInputBlock)>;

// What the host calls: the unit's render call behind the platform's checks.
using AURenderBlock = AUInternalRenderBlock;
