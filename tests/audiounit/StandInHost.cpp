// A stand-in host for the Audio Unit: one engine per process in temporary folders, a unit made by
// the editor's factory, and block-wise rendering with events at absolute sample times through the
// shared host loop.
#include "tests/audiounit/StandInHost.h"

#include <algorithm>
#include <string>

#include "editor/EditorController.h"
#include "engine/CEngineGlobals.h"
#include "engine/CEngineInterface.h"
#include "foundation/CLivePresetInterface.h"
#include "library/CPresetManager.h"
#include "platform/foundation/PlatformEnvironment.h"
#include "support/LibraryServicesFixture.h"
#include "support/TestPaths.h"
#include "tests/support/TestSupport.h"

namespace hosttest {

// Each helper here that touches the engine calls this first, so a test may start with whichever it
// needs; the static flag turns later calls into no-ops.
void PrepareProcess() {
    static bool prepared = false;
    if (prepared) return;
    prepared = true;
    // The engine keeps writing below these until the process ends.
    testsupport::UsePlatformFoldersBelow(testsupport::ProcessFolder());
    // The folders must be redirected before this call, or the engine would start on the real
    // platform folders.
    testsupport::StartEngine(static_cast<eHostTypes>(0), 1, 0, static_cast<ePlatformTypes>(0), 44100);
    // The host's checks measure the unit over the bare parameter defaults, not the factory
    // sound a new unit would otherwise load.
    CEngineGlobals::SetDefaultPreset("");
}

// The process is prepared first because the engine must be running before its setting can be read.
// The old value is saved before the new one is written, so nested instances unwind correctly: each
// restores what it found.
InputChannel::InputChannel(int value) {
    PrepareProcess();
    m_nBefore = CEngineInterface::Instance()->GetMidiInputChannel();
    Set(value);
}

InputChannel::~InputChannel() { Set(m_nBefore); }

void InputChannel::Set(int value) { CEngineInterface::Instance()->SetMidiInputChannel(value); }

HostEvent Midi(int64_t time, uint8_t status, uint8_t data1, uint8_t data2) {
    return HostEvent{time, MakeMIDIRenderEvent(time, status, data1, data2)};
}

HostEvent Parameter(int64_t time, AUParameterAddress address, AUValue value) {
    return HostEvent{time, MakeParameterRenderEvent(time, address, value)};
}

// If no unit can be made, the failure is recorded and the constructor returns early with the loop
// still null, so such a host must not be rendered.
StandInHost::StandInHost(bool effect, double sampleRate) : rate(sampleRate) {
    PrepareProcess();
    m_pController = MakeEditorController();
    AudioComponentDescription description;
    description.componentType = effect ? kAudioUnitType_MusicEffect : kAudioUnitType_MusicDevice;
    NSError error;
    m_pUnit = m_pController->createAudioUnitWithComponentDescription(description, &error);
    if (!m_pUnit) {
        ADD_FAILURE() << "no unit: " << error.localizedDescription;
        return;
    }
    // Bus formats have to be set before render resources are allocated; an audio unit refuses
    // format changes afterwards.
    auto format = AVAudioFormat::initStandardFormatWithSampleRate(rate, 2);
    EXPECT_TRUE(m_pUnit->outputBusses()->objectAtIndexedSubscript(0)->setFormat(format, nullptr));
    if (effect) {
        EXPECT_TRUE(m_pUnit->inputBusses()->objectAtIndexedSubscript(0)->setFormat(format, nullptr));
    }
    EXPECT_TRUE(m_pUnit->allocateRenderResourcesAndReturnError(&error)) << error.localizedDescription;
    m_pLoop = std::make_unique<CHostLoop>(*m_pUnit);
    // Sized once for the largest call, so the pull block never allocates while rendering and its
    // pointers stay valid.
    m_InLeft.assign(MirovelAUv3AudioUnit::kMaxFrames, 0.0f);
    m_InRight.assign(MirovelAUv3AudioUnit::kMaxFrames, 0.0f);
    // The block captures this, so the host must stay at its address. It reads input at each pull,
    // so a test can set or replace the generator after construction.
    m_PullBlock = [this](AudioUnitRenderActionFlags*, const AudioTimeStamp* timestamp, AUAudioFrameCount frames,
                         NSInteger, AudioBufferList* list) -> AUAudioUnitStatus {
        // Input is indexed by absolute sample time, which keeps it continuous however the calls
        // are split: a pull at 512 takes input(515) for its fourth frame.
        const int64_t start = static_cast<int64_t>(timestamp->mSampleTime);
        for (uint32_t i = 0; i < frames && i < m_InLeft.size(); ++i) {
            const float v = input ? input(start + i) : 0.0f;
            m_InLeft[i] = v;
            m_InRight[i] = v;
        }
        // The host hands its own buffers, as hosts may.
        if (list->mNumberBuffers > 0) list->mBuffers[0].mData = m_InLeft.data();
        if (list->mNumberBuffers > 1) list->mBuffers[1].mData = m_InRight.data();
        return noErr;
    };
}

StandInHost::~StandInHost() {
    if (m_pUnit) m_pUnit->deallocateRenderResources();
}

AUAudioUnitStatus StandInHost::Call(uint32_t frames, const std::vector<HostEvent>& events) {
    m_pLoop->SetEvents(events);
    return CallWithEvents(frames);
}

// A failed call appends nothing and leaves the time alone. Output length and sampleTime thus
// advance together, and with the time starting at 0, index n in left is sample time n.
AUAudioUnitStatus StandInHost::CallWithEvents(uint32_t frames) {
    auto outputs = AllocateAudioBufferList(2);
    // The host leaves the data pointers null: the unit lends its own buffers.
    const AUAudioUnitStatus status =
        m_pLoop->Render(sampleTime, frames, *outputs, offerPullBlock ? &m_PullBlock : nullptr);
    if (status != noErr) return status;
    const float* l = static_cast<const float*>(outputs->mBuffers[0].mData);
    const float* r = static_cast<const float*>(outputs->mBuffers[1].mData);
    // Copied at once, since the buffers belong to the unit and the next call may reuse them.
    left.insert(left.end(), l, l + frames);
    right.insert(right.end(), r, r + frames);
    sampleTime += frames;
    return status;
}

// Events are handed over once for the whole run, with absolute times. The list of lengths must not
// be empty and must contain a nonzero length, or the loop cannot advance.
AUAudioUnitStatus StandInHost::Render(int64_t total, const std::vector<uint32_t>& blocks,
                                      const std::vector<HostEvent>& events) {
    const int64_t end = sampleTime + total;
    m_pLoop->SetEvents(events);
    size_t k = 0;
    while (sampleTime < end) {
        uint32_t frames = blocks[k++ % blocks.size()];
        // The last call is shortened to end exactly on time: 1000 frames in blocks of 512 give
        // calls of 512 and 488.
        if (sampleTime + frames > end) frames = static_cast<uint32_t>(end - sampleTime);
        const AUAudioUnitStatus status = CallWithEvents(frames);
        if (status != noErr) return status;
    }
    return noErr;
}

std::string FactoryPresetPath(const std::string& file) {
    return testpaths::TestsSourceDir() + "/../resources/Presets/" + file + ".tvpr";
}

void AssignProgram(int bank, int program, const std::string& file) {
    PrepareProcess();
    CPresetManager* library = testsupport::LibraryServicesOf().presets;
    ASSERT_NE(library, nullptr);
    // Bank 0, program 1 is named "Program0.1".
    const std::string name = "Program" + std::to_string(bank) + "." + std::to_string(program);
    SPresetMetadata* record =
        library->AddPreset(CLivePresetInterface::kVersion, 0, true, FactoryPresetPath(file).c_str(), name.c_str(), 0,
                           "", "", "", "", "", "");
    ASSERT_NE(record, nullptr);
    library->SetProgramInMidiBank(bank, program, record);
}

void AssignOrganAndLead() {
    static bool assigned = false;
    if (assigned) return;
    AssignProgram(0, 0, "Keys/Church Organ");
    AssignProgram(0, 1, "Synth Lead/Soft Sine Lead");
    assigned = true;
}

// The result is not divided by the window length: a sine of amplitude 0.5 at f over 1000 samples
// gives about 250. Compare only windows of equal length, or ratios within one window.
double MagnitudeAt(const std::vector<float>& x, size_t from, size_t to, double f, double rate) {
    const double w = 2.0 * M_PI * f / rate;
    const double c = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (size_t i = from; i < to && i < x.size(); ++i) {
        const double s0 = x[i] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // Rounding can push a near-zero power slightly below zero, which would make the root NaN.
    return std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2));
}

double PeakFrequency(const std::vector<float>& x, size_t from, size_t to, double lo, double hi, double rate) {
    // Starting below any magnitude lets the first frequency win even on silence, so the result is
    // then lo; ties keep the lower frequency.
    double best = lo, bestMagnitude = -1.0;
    for (double f = lo; f <= hi; f += 0.25) {
        const double m = MagnitudeAt(x, from, to, f, rate);
        if (m > bestMagnitude) {
            bestMagnitude = m;
            best = f;
        }
    }
    return best;
}

double Rms(const std::vector<float>& x, size_t from, size_t to) {
    double sum = 0.0;
    size_t n = 0;
    for (size_t i = from; i < to && i < x.size(); ++i, ++n) sum += static_cast<double>(x[i]) * x[i];
    // An empty range, or one starting past the end, gives 0 instead of dividing by zero.
    return n > 0 ? std::sqrt(sum / static_cast<double>(n)) : 0.0;
}

double Decibels(const StandInHost& host, int64_t from, int64_t frames) {
    const size_t a = static_cast<size_t>(from), b = static_cast<size_t>(from + frames);
    const double l = Rms(host.left, a, b), r = Rms(host.right, a, b);
    // Averages the power of both sides: 0.1 on each gives -20 dB, 0.1 on one side alone about -23
    // dB.
    const double rms = std::sqrt((l * l + r * r) / 2.0);
    return rms > 0.0 ? 20.0 * std::log10(rms) : -999.0;
}

int64_t FirstAbove(const std::vector<float>& x, float threshold) {
    for (size_t i = 0; i < x.size(); ++i)
        if (std::fabs(x[i]) > threshold) return static_cast<int64_t>(i);
    return -1;
}

// Zero passes and so does an empty vector, so check separately that something was rendered.
bool AllFiniteAndNormal(const std::vector<float>& x) {
    for (float v : x)
        if (!std::isfinite(v) || (v != 0.0f && std::fpclassify(v) == FP_SUBNORMAL)) return false;
    return true;
}

}  // namespace hosttest
