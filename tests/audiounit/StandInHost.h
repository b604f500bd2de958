// A stand-in host for the Audio Unit: one engine per process in temporary folders, a unit made by the editor's factory, and block-wise rendering with events at absolute sample times through the shared host loop.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audiounit/CHostLoop.h"
#include "audiounit/MirovelAUv3AudioUnit.h"
#include "platform/audiotoolbox/AURenderEvent.h"

class IEditorController;

namespace hosttest {

// Points the platform's folders at a temporary folder kept until the process ends and starts
// the engine there, once per process (the engine is a process singleton).
void PrepareProcess();

using HostEvent = SHostEvent;

// The engine's "MIDI Input Channel" (0 to 15 one MIDI channel, 16 omni, 17 MPE) at a value while
// it lives, as it was afterwards. Each block takes the mode from the setting.
class InputChannel {
public:
    explicit InputChannel(int value);
    ~InputChannel();
    InputChannel(const InputChannel&) = delete;
    InputChannel& operator=(const InputChannel&) = delete;
    // The setting changed, as the settings page changes it while a unit plays.
    void Set(int value);

private:
    int m_nBefore;
};

// The setting at 17 (MPE: a voice for each member channel) while it lives.
class MpeMode : public InputChannel {
public:
    MpeMode() : InputChannel(17) {}
};

HostEvent Midi(int64_t time, uint8_t status, uint8_t data1, uint8_t data2);
HostEvent Parameter(int64_t time, AUParameterAddress address, AUValue value);

class StandInHost {
public:
    StandInHost(bool effect = false, double rate = 44100.0);
    ~StandInHost();

    MirovelAUv3AudioUnit& Unit() { return *m_pUnit; }
    IEditorController& Controller() { return *m_pController; }

    // One render call of the given length at the host's current sample time, with the events
    // whose times fall inside it; appends the output and advances the time.
    AUAudioUnitStatus Call(uint32_t frames, const std::vector<HostEvent>& events = {});
    // Renders total frames in calls of the given lengths (cycled), handing each event to the
    // call that covers its time. Stops at the first failing call and returns its status.
    AUAudioUnitStatus Render(int64_t total, const std::vector<uint32_t>& blocks,
                             const std::vector<HostEvent>& events = {});

    // The effect's input: by default silence; a generator gives sample n of the input.
    std::function<float(int64_t)> input;
    // When false, the render calls get no pull block.
    bool offerPullBlock = true;

    std::vector<float> left, right;
    int64_t sampleTime = 0;
    double rate;

private:
    // One call with the events the loop holds.
    AUAudioUnitStatus CallWithEvents(uint32_t frames);

    std::unique_ptr<IEditorController> m_pController;
    std::shared_ptr<MirovelAUv3AudioUnit> m_pUnit;
    std::unique_ptr<CHostLoop> m_pLoop;
    AURenderPullInputBlock m_PullBlock;
    std::vector<float> m_InLeft, m_InRight;
};

// A factory preset's file in the checkout, by its folder and name ("Keys/Church Organ").
std::string FactoryPresetPath(const std::string& file);
// That file as the program of the MIDI bank in the process's library (the engine prepared first).
void AssignProgram(int bank, int program, const std::string& file);
// Program 0 of MIDI bank 0 is Church Organ, program 1 Soft Sine Lead (once a process).
void AssignOrganAndLead();

// Magnitude of the frequency f in x[from, to) at the given rate (a Goertzel filter).
double MagnitudeAt(const std::vector<float>& x, size_t from, size_t to, double f, double rate);
// The frequency between lo and hi (steps of 0.25 Hz) with the largest magnitude.
double PeakFrequency(const std::vector<float>& x, size_t from, size_t to, double lo, double hi, double rate);
double Rms(const std::vector<float>& x, size_t from, size_t to);
// The level in dBFS of both sides of the host's output over frames from a frame (-999 for none).
double Decibels(const StandInHost& host, int64_t from, int64_t frames);
// The first frame whose magnitude exceeds the threshold, or -1.
int64_t FirstAbove(const std::vector<float>& x, float threshold);
bool AllFiniteAndNormal(const std::vector<float>& x);

}  // namespace hosttest
