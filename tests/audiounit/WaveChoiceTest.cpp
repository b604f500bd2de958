// Waves chosen outside a preset load: the waveform parameter shows the name of what it selects, the editor's menu lists the installed waves by category and the noise models by name, and a wavetable chosen by a parameter event plays once the engine's worker has loaded it, without a step; and after any history of choices by a host's ports and its parameter tree, preset loads over presets, state restores, resets and the deletion of the unit, every resource is held by exactly the choices that play it, and by none once the units are gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dsp/core/CRenderContext.h"
#include "dsp/core/CSynthTables.h"
#include "dsp/filters_effects/SNoiseModel.h"
#include "dsp/oscillators/CPeriodicWaveTable.h"
#include "dsp/oscillators/CWaveTableManager.h"
#include "dsp/oscillators/CWavesequence.h"
#include "editor/EditorController.h"
#include "engine/CChannelInterface.h"
#include "engine/CEngineInterface.h"
#include "engine/CEnginePresetServices.h"
#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/CLivePresetInterface.h"
#include "foundation/CLock.h"
#include "foundation/CMasterChunk.h"
#include "foundation/CParameterMetadata.h"
#include "foundation/CTarvexWorkerThread.h"
#include "foundation/KWChunkDataParser.h"
#include "foundation/PresetContainerFixtures.h"
#include "tests/audiounit/StandInHost.h"
#include "tests/support/TestSupport.h"
#include "ui/framework/UIEditorInterface.h"

namespace {

using hosttest::Midi;
using hosttest::Parameter;
using hosttest::StandInHost;

constexpr int kNoise = 5, kSingleCycles = 6, kWavetables = 8;

int InternalIndex(const char* id) { return CParameterMetadata::GetInstance()->GetMasterChunk()->GetParameterIndex(id); }
int HostIndex(const char* id) { return CParameterMetadata::GetInstance()->GetHostParameterIndex(InternalIndex(id)); }

CWaveTableManager& Manager() { return *CEngineInterface::Instance()->GetWaveTables(); }

std::string Text(StandInHost& host, const char* id, bool compact) {
    char text[128] = {};
    LivePresetInterface(host.Unit().getPreset())
        ->GetParameterText(InternalIndex(id), text, static_cast<int>(sizeof text), compact);
    return text;
}

// Renders calls of 512 frames until the wavetable is loaded (the engine's worker runs on a
// thread of its own); false when it never is.
// How long the worker may take for a load: a guard against one that never comes, not a measure (a
// loaded machine, or one under a sanitizer, takes its time; a count of calls ran out there).
std::chrono::steady_clock::time_point LoadDeadline() {
    return std::chrono::steady_clock::now() + std::chrono::seconds(60);
}

// Each pause lets the worker run on a machine whose cores are all busy.
void LetTheWorkerRun() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

// A reader's reference, taken once no unload pass holds its claim on the resource (a refused
// acquire is that claim: the pass ends within a load's time).
bool AcquireAsAReader(CResourceObject& resource) {
    for (const auto deadline = LoadDeadline(); std::chrono::steady_clock::now() < deadline; LetTheWorkerRun())
        if (resource.TryAddReference()) return true;
    return resource.TryAddReference();
}

bool RenderUntilLoaded(StandInHost& host, int sequence) {
    for (const auto deadline = LoadDeadline(); std::chrono::steady_clock::now() < deadline;) {
        if (Manager().GetWavesequence(sequence)->IsLoaded()) return true;
        if (host.Call(512) != noErr) return false;
        LetTheWorkerRun();
    }
    return Manager().GetWavesequence(sequence)->IsLoaded();
}

// Magnitude of frequency f in x[from, to) under a Hann window, whose leakage from the
// fundamental stays far below the overtones measured beside it.
double MagnitudeAt(const std::vector<float>& x, size_t from, size_t to, double f, double rate) {
    double re = 0.0, im = 0.0;
    const double n = static_cast<double>(to - from);
    for (size_t i = from; i < to; ++i) {
        const double t = static_cast<double>(i - from);
        const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * t / n);
        re += w * x[i] * std::cos(2.0 * M_PI * f * t / rate);
        im += w * x[i] * std::sin(2.0 * M_PI * f * t / rate);
    }
    return std::sqrt(re * re + im * im);
}

double LargestStep(const std::vector<float>& x, size_t from, size_t to) {
    double step = 0.0;
    for (size_t n = from + 1; n < to; ++n) step = std::max(step, std::fabs(static_cast<double>(x[n]) - x[n - 1]));
    return step;
}

TEST(WaveChoiceTest, TheWaveformParameterShowsTheNameOfWhatItSelects) {
    StandInHost host;
    const int pulse = Manager().GetWavetableIndexByName("Analog\\Pulse 25", false);
    const int vowels = Manager().GetWavesequenceIndexByName("Vocal\\Formant A To U Low", false);
    ASSERT_GE(pulse, 5) << "the factory waves are installed";
    ASSERT_GE(vowels, 0);
    // A wavetable's frames are tables too, numbered among the single cycles.
    const CWavesequence* bell = Manager().GetWavesequence(0);
    ASSERT_GE(bell->m_Frames.size(), 3u);
    const int bellFrame = bell->m_Frames[2]->m_nIndex;
    const std::string bellFrameName = std::string(bell->GetName()) + ", frame 3";
    const auto node = host.Unit().parameterTree()->parameterWithAddress(HostIndex("o1w1"));
    ASSERT_TRUE(node);
    const struct {
        int type, index;
        const char* name;
    } cases[] = {{kSingleCycles, pulse, "Pulse 25"},
                 {kWavetables, vowels, "Formant A To U Low"},
                 {kSingleCycles, 3, "Sawtooth"},
                 // A frame is told as its wavetable's, not as a waveform of its own.
                 {kSingleCycles, bellFrame, bellFrameName.c_str()},
                 // A drawn shape plays its own shape whatever the number: the text is the type's.
                 {3, pulse, "Sawtooth"},
                 {4, pulse, "Pulse"},
                 {0, vowels, "Sine"},
                 // The noise model's number is no table's.
                 {5, 1, "1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(host.Call(512, {Parameter(host.sampleTime, HostIndex("o1t1"), static_cast<float>(c.type)),
                                  Parameter(host.sampleTime, HostIndex("o1w1"), static_cast<float>(c.index))}),
                  noErr);
        EXPECT_EQ(Text(host, "o1w1", true), c.name);
        EXPECT_EQ(Text(host, "o1w1", false), c.name);
        // What a host shows for the parameter.
        EXPECT_EQ(node->stringFromValue(nullptr), c.name);
    }
}

// Of every number a host can give the waveform parameter, those of a wavetable's frames are
// labelled as frames of their wavetable, and the others by the single cycle's own name.
TEST(WaveChoiceTest, AHostSeesAWavetablesFramesAsFramesAmongTheWaveformsLabels) {
    StandInHost host;
    ASSERT_EQ(host.Call(512, {Parameter(host.sampleTime, HostIndex("o1t1"), static_cast<float>(kSingleCycles))}),
              noErr);
    const auto node = host.Unit().parameterTree()->parameterWithAddress(HostIndex("o1w1"));
    ASSERT_TRUE(node);
    ASSERT_LE(static_cast<int>(node->maxValue()) + 1, Manager().GetNumberOfWavetables());
    size_t labelledFrames = 0;
    for (int value = 0; value <= static_cast<int>(node->maxValue()); ++value) {
        char text[128] = {};
        host.Unit().getPreset()->GetParameterText(static_cast<int16_t>(value), InternalIndex("o1w1"), text,
                                                  static_cast<int>(sizeof text), true);
        const CPeriodicWaveTable* table = Manager().GetWavetable(value);
        if (table->m_pParent != nullptr) {
            EXPECT_EQ(text,
                      std::string(table->m_pParent->GetName()) + ", frame " + std::to_string(table->m_nFrameIndex + 1));
            ++labelledFrames;
        } else {
            EXPECT_EQ(text, std::string(table->GetName()));
        }
    }
    EXPECT_GT(labelledFrames, 0u);
    std::printf("%zu of %d labels name a wavetable's frame\n", labelledFrames, static_cast<int>(node->maxValue()) + 1);
}

TEST(WaveChoiceTest, TheEditorsMenuListsTheInstalledWavesByCategory) {
    StandInHost host;
    const auto singles = host.Controller().editor().getWaveformMenuEntries(kSingleCycles);
    const auto tables = host.Controller().editor().getWaveformMenuEntries(kWavetables);
    auto find = [](const std::vector<UIEditorInterface::SWaveformMenuEntry>& entries, const std::string& name) {
        return std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.name == name; });
    };
    const auto pulse = find(singles, "Pulse 25");
    ASSERT_NE(pulse, singles.end());
    EXPECT_EQ(pulse->path, "Analog");
    EXPECT_EQ(pulse->value, Manager().GetWavetableIndexByName("Analog\\Pulse 25", false));
    // A multi-sample group is one entry under its lowest member's category.
    const auto keys = find(singles, "Glass Keys");
    ASSERT_NE(keys, singles.end());
    EXPECT_EQ(keys->path, "Acoustic");
    for (const auto& e : singles) {
        EXPECT_EQ(Manager().GetWavetable(e.value)->m_pParent, nullptr) << e.name << ": a wavetable's frame";
        EXPECT_NE(e.path, "Basic") << e.name << ": the drawn shapes head the menu of their own";
    }
    ASSERT_EQ(static_cast<int>(tables.size()), Manager().GetNumberOfWavesequences());
    // The sub-oscillator's noise entries are the engine's noise models, by name.
    CEngineInterface* engine = host.Unit().getEngine();
    const auto noises = host.Controller().editor().getWaveformMenuEntries(kNoise);
    ASSERT_GT(engine->GetNumberOfNoiseModels(), 0);
    ASSERT_EQ(static_cast<int>(noises.size()), engine->GetNumberOfNoiseModels());
    for (int i = 0; i < engine->GetNumberOfNoiseModels(); ++i) {
        EXPECT_EQ(noises[static_cast<size_t>(i)].name, engine->GetNoiseModel(i)->m_szName);
        EXPECT_EQ(noises[static_cast<size_t>(i)].value, i);
    }
    const auto vowels = find(tables, "Formant A To U Low");
    ASSERT_NE(vowels, tables.end());
    EXPECT_EQ(vowels->path, "Vocal");
    EXPECT_EQ(vowels->value, Manager().GetWavesequenceIndexByName("Vocal\\Formant A To U Low", false));
}

// A held note plays a sine frame; a parameter event chooses a table nothing has loaded, whose
// first frame is the octave above.
// The note keeps sounding while the worker loads it, the first call after the load fades the
// new table in, and no sample steps further than the steady signals do.
TEST(WaveChoiceTest, AChosenWavetableSoundsOnceTheWorkerHasLoadedItWithoutAStep) {
    StandInHost host;
    CLivePresetInterface* preset = LivePresetInterface(host.Unit().getPreset());
    const int sine = Manager().GetWavesequenceIndexByName("Additive\\Harmonic Sweep", false);
    const int octave = Manager().GetWavesequenceIndexByName("Organ\\Drawbar Morph", false);
    ASSERT_GE(sine, 0);
    ASSERT_GE(octave, 0);
    // Other units of this process may have loaded it; the worker's unload pass frees it again.
    for (int pass = 0; pass < 1000 && Manager().GetWavesequence(octave)->IsLoaded(); ++pass) {
        Manager().UnloadReleasedWavesequences();
        std::this_thread::yield();
    }
    ASSERT_FALSE(Manager().GetWavesequence(octave)->IsLoaded());
    preset->SetParameterFloatValue(InternalIndex("f1bp"), 1.0f, false);  // the filter bypassed
    ASSERT_EQ(host.Call(512, {Parameter(host.sampleTime, HostIndex("o1t1"), static_cast<float>(kWavetables)),
                              Parameter(host.sampleTime, HostIndex("o1w1"), static_cast<float>(sine))}),
              noErr);
    ASSERT_TRUE(RenderUntilLoaded(host, sine));
    ASSERT_EQ(host.Call(512, {Midi(host.sampleTime, 0x90, 57, 100)}), noErr);
    ASSERT_EQ(host.Render(8192, {512}), noErr);
    const size_t steadyFrom = host.left.size() - 4096, chosenAt = host.left.size();
    const double rate = host.rate;
    auto overtones = [&](size_t from, size_t to) {
        return MagnitudeAt(host.left, from, to, 440.0, rate) / MagnitudeAt(host.left, from, to, 220.0, rate);
    };
    EXPECT_LT(overtones(steadyFrom, chosenAt), 0.06) << "a sine plays first";
    const double sineStep = LargestStep(host.left, steadyFrom, chosenAt);

    ASSERT_EQ(host.Call(512, {Parameter(host.sampleTime, HostIndex("o1w1"), static_cast<float>(octave))}), noErr);
    EXPECT_EQ(Text(host, "o1w1", true), "Drawbar Morph");
    size_t loadedAt = 0;
    for (const auto deadline = LoadDeadline(); loadedAt == 0 && std::chrono::steady_clock::now() < deadline;) {
        if (Manager().GetWavesequence(octave)->IsLoaded()) {
            loadedAt = host.left.size();
            break;
        }
        const size_t from = host.left.size();
        ASSERT_EQ(host.Call(512), noErr);
        // A call the load ended during may have begun the fade; one it ended after played the
        // table the note had all through.
        if (Manager().GetWavesequence(octave)->IsLoaded()) continue;
        EXPECT_GT(MagnitudeAt(host.left, from, host.left.size(), 220.0, rate), 0.0);
        EXPECT_LT(overtones(from, host.left.size()), 0.06);
        LetTheWorkerRun();
    }
    ASSERT_GT(loadedAt, 0u) << "the worker never loaded the chosen table";
    // The call after the load fades the new table in; once the fade is over it plays alone.
    ASSERT_EQ(host.Render(2048, {512}), noErr);
    EXPECT_GT(overtones(loadedAt, loadedAt + 512), 0.2) << "the call after the load plays the new table";
    EXPECT_GT(overtones(loadedAt + 1536, loadedAt + 2048), 5.0);
    ASSERT_EQ(host.Render(8192, {512}), noErr);
    const double octaveStep = LargestStep(host.left, host.left.size() - 4096, host.left.size());
    const double switchStep = LargestStep(host.left, chosenAt - 512, loadedAt + 2048);
    EXPECT_LE(switchStep, std::max(sineStep, octaveStep) * 1.02)
        << "sine " << sineStep << ", octave " << octaveStep << ", around the change " << switchStep;
}

}  // namespace

// Whatever order a host sets an oscillator's type and wave in, and whether the wave number
// changes at all, the note plays the wave chosen from the first call after the worker loaded it.
// A held note starts on the drawn sawtooth (type 3, wave 0), whose second harmonic is half its
// fundamental; the waves chosen have nearly none ("Harmonic Sweep" and "Sine To Saw" start on a
// sine frame, "Pulse
// 25" lacks every fourth harmonic, "Pulse 50" every even one), and "Bell Strike" is wavetable 0, the
// number already set.
TEST(WaveChoiceTest, AWaveChosenByTypeAndNumberInEitherOrderSoundsOnceLoaded) {
    hosttest::PrepareProcess();
    // Each wave is loaded by one case alone: a unit keeps what it chose while the process runs.
    const int sweep = Manager().GetWavesequenceIndexByName("Additive\\Harmonic Sweep", false);
    const int sineToSaw = Manager().GetWavesequenceIndexByName("Analog\\Sine To Saw", false);
    const int pulse = Manager().GetWavetableIndexByName("Analog\\Pulse 25", false);
    const int square = Manager().GetWavetableIndexByName("Analog\\Pulse 50", false);
    ASSERT_GE(sweep, 1);
    ASSERT_GE(sineToSaw, 1);
    ASSERT_GE(pulse, 5);
    ASSERT_GE(square, 5);
    ASSERT_EQ(std::string(Manager().GetWavesequence(0)->GetName()), "Bell Strike");
    enum eOrder { kTypeThenNumber, kNumberThenType, kTypeOnly };
    const struct {
        const char* name;
        int type, number;
        eOrder order;
        int harmonic;  // the overtone that tells the chosen wave from the sawtooth, or 0
    } cases[] = {{"wavetable, type then number", kWavetables, sweep, kTypeThenNumber, 2},
                 {"wavetable, number then type", kWavetables, sineToSaw, kNumberThenType, 2},
                 {"wavetable, the number already set", kWavetables, 0, kTypeOnly, 0},
                 {"single cycle, type then number", kSingleCycles, pulse, kTypeThenNumber, 4},
                 {"single cycle, number then type", kSingleCycles, square, kNumberThenType, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StandInHost host;
        const bool wavetable = c.type == kWavetables;
        auto resource = [&]() -> CResourceObject* {
            return wavetable ? static_cast<CResourceObject*>(Manager().GetWavesequence(c.number))
                             : static_cast<CResourceObject*>(Manager().GetWavetable(c.number));
        };
        // Other units of this process may have loaded it; the worker's unload pass frees it again.
        for (int pass = 0; pass < 1000 && resource()->IsLoaded(); ++pass) {
            wavetable ? Manager().UnloadReleasedWavesequences() : Manager().UnloadReleasedWavetables();
            std::this_thread::yield();
        }
        ASSERT_FALSE(resource()->IsLoaded());
        LivePresetInterface(host.Unit().getPreset())->SetParameterFloatValue(InternalIndex("f1bp"), 1.0f, false);
        ASSERT_EQ(host.Call(512, {Midi(host.sampleTime, 0x90, 57, 100)}), noErr);
        ASSERT_EQ(host.Render(4096, {512}), noErr);
        auto set = [&](const char* id, int value) {
            return host.Call(512, {Parameter(host.sampleTime, HostIndex(id), static_cast<float>(value))});
        };
        if (c.order == kNumberThenType) {
            ASSERT_EQ(set("o1w1", c.number), noErr);
        }
        ASSERT_EQ(set("o1t1", c.type), noErr);
        if (c.order == kTypeThenNumber) {
            ASSERT_EQ(set("o1w1", c.number), noErr);
        }
        bool loaded = false;
        for (const auto deadline = LoadDeadline(); !loaded && std::chrono::steady_clock::now() < deadline;) {
            loaded = resource()->IsLoaded();
            ASSERT_EQ(host.Call(512), noErr);
            LetTheWorkerRun();
        }
        ASSERT_TRUE(loaded) << "the worker never loaded the chosen wave";
        // Past the fade, and long enough for the worker's unload pass to have run many times.
        for (int call = 0; call < 40; ++call) {
            ASSERT_EQ(host.Call(512), noErr);
            if (call % 8 == 0) LetTheWorkerRun();
        }
        const size_t to = host.left.size(), from = to - 4096;
        EXPECT_GT(hosttest::Rms(host.left, from, to), 1e-3) << "the chosen wave sounds";
        if (c.harmonic > 0) {
            const double f0 = 220.0;
            EXPECT_LT(MagnitudeAt(host.left, from, to, f0 * c.harmonic, host.rate) /
                          MagnitudeAt(host.left, from, to, f0, host.rate),
                      0.1)
                << "the chosen wave, not the sawtooth, plays";
        }
    }
}

namespace {

// What a machine made slow does to the worker: every job waits first.
void SlowWorker() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }

}  // namespace

// An offline render waits for every load it asks for: with a wave picked by automation, a render
// whose worker is slow and one whose wave was loaded before it began give the same bits, also when
// the worker's unload pass frees the wave the type's step passes through (number 0 of the new kind,
// which the first render chose and gave up) at that very moment: the steps are never dropped.
TEST(WaveChoiceTest, AnOfflineRenderGivesTheSameBitsHoweverSlowTheWorkerLoadsTheWaveItPicks) {
    hosttest::PrepareProcess();
    // The sub-oscillator reads its table as the LFOs do; its "Waveform" mode (6) plays a single
    // cycle, here alone (the voices silent).
    const struct {
        const char* name;
        const char *typeId, *waveId;
        int type, number;
        bool sub;
    } cases[] = {
        {"wavetable", "o1t1", "o1w1", kWavetables, Manager().GetWavesequenceIndexByName("Acoustic\\Pluck Decay", false),
         false},
        {"single cycle", "o1t1", "o1w1", kSingleCycles, Manager().GetWavetableIndexByName("Analog\\Pulse 33", false),
         false},
        {"sub-oscillator", "o1st", "o1sw", 6, Manager().GetWavetableIndexByName("Analog\\Pulse 40", false), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GE(c.number, c.type == kWavetables ? 0 : 5);
        const bool wavetable = c.type == kWavetables;
        CResourceObject* resource = wavetable ? static_cast<CResourceObject*>(Manager().GetWavesequence(c.number))
                                              : static_cast<CResourceObject*>(Manager().GetWavetable(c.number));
        // What the type's step picks before the number's: number 0 of the new kind.
        CResourceObject* passed = wavetable ? static_cast<CResourceObject*>(Manager().GetWavesequence(0))
                                            : static_cast<CResourceObject*>(Manager().GetWavetable(0));
        auto render = [&](bool slow) {
            StandInHost host;
            host.Unit().setRenderingOffline(true);
            host.Unit().getSynth()->GetRenderContext()->SetRandomSeed(1);
            if (c.sub) {
                CLivePresetInterface* preset = LivePresetInterface(host.Unit().getPreset());
                preset->SetParameterNormalizedFloatValue(InternalIndex("o1sv"), 1.0f, false);
                preset->SetParameterNormalizedFloatValue(InternalIndex("o1vl"), 0.0f, false);
            }
            CTarvexWorkerThread::SetJobHook(slow ? SlowWorker : nullptr);
            EXPECT_EQ(host.Render(4096, {512}, {Midi(0, 0x90, 57, 100)}), noErr);
            // The unload pass's claim on it while the steps come (a single cycle's number 0 is a
            // built-in table, which the sounds hold: only the wavetable's is claimed). Units this
            // process made before may hold it; their references are set aside meanwhile.
            bool claimed = false;
            int others = 0;
            for (int i = 0; !slow && wavetable && i < 10000 && !claimed; ++i) {
                // Readers' references are not the others' to give back: only theirs are set aside.
                for (int count = passed->GetReferenceCount(); count > 0; count = passed->GetReferenceCount()) {
                    passed->RemoveReference();
                    if (passed->GetReferenceCount() == count) break;
                    ++others;
                }
                claimed = passed->BeginUnload();
                // The worker's own pass may be freeing it: it ends within a load's time.
                if (!claimed) LetTheWorkerRun();
            }
            EXPECT_EQ(claimed, !slow && wavetable);
            EXPECT_EQ(
                host.Render(16384, {512},
                            {Parameter(host.sampleTime + 100, HostIndex(c.typeId), static_cast<float>(c.type)),
                             Parameter(host.sampleTime + 100, HostIndex(c.waveId), static_cast<float>(c.number))}),
                noErr);
            if (claimed) passed->EndUnload();
            for (int i = 0; i < others; ++i) passed->AddReference();
            CTarvexWorkerThread::SetJobHook(nullptr);
            std::vector<float> out = host.left;
            out.insert(out.end(), host.right.begin(), host.right.end());
            return out;
        };
        // The worker's own pass may hold the claim meanwhile; it frees the wave as this one would.
        for (const auto deadline = LoadDeadline(); resource->IsLoaded() && std::chrono::steady_clock::now() < deadline;
             LetTheWorkerRun())
            wavetable ? Manager().UnloadReleasedWavesequences() : Manager().UnloadReleasedWavetables();
        ASSERT_FALSE(resource->IsLoaded());
        const std::vector<float> slow = render(true);
        // Loaded before the second render begins, under the test's own reference, taken as a
        // reader takes it: the worker's idle unload pass may hold its claim on the wave the slow
        // render let go of, and a reader's acquire is refused until the pass has ended.
        ASSERT_TRUE(AcquireAsAReader(*resource));
        {
            // Under the manager's lock, as the product's loads beside the worker take it.
            const CLockScope<CWaveTableManager> lock(&Manager());
            wavetable ? Manager().LoadWavesequence(c.number) : Manager().LoadWavetable(c.number);
        }
        ASSERT_TRUE(resource->IsLoaded());
        const std::vector<float> loaded = render(false);
        wavetable ? Manager().ReleaseWavesequence(c.number) : Manager().ReleaseWavetable(c.number);
        resource->RemoveReaderReference();
        ASSERT_EQ(slow.size(), loaded.size());
        size_t differing = 0;
        for (size_t i = 0; i < slow.size(); ++i) differing += slow[i] != loaded[i] ? 1 : 0;
        EXPECT_EQ(differing, 0u) << "of " << slow.size() << " samples";
        // The picked wave plays from the call with the events on: no stretch of silence.
        EXPECT_GT(hosttest::Rms(slow, 4096 + 512, 4096 + 1024), 1e-3);
    }
}

namespace wavebalance {

using hosttest::StandInHost;

constexpr int kDrawnSaw = 3, kSingleCycles = 6, kWavetables = 8;

CWaveTableManager& Manager() { return *CEngineInterface::Instance()->GetWaveTables(); }
int InternalIndex(const char* id) { return CParameterMetadata::GetInstance()->GetMasterChunk()->GetParameterIndex(id); }
int Table(const char* name) { return Manager().GetWavetableIndexByName(name, false); }
int Sequence(const char* name) { return Manager().GetWavesequenceIndexByName(name, false); }

// Every table's and wavetable's holders' references (the readers' apart), read under the
// manager's lock, which the worker's load of a chosen wave holds over its own passing reference.
std::vector<int> HolderCounts() {
    CWaveTableManager& m = Manager();
    std::vector<int> counts;
    m.Lock();
    for (int i = 0; i < m.GetNumberOfWavetables(); ++i) counts.push_back(m.GetWavetable(i)->GetHolderReferenceCount());
    for (int i = 0; i < m.GetNumberOfWavesequences(); ++i)
        counts.push_back(m.GetWavesequence(i)->GetHolderReferenceCount());
    m.Unlock();
    return counts;
}

// The units of a history, and the check that the references their choices hold are the ones
// the manager counts beyond what it counted before the first unit was made.
class Units {
public:
    Units() : m_Before(HolderCounts()) {}

    StandInHost& Make(bool effect = false) {
        m_Hosts.push_back(std::make_unique<StandInHost>(effect));
        return *m_Hosts.back();
    }
    StandInHost& operator[](size_t i) { return *m_Hosts[i]; }
    void Delete(size_t i) {
        if (i < m_Hosts.size()) m_Hosts[i].reset();
    }

    // What the live choices of the units alive hold: one reference each on the table (wave
    // type 6, or no type) or the wavetable (type 8) of the cell's number.
    std::vector<int> Chosen() const {
        CWaveTableManager& m = Manager();
        const int tables = m.GetNumberOfWavetables();
        std::vector<int> counts(static_cast<size_t>(tables + m.GetNumberOfWavesequences()), 0);
        CMasterChunk* master = CParameterMetadata::GetInstance()->GetMasterChunk();
        for (const auto& host : m_Hosts) {
            if (!host) continue;
            const CComplexMidiSynthPreset* preset = host->Unit().getPreset();
            for (int i = 0; i < preset->GetNumberOfParameters(); ++i) {
                const SParameterDefinition* d = master->GetParameter(i);
                const int32_t* cell = preset->GetParameterAddress(i);
                if (d == nullptr || !d->isWaveform || cell == nullptr) continue;
                const int32_t* type =
                    d->waveTypeParameter[0] != '\0' ? preset->GetParameterAddress(d->waveTypeParameterIndex) : nullptr;
                const int kind = type != nullptr ? *type >> 7 : kSingleCycles;
                // A number beyond its list plays the list's first wave, which its choice holds.
                auto played = [&](int count) { return *cell >= 0 && *cell < count ? *cell : 0; };
                if (kind == kSingleCycles) ++counts[static_cast<size_t>(played(tables))];
                if (kind == kWavetables) ++counts[static_cast<size_t>(tables + played(m.GetNumberOfWavesequences()))];
            }
        }
        return counts;
    }

    // The resources whose count is not what the choices hold, by name.
    std::string Imbalances() const {
        const std::vector<int> now = HolderCounts();
        const std::vector<int> chosen = Chosen();
        const int tables = Manager().GetNumberOfWavetables();
        std::ostringstream out;
        for (size_t i = 0; i < now.size() && i < m_Before.size() && i < chosen.size(); ++i) {
            const int held = now[i] - m_Before[i];
            if (held == chosen[i]) continue;
            const int index = static_cast<int>(i) - (static_cast<int>(i) < tables ? 0 : tables);
            out << (static_cast<int>(i) < tables ? "table " : "wavetable ") << index << " ("
                << (static_cast<int>(i) < tables ? Manager().GetWavetable(index)->GetName()
                                                 : Manager().GetWavesequence(index)->GetName())
                << "): held " << held << ", chosen " << chosen[i] << "; ";
        }
        return out.str();
    }

private:
    std::vector<int> m_Before;
    std::vector<std::unique_ptr<StandInHost>> m_Hosts;
};

// A host's port value (the plug-in's port, or a render event at once).
void Port(StandInHost& host, const char* id, float value) {
    host.Unit().applyHostValueAtOnce(InternalIndex(id), value);
}

// A value set through the unit's parameter tree (a host's or the editor's set).
void Tree(StandInHost& host, const char* id, float value) {
    const int address = CParameterMetadata::GetInstance()->GetHostParameterIndex(InternalIndex(id));
    const auto node = host.Unit().parameterTree()->parameterWithAddress(static_cast<AUParameterAddress>(address));
    ASSERT_TRUE(node) << id;
    node->setValue(value);
}

// A controller's move as a host's MIDI brings it, in a call of its own.
void Controller(StandInHost& host, int number, int value) {
    ASSERT_EQ(host.Call(512, {hosttest::Midi(host.sampleTime, 0xB0, static_cast<uint8_t>(number),
                                             static_cast<uint8_t>(value))}),
              noErr);
}

// A controller bound to the parameter in the live preset (as a learn or an imported binding
// gives it), on MIDI channel 1; or a global mapping of the settings, which the preset takes when
// its controllers are reset (the global mapping is gone again afterwards: the process shares it).
void Bind(StandInHost& host, int number, const char* id, bool global = false) {
    CEngineInterface* engine = host.Unit().getEngine();
    if (global) engine->AddGlobalMidiMapping(InternalIndex(id), number, 0);
    const CLockScope<CChannelInterface> lock(host.Unit().getSynth());
    CComplexMidiSynthPreset* preset = host.Unit().getPreset();
    if (global) {
        preset->ResetControllers();
        engine->RemoveGlobalMidiMapping(InternalIndex(id));
    } else {
        preset->AddControllerParameterMapping(static_cast<int16_t>(number), static_cast<int16_t>(InternalIndex(id)), 0);
    }
    ASSERT_NE(preset->GetControllerMapping(0, number), nullptr);
}

// The edit button's group actions, under the preset lock as the editor takes it.
void CopyGroup(StandInHost& host, const char* group) {
    const CLockScope<CChannelInterface> lock(host.Unit().getSynth());
    CComplexMidiSynthPreset* preset = host.Unit().getPreset();
    ASSERT_GT(preset->CopyParameterGroup(preset->GetChunkInstance(group)), 0) << group;
}
void PasteGroup(StandInHost& host, const char* group) {
    const CLockScope<CChannelInterface> lock(host.Unit().getSynth());
    CComplexMidiSynthPreset* preset = host.Unit().getPreset();
    ASSERT_EQ(preset->PasteParameterGroup(preset->GetChunkInstance(group)), 1) << group;
}
void ResetGroup(StandInHost& host, const char* group) {
    const CLockScope<CChannelInterface> lock(host.Unit().getSynth());
    CComplexMidiSynthPreset* preset = host.Unit().getPreset();
    preset->ResetParameterGroup(preset->GetChunkInstance(group));
}

// Waves among the factory's: wavetables for the oscillators, single cycles for the LFOs and the
// sub-oscillator, none of them a built-in table.
struct SWaves {
    int sweep = Sequence("Additive\\Harmonic Sweep"), drawbar = Sequence("Organ\\Drawbar Morph"),
        vowels = Sequence("Vocal\\Formant A To U Low"), pulse25 = Table("Analog\\Pulse 25"),
        pulse50 = Table("Analog\\Pulse 50"), pulse33 = Table("Analog\\Pulse 33"), pulse40 = Table("Analog\\Pulse 40");
};

// A sound with a wavetable on each oscillator, single cycles on the sub-oscillator and the LFOs.
void ChooseWaves(StandInHost& host, int osc1, int osc2, int table, int lfo) {
    Port(host, "o1t1", kWavetables);
    Port(host, "o1w1", static_cast<float>(osc1));
    Port(host, "o2w1", static_cast<float>(osc2));
    Port(host, "o2t1", kWavetables);
    Port(host, "o1st", kSingleCycles);
    Port(host, "o1sw", static_cast<float>(table));
    Port(host, "v1w1", static_cast<float>(lfo));
    Port(host, "v3w1", static_cast<float>(table));
    Port(host, "phw1", static_cast<float>(lfo));
}

std::vector<unsigned char> Saved(StandInHost& host) {
    std::vector<unsigned char> chunk;
    EXPECT_TRUE(host.Unit().getSynth()->SavePreset(chunk));
    return chunk;
}

void Load(StandInHost& host, const std::vector<unsigned char>& preset) {
    EXPECT_EQ(host.Unit().getSynth()->LoadPreset(preset.data(), static_cast<int>(preset.size())), 0);
}

// The host's choice that lands while a load is staged and before its values are applied: made
// from the preset's notice that the load is being applied, which comes under the lock a host's
// choice takes too, after the load read the file.
struct SChoiceDuringLoad {
    StandInHost* host;
    const char* id;
    float value;
    static void Choose(void* context) {
        auto* choice = static_cast<SChoiceDuringLoad*>(context);
        Port(*choice->host, choice->id, choice->value);
    }
};

struct SHistory {
    const char* id;
    const char* name;
    std::function<void(Units&, const SWaves&)> steps;
};

const SHistory kHistories[] = {
    {"NewUnits", "a new unit and an effect, deleted",
     [](Units& units, const SWaves&) {
         units.Make();
         units.Make(true);
     }},
    {"PortAndTreeChoices", "choices by the ports and the tree, changed again, between numbers and back to drawn shapes",
     [](Units& units, const SWaves& w) {
         StandInHost& a = units.Make();
         ChooseWaves(a, w.sweep, w.drawbar, w.pulse25, w.pulse50);
         EXPECT_EQ(units.Imbalances(), "");
         Tree(a, "o1w1", static_cast<float>(w.vowels));
         Tree(a, "v1w1", static_cast<float>(w.pulse33));
         // A host's value between two numbers: the cell takes the nearer.
         Port(a, "o2w1", static_cast<float>(w.vowels) + 0.6f);
         Tree(a, "v3w1", static_cast<float>(w.pulse40) - 0.3f);
         EXPECT_EQ(units.Imbalances(), "");
         Port(a, "o1t1", kSingleCycles);
         Tree(a, "o2t1", kDrawnSaw);
         Port(a, "o1st", 0.0f);
     }},
    {"PresetOverPreset", "a preset over a preset, one with drawn shapes over one with wavetables, in two units",
     [](Units& units, const SWaves& w) {
         StandInHost& a = units.Make();
         StandInHost& b = units.Make();
         const std::vector<unsigned char> plain = Saved(a);
         ChooseWaves(a, w.sweep, w.drawbar, w.pulse25, w.pulse50);
         ChooseWaves(b, w.vowels, w.sweep, w.pulse33, w.pulse40);
         const std::vector<unsigned char> waves = Saved(a);
         Load(b, waves);
         EXPECT_EQ(units.Imbalances(), "");
         Load(a, plain);
         EXPECT_EQ(units.Imbalances(), "");
         Load(a, waves);
         Load(a, waves);
         units.Delete(1);
     }},
    {"StateRestored", "a state restored onto another unit and onto itself",
     [](Units& units, const SWaves& w) {
         StandInHost& a = units.Make();
         StandInHost& b = units.Make();
         ChooseWaves(a, w.drawbar, w.vowels, w.pulse40, w.pulse25);
         ChooseWaves(b, w.sweep, w.sweep, w.pulse50, w.pulse50);
         const NSDictionary state = a.Unit().fullState();
         b.Unit().setFullState(state);
         EXPECT_EQ(units.Imbalances(), "");
         a.Unit().setFullState(b.Unit().fullState());
     }},
    {"StartOverAndDefaults", "a start-over and a reset to the defaults after choices",
     [](Units& units, const SWaves& w) {
         StandInHost& a = units.Make();
         ChooseWaves(a, w.sweep, w.drawbar, w.pulse25, w.pulse50);
         a.Unit().reset();
         EXPECT_EQ(units.Imbalances(), "");
         a.Unit().getSynth()->ResetPresetToParameterDefaults();
         EXPECT_EQ(units.Imbalances(), "");
         ChooseWaves(a, w.vowels, w.drawbar, w.pulse33, w.pulse40);
     }},
    {"FailedLoads", "a load that fails: a cut chunk, and a sound whose waves are not installed",
     [](Units& units, const SWaves& w) {
         StandInHost& a = units.Make();
         ChooseWaves(a, w.sweep, w.drawbar, w.pulse25, w.pulse50);
         std::vector<unsigned char> preset = Saved(a);
         std::vector<unsigned char> cut(preset.begin(), preset.begin() + static_cast<long>(preset.size() / 2));
         EXPECT_NE(a.Unit().getSynth()->LoadPreset(cut.data(), static_cast<int>(cut.size())), 0);
         EXPECT_EQ(units.Imbalances(), "");
         ChooseWaves(a, w.vowels, w.vowels, w.pulse33, w.pulse33);
         // The names and checksums of the waves no longer match anything: the load falls back to
         // number 0 of each kind.
         for (unsigned char& byte : preset)
             if (byte == 'P') byte = 'Q';
         a.Unit().getSynth()->LoadPreset(preset.data(), static_cast<int>(preset.size()));
     }},
    {"ChoiceBetweenReadingAndApply",
     "a host's choice between a load's reading and its apply, of a wave another unit holds too",
     [](Units& units, const SWaves& w) {
         StandInHost& a = units.Make();
         StandInHost& b = units.Make();
         ChooseWaves(a, w.sweep, w.sweep, w.pulse25, w.pulse25);
         ChooseWaves(b, w.vowels, w.sweep, w.pulse50, w.pulse25);
         const std::vector<unsigned char> preset = Saved(b);
         ChooseWaves(b, w.sweep, w.drawbar, w.pulse25, w.pulse33);
         SChoiceDuringLoad oscillator{&b, "o1w1", static_cast<float>(w.vowels)};
         CComplexMidiSynthPreset* live = b.Unit().getPreset();
         live->SetClient(&oscillator, nullptr, nullptr, nullptr, SChoiceDuringLoad::Choose);
         Load(b, preset);
         SChoiceDuringLoad lfo{&b, "v1w1", static_cast<float>(w.pulse40)};
         live->SetClient(&lfo, nullptr, nullptr, nullptr, SChoiceDuringLoad::Choose);
         Load(b, preset);
         live->SetClient(nullptr, nullptr, nullptr, nullptr, nullptr);
     }},
    {"GroupPasteAndReset", "a group copied, another wave chosen, the copy pasted back; groups reset to defaults",
     [](Units& units, const SWaves& w) {
         StandInHost& a = units.Make();
         ChooseWaves(a, w.sweep, w.drawbar, w.pulse25, w.pulse50);
         CopyGroup(a, "o1");
         Port(a, "o1w1", static_cast<float>(w.vowels));
         PasteGroup(a, "o1");
         EXPECT_EQ(units.Imbalances(), "");
         // Pasted onto the other oscillator, and an LFO's group copied and pasted back.
         PasteGroup(a, "o2");
         CopyGroup(a, "v1");
         Tree(a, "v1w1", static_cast<float>(w.pulse33));
         PasteGroup(a, "v1");
         EXPECT_EQ(units.Imbalances(), "");
         ResetGroup(a, "o1");
         ResetGroup(a, "v1");
         EXPECT_EQ(units.Imbalances(), "");
         ChooseWaves(a, w.vowels, w.sweep, w.pulse40, w.pulse33);
         ResetGroup(a, "o2");
     }},
    {"Controllers", "controllers bound to waves and to a wave type, moved through their range",
     [](Units& units, const SWaves& w) {
         StandInHost& a = units.Make();
         StandInHost& b = units.Make();
         ChooseWaves(a, w.sweep, w.drawbar, w.pulse25, w.pulse50);
         ChooseWaves(b, w.sweep, w.drawbar, w.pulse25, w.pulse50);
         Bind(a, 20, "o1w1");
         Bind(a, 21, "o1t1");
         Bind(a, 22, "v1w1");
         Bind(b, 20, "o1w1");
         for (const int value : {1, 64, 127, 0, 99}) {
             Controller(a, 20, value);
             Controller(a, 22, value);
             Controller(b, 20, 127 - value);
         }
         EXPECT_EQ(units.Imbalances(), "");
         // The type's steps: single cycles (6 of the 11 types), a drawn sawtooth, wavetables (8).
         for (const int value : {72, 38, 100, 72}) Controller(a, 21, value);
         EXPECT_EQ(units.Imbalances(), "");
         Controller(a, 20, 64);
         units.Delete(1);
     }},
    {"NumberBeyondTheList",
     "a single cycle's number beyond the wavetables' list, kept when the type steps to wavetables",
     [](Units& units, const SWaves&) {
         StandInHost& a = units.Make();
         Port(a, "o1t1", kSingleCycles);
         Port(a, "o1w1", static_cast<float>(Manager().GetNumberOfWavesequences() + 7));
         Port(a, "o1t1", kWavetables);
         EXPECT_EQ(units.Imbalances(), "");
         Port(a, "o1t1", kSingleCycles);
     }},
};

class WaveReferenceBalanceTest : public ::testing::TestWithParam<SHistory> {};

TEST_P(WaveReferenceBalanceTest, EveryWaveIsHeldByTheChoicesThatPlayItAndByNoneOnceTheUnitsAreGone) {
    hosttest::PrepareProcess();
    const SWaves waves;
    ASSERT_GE(waves.sweep, 0);
    ASSERT_GE(waves.drawbar, 0);
    ASSERT_GE(waves.vowels, 0);
    for (const int table : {waves.pulse25, waves.pulse50, waves.pulse33, waves.pulse40})
        ASSERT_GE(table, 5) << "the factory waves are installed";
    auto units = std::make_unique<Units>();
    GetParam().steps(*units, waves);
    EXPECT_EQ(units->Imbalances(), "") << "after the history";
    for (size_t i = 0; i < 2; ++i) units->Delete(i);
    EXPECT_EQ(units->Imbalances(), "") << "once the units are gone";
}

INSTANTIATE_TEST_SUITE_P(Histories, WaveReferenceBalanceTest, ::testing::ValuesIn(kHistories),
                         [](const ::testing::TestParamInfo<SHistory>& info) { return std::string(info.param.id); });

// An offline unit on oscillator 1 alone (the filter bypassed), its type set: every wave a move
// asks for is loaded before the call that asks returns, so that what a note plays is told in
// frames, whatever the worker's pace.
void Prepare(StandInHost& host, int type) {
    host.Unit().setRenderingOffline(true);
    Port(host, "f1bp", 1.0f);
    Port(host, "o1t1", static_cast<float>(type));
}

// The first eight harmonics of a note of 220 Hz over the last 4096 frames, each as its share of
// them all: what tells one wave from another whatever the level (and whether the wave has a
// fundamental at all).
std::vector<double> Overtones(const StandInHost& host) {
    const size_t to = host.left.size(), from = to - 4096;
    std::vector<double> shares;
    double sum = 0.0;
    for (int h = 1; h <= 8; ++h) {
        shares.push_back(hosttest::MagnitudeAt(host.left, from, to, 220.0 * h, host.rate));
        sum += shares.back();
    }
    for (double& share : shares) share = sum > 0.0 ? share / sum : 0.0;
    return shares;
}

double LevelDb(const StandInHost& host) {
    const size_t to = host.left.size();
    return 20.0 * std::log10(std::max(hosttest::Rms(host.left, to - 4096, to), 1e-12));
}

// A note held for `frames` from the next call.
void Note(StandInHost& host, int frames = 8192) {
    ASSERT_EQ(host.Call(512, {hosttest::Midi(host.sampleTime, 0x90, 57, 100)}), noErr);
    ASSERT_EQ(host.Render(frames - 512, {512}), noErr);
}

void Release(StandInHost& host) {
    ASSERT_EQ(host.Call(512, {hosttest::Midi(host.sampleTime, 0x80, 57, 0)}), noErr);
    ASSERT_EQ(host.Render(44100, {512}), noErr);
}

// What a fresh unit plays with the wave chosen by the host, `age` frames into a note (a
// wavetable's sound moves as its note goes on).
std::vector<double> FreshOvertones(int type, int wave, int age = 8192) {
    StandInHost fresh;
    Prepare(fresh, type);
    Port(fresh, "o1w1", static_cast<float>(wave));
    Note(fresh, age);
    return Overtones(fresh);
}

void ExpectSameWave(const std::vector<double>& played, const std::vector<double>& fresh, const char* what) {
    ASSERT_EQ(played.size(), fresh.size());
    for (size_t h = 0; h < played.size(); ++h)
        EXPECT_NEAR(played[h], fresh[h], 0.02 + 0.1 * fresh[h]) << what << ", harmonic " << h + 1;
}

// A controller bound to oscillator 1's wave, moved while a note is held: the cell names the wave
// of the list its value picks (0 to 127 spread over the list as a discrete parameter's values
// are), the choice holds it through the worker's unload passes, and the held note and the next
// one play it as a fresh unit with that wave chosen does.
TEST(WaveChoiceTest, AControllerBoundToTheWaveChoosesAWaveOfTheListThatTheNotesPlay) {
    hosttest::PrepareProcess();
    const struct {
        int type;
        int value;
        bool global;
    } cases[] = {{kWavetables, 0, false},   {kWavetables, 1, false},    {kWavetables, 64, false},
                 {kWavetables, 127, false}, {kSingleCycles, 64, false}, {kWavetables, 99, true}};
    for (const auto& c : cases) {
        const bool wavetable = c.type == kWavetables;
        const int waves = wavetable ? Manager().GetNumberOfWavesequences() : Manager().GetNumberOfWavetables();
        ASSERT_GT(waves, 1);
        const int expected = static_cast<int>(std::floor((waves - 1) * (c.value / 127.0) + 0.49));
        const std::string name =
            wavetable ? Manager().GetWavesequence(expected)->GetName() : Manager().GetWavetable(expected)->GetName();
        SCOPED_TRACE((wavetable ? "wavetables, value " : "single cycles, value ") + std::to_string(c.value) + ": " +
                     name + (c.global ? ", a global mapping" : ""));
        StandInHost host;
        Prepare(host, c.type);
        Bind(host, 22, "o1w1", c.global);
        ASSERT_EQ(host.Call(512, {hosttest::Midi(host.sampleTime, 0x90, 57, 100)}), noErr);
        ASSERT_EQ(host.Render(4096, {512}), noErr);
        Controller(host, 22, c.value);
        const int32_t cell = *host.Unit().getPreset()->GetParameterAddress(InternalIndex("o1w1"));
        EXPECT_EQ(cell, expected);
        CResourceObject* chosen = wavetable ? static_cast<CResourceObject*>(Manager().GetWavesequence(expected))
                                            : static_cast<CResourceObject*>(Manager().GetWavetable(expected));
        // Held by the choice: the unload passes leave it.
        wavetable ? Manager().UnloadReleasedWavesequences() : Manager().UnloadReleasedWavetables();
        EXPECT_TRUE(chosen->IsLoaded());
        EXPECT_GE(chosen->GetHolderReferenceCount(), 1);
        ASSERT_EQ(host.Render(8192, {512}), noErr);
        ExpectSameWave(Overtones(host), FreshOvertones(c.type, expected, 512 + 4096 + 512 + 8192), "the held note");
        const std::vector<double> fresh = FreshOvertones(c.type, expected);
        Release(host);
        wavetable ? Manager().UnloadReleasedWavesequences() : Manager().UnloadReleasedWavetables();
        Note(host);
        EXPECT_GT(LevelDb(host), -40.0) << "the next note sounds";
        ExpectSameWave(Overtones(host), fresh, "the next note");
        std::printf("controller %3d: cell %d of %d (%s), next note %.1f dBFS\n", c.value, cell, waves, name.c_str(),
                    LevelDb(host));
    }
}

// The edit button's paste of a group copied before another wavetable was chosen, and its reset:
// the wave pasted (the default) is held by the choice, the worker's unload passes leave it, and
// the notes after play it; the wavetable chosen between is held no more.
TEST(WaveChoiceTest, AGroupPastedBackOrResetPlaysItsWaveAfterTheWorkersUnloadPasses) {
    hosttest::PrepareProcess();
    const int pluck = Sequence("Acoustic\\Pluck Decay"), sweep = Sequence("Additive\\Harmonic Sweep");
    ASSERT_GE(pluck, 0);
    ASSERT_GE(sweep, 0);
    CWavesequence* pasted = Manager().GetWavesequence(pluck);
    CWavesequence* between = Manager().GetWavesequence(sweep);
    const std::vector<double> fresh = FreshOvertones(kWavetables, pluck);
    const std::vector<double> sawtooth = FreshOvertones(kDrawnSaw, 0);
    const int heldBetween = between->GetHolderReferenceCount();
    StandInHost host;
    Prepare(host, kWavetables);
    Port(host, "o1w1", static_cast<float>(pluck));
    CopyGroup(host, "o1");
    Port(host, "o1w1", static_cast<float>(sweep));
    // Nothing but the copy, which holds nothing, chooses the pluck now: the pass frees it.
    Manager().UnloadReleasedWavesequences();
    PasteGroup(host, "o1");
    EXPECT_EQ(*host.Unit().getPreset()->GetParameterAddress(InternalIndex("o1w1")), pluck);
    EXPECT_EQ(between->GetHolderReferenceCount(), heldBetween) << "the wavetable chosen between is given back";
    for (int pass = 0; pass < 3; ++pass) Manager().UnloadReleasedWavesequences();
    EXPECT_TRUE(pasted->IsLoaded()) << "the pasted wavetable is held";
    Note(host);
    std::printf("pasted: RMS %.4f\n", hosttest::Rms(host.left, host.left.size() - 8192, host.left.size()));
    EXPECT_GT(LevelDb(host), -40.0);
    ExpectSameWave(Overtones(host), fresh, "after the paste");
    Release(host);
    ResetGroup(host, "o1");
    Manager().UnloadReleasedWavesequences();
    Note(host);
    EXPECT_GT(LevelDb(host), -40.0);
    ExpectSameWave(Overtones(host), sawtooth, "after the reset (the default drawn sawtooth)");
    host.Unit().reset();
}

// A number the host gave a single cycle, beyond the wavetables' list when the type steps to
// wavetables: the note plays the list's first wavetable, as a fresh unit with it chosen does,
// never silence.
TEST(WaveChoiceTest, AWaveNumberThatNamesNoWaveOfItsListPlaysTheListsFirst) {
    hosttest::PrepareProcess();
    const int beyond = Manager().GetNumberOfWavesequences() + 7;
    ASSERT_LT(beyond, Manager().GetNumberOfWavetables());
    StandInHost host;
    Prepare(host, kSingleCycles);
    Port(host, "o1w1", static_cast<float>(beyond));
    Port(host, "o1t1", kWavetables);
    Note(host);
    std::printf("number %d of %d wavetables: next note %.1f dBFS\n", beyond, Manager().GetNumberOfWavesequences(),
                LevelDb(host));
    EXPECT_GT(LevelDb(host), -40.0);
    ExpectSameWave(Overtones(host), FreshOvertones(kWavetables, 0), "the first wavetable");
}

// A controller's first value reaches the wave it is bound to also where it equals the value its
// slot rests at (0, which a value read back from no message also gives): oscillator 1 plays single
// cycle 300, and the controller's first 0, or 64 then 0, chooses wave 0, which the next note plays;
// by a global mapping (as MIDI learn stores it) and by the preset's own binding.
TEST(WaveChoiceTest, AControllersFirstValueChoosesItsWaveAlsoAtTheValueItsSlotRestsAt) {
    hosttest::PrepareProcess();
    constexpr int kChosen = 300;
    ASSERT_GT(Manager().GetNumberOfWavetables(), kChosen);
    const std::vector<double> first = FreshOvertones(kSingleCycles, 0);
    const std::vector<double> chosen = FreshOvertones(kSingleCycles, kChosen);
    double apart = 0.0;
    for (size_t h = 0; h < first.size(); ++h) apart = std::max(apart, std::fabs(first[h] - chosen[h]));
    ASSERT_GT(apart, 0.2) << "wave 0 and wave 300 are told apart by their harmonics";
    const struct {
        const char* name;
        bool global;
        std::vector<int> values;
    } cases[] = {{"a global mapping, first value 0", true, {0}},
                 {"a global mapping, 64 then 0", true, {64, 0}},
                 {"the preset's own binding, first value 0", false, {0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StandInHost host;
        Prepare(host, kSingleCycles);
        Port(host, "o1w1", static_cast<float>(kChosen));
        Bind(host, 22, "o1w1", c.global);
        for (const int value : c.values) Controller(host, 22, value);
        const int32_t cell = *host.Unit().getPreset()->GetParameterAddress(InternalIndex("o1w1"));
        EXPECT_EQ(cell, 0);
        Note(host);
        EXPECT_GT(LevelDb(host), -40.0) << "the next note sounds";
        ExpectSameWave(Overtones(host), first, "the next note");
        std::printf("%s: wave %d, next note %.1f dBFS\n", c.name, cell, LevelDb(host));
    }
}

// Whether the worker's unload passes free the table, which nothing holds, within a load's time.
bool UnloadedByThePasses(const CPeriodicWaveTable& table) {
    for (const auto deadline = LoadDeadline(); table.IsLoaded() && std::chrono::steady_clock::now() < deadline;
         LetTheWorkerRun())
        Manager().UnloadReleasedWavetables();
    return !table.IsLoaded();
}

// Oscillator 1's partial preset of single cycle "Analog\\Pulse 33", named as a save names it.
bool WritePulsePartialPreset(const std::string& path) {
    KWChunkDataParser partial;
    partial.AddInt16("VERS", 61);
    partial.AddInt16("GRPn", 1);
    partial.AddChar("GRP0", "x");
    partial.AddInt16("xo1t1", static_cast<int16_t>(kSingleCycles * 128));
    partial.AddInt64("xo1w1", 0);
    partial.AddChar("xo1w1name", "Analog\\Pulse 33");
    return fixtures::WriteBytes(path, fixtures::SerializeChunk(partial, "Pulse", MakeFourCC("tvpp")));
}

// The sum of a loaded table's first level, in order: equal bits for a load made whole.
uint64_t LevelSum(const CPeriodicWaveTable& table) {
    const float* level = table.m_pLevels + CWaveTableManager::sWaveformStarts[0];
    double sum = 0.0;
    for (int k = 0; k < 2 * CWaveTableManager::sWaveformLengths[0]; ++k) sum += static_cast<double>(level[k]);
    uint64_t bits = 0;
    std::memcpy(&bits, &sum, sizeof bits);
    return bits;
}

// The edit button's load of oscillator 1's partial preset, whose single cycle nothing holds (the
// file read and staged first, its values applied under the preset lock, as the button does), beside what the
// worker does meanwhile: loads of other single cycles chosen, and unload passes. Each load of the
// partial preset's wave is whole (its levels those of a load alone), and the oscillator plays it.
TEST(WaveChoiceTest, AnOscillatorsPartialPresetLoadsItsWaveWholeBesideTheWorkersLoadsAndUnloadPasses) {
    hosttest::PrepareProcess();
    const int partialWave = Table("Analog\\Pulse 33");
    const int workerWaves[] = {Table("Analog\\Pulse 25"), Table("Analog\\Pulse 40")};
    ASSERT_GE(partialWave, 5) << "the factory waves are installed";
    for (const int wave : workerWaves) ASSERT_GE(wave, 5);
    CPeriodicWaveTable* table = Manager().GetWavetable(partialWave);
    // What a load alone makes of it, and nothing holding it afterwards.
    auto unloaded = [table] { return UnloadedByThePasses(*table); };
    ASSERT_TRUE(unloaded());
    uint64_t whole = 0;
    {
        const CLockScope<CWaveTableManager> lock(&Manager());
        ASSERT_TRUE(Manager().LoadWavetable(partialWave));
        whole = LevelSum(*table);
        Manager().ReleaseWavetable(partialWave);
    }
    ASSERT_TRUE(unloaded());

    testsupport::TempFolder folder;
    const std::string path = folder.File("Pulse.tvpp");
    ASSERT_TRUE(WritePulsePartialPreset(path));

    StandInHost host;
    CComplexMidiSynthPreset* preset = host.Unit().getPreset();
    CChunkInstance* group = preset->GetChunkInstance("o1");
    ASSERT_NE(group, nullptr);
    // The worker's jobs, on a thread of their own until the test ends (however it ends).
    struct SWorker {
        std::atomic<bool> running{true};
        std::thread thread;
        ~SWorker() {
            running = false;
            if (thread.joinable()) thread.join();
        }
    } worker;
    worker.thread = std::thread([&] {
        for (int i = 0; worker.running.load(); ++i) {
            Manager().LoadChosenResource(eBasicOscWaveWaveform, workerWaves[i % 2]);
            Manager().UnloadReleasedWavetables();
        }
    });
    for (int load = 0; load < 8; ++load) {
        SCOPED_TRACE("load " + std::to_string(load + 1));
        ASSERT_EQ(preset->ReadParameterGroupFile(path.c_str()), 1);
        ASSERT_EQ(preset->StageParameterGroup(group), 1);
        int applied = 0;
        {
            const CLockScope<CChannelInterface> lock(host.Unit().getSynth());
            applied = preset->LoadParameterGroup(group);
        }
        EXPECT_EQ(applied, 1);
        EXPECT_EQ(*preset->GetParameterAddress(InternalIndex("o1w1")), partialWave);
        {
            // Held by the choice: the worker's passes leave it.
            const CLockScope<CWaveTableManager> lock(&Manager());
            ASSERT_TRUE(table->IsLoaded());
            EXPECT_EQ(LevelSum(*table), whole) << "the wave loaded whole";
        }
        // A drawn shape holds nothing: the worker's pass frees the wave for the next load.
        Port(host, "o1t1", kDrawnSaw);
        EXPECT_TRUE(unloaded());
    }
}

// The engine's services, which note for each wave a load builds whether its thread held the
// preset lock then, and for each staging whether its thread held it.
class CLockWatchingServices : public CEnginePresetServices {
public:
    explicit CLockWatchingServices(const CComplexMidiSynthPreset& preset) : m_Preset(preset) {
        m_pPrevious = CPresetEngineServices::Get();
        if (auto* engine = dynamic_cast<CEnginePresetServices*>(m_pPrevious)) SetEngine(engine->GetEngine());
        CPresetEngineServices::Register(this);
    }
    ~CLockWatchingServices() override { CPresetEngineServices::Register(m_pPrevious); }
    void LoadWaveResource(CMidiChannel* channel, int kind, int index) override {
        (m_Preset.IsLockedByThisThread() ? buildsUnderLock : buildsOutside).fetch_add(1);
        CEnginePresetServices::LoadWaveResource(channel, kind, index);
    }
    void StageWaveResources(CMidiChannel* channel, const std::function<void()>& stage) override {
        if (m_Preset.IsLockedByThisThread()) stagingsUnderLock.fetch_add(1);
        CEnginePresetServices::StageWaveResources(channel, stage);
    }
    std::atomic<int> buildsUnderLock{0}, buildsOutside{0}, stagingsUnderLock{0};

private:
    const CComplexMidiSynthPreset& m_Preset;
    CPresetEngineServices* m_pPrevious = nullptr;
};

// The edit button's load of oscillator 1's partial preset, whose single cycle nothing holds: its
// wave is built outside the preset lock, and the apply under that lock neither builds a wave nor
// waits for the wave manager's lock, which another thread (a worker's long load) holds meanwhile;
// the note after it plays the wave, and once nothing chooses it the unload pass frees it (the
// load's own reference went with the apply).
TEST(WaveChoiceTest, APartialPresetsWaveIsBuiltOutsideThePresetLockWhichItsApplyHoldsWithoutWaitingForTheWaves) {
    hosttest::PrepareProcess();
    const int partialWave = Table("Analog\\Pulse 33");
    ASSERT_GE(partialWave, 5) << "the factory waves are installed";
    CPeriodicWaveTable* table = Manager().GetWavetable(partialWave);
    const std::vector<double> fresh = FreshOvertones(kSingleCycles, partialWave);
    ASSERT_TRUE(UnloadedByThePasses(*table));
    const int holders = table->GetHolderReferenceCount();

    testsupport::TempFolder folder;
    const std::string path = folder.File("Pulse.tvpp");
    ASSERT_TRUE(WritePulsePartialPreset(path));

    StandInHost host;
    Prepare(host, kDrawnSaw);
    CComplexMidiSynthPreset* preset = host.Unit().getPreset();
    CChunkInstance* group = preset->GetChunkInstance("o1");
    ASSERT_NE(group, nullptr);
    CLockWatchingServices services(*preset);

    ASSERT_EQ(preset->ReadParameterGroupFile(path.c_str()), 1);
    ASSERT_EQ(preset->StageParameterGroup(group), 1);
    EXPECT_EQ(services.stagingsUnderLock.load(), 0);
    EXPECT_GE(services.buildsOutside.load(), 1) << "the wave is built as the group is staged";
    EXPECT_TRUE(table->IsLoaded());
    EXPECT_EQ(table->GetHolderReferenceCount(), holders + 1) << "the load's own reference";
    EXPECT_NE(*preset->GetParameterAddress(InternalIndex("o1w1")), partialWave) << "nothing applied yet";

    // Another thread holds the manager's lock through the apply, given back once the apply is
    // done (or, were the apply waiting for it, after a while, which the test tells).
    std::atomic<bool> held{false}, applied{false}, givenBackFirst{false};
    std::thread holder([&] {
        const CLockScope<CWaveTableManager> lock(&Manager());
        held = true;
        for (const auto deadline = LoadDeadline(); !applied.load() && std::chrono::steady_clock::now() < deadline;)
            LetTheWorkerRun();
        givenBackFirst = !applied.load();
    });
    while (!held.load()) LetTheWorkerRun();
    int result = 0;
    {
        const CLockScope<CChannelInterface> lock(host.Unit().getSynth());
        result = preset->LoadParameterGroup(group);
    }
    applied = true;
    holder.join();
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(givenBackFirst.load()) << "the apply waited for the wave manager's lock";
    EXPECT_EQ(services.buildsUnderLock.load(), 0) << "a wave built under the preset lock";
    EXPECT_EQ(*preset->GetParameterAddress(InternalIndex("o1w1")), partialWave);
    EXPECT_EQ(table->GetHolderReferenceCount(), holders + 1) << "the choice's, the load's own gone";
    EXPECT_EQ(preset->LoadParameterGroup(group), 0) << "a staged group applies once";

    Manager().UnloadReleasedWavetables();
    Note(host);
    EXPECT_GT(LevelDb(host), -40.0) << "the note sounds";
    ExpectSameWave(Overtones(host), fresh, "after the partial preset");
    Release(host);
    // A drawn shape holds nothing: the choice's reference goes, and no other is left.
    Port(host, "o1t1", kDrawnSaw);
    EXPECT_EQ(table->GetHolderReferenceCount(), holders);
    EXPECT_EQ(services.buildsUnderLock.load(), 0);
}

}  // namespace wavebalance
