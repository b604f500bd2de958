// A small LV2 host over lilv for the plug-in's tests: the build's bundle through LV2_PATH, instances with their ports, MIDI and transport sequences, state and presets.
#pragma once

#include <lilv/lilv.h>
#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/SpectrumMeasure.h"

namespace lv2test {

// The world of the build's bundle (LV2_PATH names the build's lv2 folder, or the folder
// MIROVEL_LV2_TEST_BUNDLES names), loaded once per process,
// with the user folders of the unit's library below a temporary folder of the process.
LilvWorld* World();
const LilvPlugin* Plugin(const char* uri);
LV2_URID_Map* UridMap();
LV2_URID_Unmap* UridUnmap();
// The messages plug-ins logged through the host's log feature.
std::vector<std::string> LoggedMessages();

struct SMidiEvent {
    int64_t frame = 0;  // from the instance's start
    uint8_t bytes[3] = {0, 0, 0};
};

// A transport change at a frame: tempo, metre, bar and beat in the bar, moving or not.
struct SPositionEvent {
    int64_t frame = 0;
    float tempo = 120.0f;
    float speed = 1.0f;
    int64_t bar = 0;
    float barBeat = 0.0f;
};

constexpr const char* kInstrumentURI = "urn:dravo-audio:mirovel";
constexpr const char* kEffectURI = "urn:dravo-audio:mirovel-fx";

SMidiEvent Note(int64_t frame, uint8_t status, uint8_t key, uint8_t velocity);

class CInstance {
public:
    // Null instance() when the plug-in refuses to instantiate. A feature given is handed to the
    // plug-in beside the host's own.
    CInstance(const char* uri, double rate, const LV2_Feature* feature = nullptr);
    ~CInstance();
    CInstance(const CInstance&) = delete;
    CInstance& operator=(const CInstance&) = delete;

    LilvInstance* instance() const { return m_pInstance; }
    uint32_t PortCount() const { return static_cast<uint32_t>(m_Controls.size()); }
    uint32_t PortIndex(const std::string& symbol) const;
    float& Control(const std::string& symbol) { return m_Controls[PortIndex(symbol)]; }
    // The parameter ports' symbols, in port order.
    std::vector<std::string> ParameterSymbols() const;

    // Renders frames more in host blocks of the lengths given in turn, with the events and
    // transport changes that fall in each block; a parameter change at a frame splits the block
    // there, as hosts split their cycles at automation points.
    struct SControlChange {
        int64_t frame = 0;
        std::string symbol;
        float value = 0.0f;
    };
    void Render(int64_t frames, const std::vector<uint32_t>& blocks, const std::vector<SMidiEvent>& midi = {},
                const std::vector<SPositionEvent>& positions = {}, const std::vector<SControlChange>& changes = {});
    const std::vector<float>& Left() const { return m_Left; }
    const std::vector<float>& Right() const { return m_Right; }
    int64_t Frames() const { return static_cast<int64_t>(m_Left.size()); }
    // The MIDI the plug-in sent, at frames from the instance's start.
    const std::vector<SMidiEvent>& MidiOut() const { return m_MidiOut; }
    // The frames of the plug-in's state:StateChanged notifications.
    const std::vector<int64_t>& StateChanges() const { return m_StateChanges; }
    std::vector<float>& InputLeft() { return m_InputLeft; }
    std::vector<float>& InputRight() { return m_InputRight; }

    // The host deactivates and activates the instance again (as hosts do on a session load or a
    // latency change); the frames rendered stay.
    void Reactivate();
    // The host stops running the instance (deactivates it) and starts again (activates it).
    void Deactivate();
    void Activate();

    // The plug-in's state as lilv saves it (its ports, unless left out, and the state extension's
    // keys).
    LilvState* Save(bool ports = true);
    // A saved state or a preset applied as a host applies it: the state extension's keys and the
    // ports' values.
    // With portsFirst, in the other order, as a host that loads a session sets its ports first.
    void Restore(const LilvState* state, bool portsFirst = false);

private:
    void RunBlock(uint32_t frames, const std::vector<SMidiEvent>& midi, const std::vector<SPositionEvent>& positions);

    const LilvPlugin* m_pPlugin = nullptr;
    LilvInstance* m_pInstance = nullptr;
    double m_fRate = 44100.0;
    std::vector<float> m_Controls;
    std::map<std::string, uint32_t> m_PortBySymbol;
    std::vector<uint32_t> m_ParameterPorts;
    std::vector<uint8_t> m_EventsIn, m_EventsOut;
    std::vector<float> m_BlockLeft, m_BlockRight, m_BlockInLeft, m_BlockInRight;
    std::vector<float> m_Left, m_Right, m_InputLeft, m_InputRight;
    std::vector<SMidiEvent> m_MidiOut;
    std::vector<int64_t> m_StateChanges;
    int64_t m_nFrame = 0;
    bool m_bEffect = false;
    bool m_bActive = false;
};

// The presets of a plug-in, each with its label as a host lists them (their data is not read);
// holder keeps the nodes until the caller frees it.
std::vector<std::pair<const LilvNode*, std::string>> Presets(const LilvPlugin* plugin, LilvNodes*& holder);
// MIDI bank 0 of the process's library, written before its first instance reads it: program i is
// the factory preset files[i] ("Keys/Church Organ"). False when the file could not be written.
bool AssignMidiPrograms(const std::vector<std::string>& files);
// The unit's full state as a host would save it now: the text of its "data" key.
std::string SoundOf(CInstance& instance);
// The factory preset of that label applied to the instance as a host's preset menu applies it;
// false when the plug-in has none of that label.
bool LoadPreset(CInstance& instance, const char* uri, const std::string& name);

// A standard MIDI file (format 0, 480 ticks a beat) of the events at the tempo, their frames at
// the rate rounded down to ticks.
std::string StandardMidiFile(const std::vector<SMidiEvent>& events, double tempo, double rate);
// The interleaved frames of a 32-bit float WAV file (empty when it has none); and such a file of
// a stereo signal.
std::vector<float> ReadFloatWave(const std::string& path);
bool WriteFloatWave(const std::string& path, const std::vector<float>& left, const std::vector<float>& right, int rate);

// Some tests compare renders of instances in processes of their own (the first of a process, or
// after a history of its own): they run a step, the disabled test
// DISABLED_<suite>.Run of this program, in a process of their own with the step's name and a
// folder for its files in its environment. The exit status of the step's process, whose output
// shows in the test's when it failed or reported a sanitizer's error.
int RunStep(const std::string& suite, const std::string& step, const std::string& folder);
// In the step's process: its name and folder (null outside a step).
const char* StepName();
const char* StepFolder();

using testsupport::MeasurePitch;
// The first frame at or after from whose magnitude passes the threshold; -1 for none.
int64_t FirstFrameAbove(const std::vector<float>& x, int64_t from, float threshold);
double RmsDecibels(const float* x, size_t n);

}  // namespace lv2test
