// The references a sound's wave choices hold on the waveform manager's tables and wavetables: after any history of choices by a host's ports and its parameter tree, preset loads over presets, state restores, resets and the deletion of the unit, every resource is held by exactly the choices that play it, and by none once the units are gone.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dsp/oscillators/CPeriodicWaveTable.h"
#include "dsp/oscillators/CWaveTableManager.h"
#include "dsp/oscillators/CWavesequence.h"
#include "engine/CChannelInterface.h"
#include "engine/CEngineInterface.h"
#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/CMasterChunk.h"
#include "foundation/CParameterMetadata.h"
#include "tests/audiounit/StandInHost.h"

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
                if (kind == kSingleCycles && *cell >= 0 && *cell < tables) ++counts[static_cast<size_t>(*cell)];
                if (kind == kWavetables && *cell >= 0 && *cell < m.GetNumberOfWavesequences())
                    ++counts[static_cast<size_t>(tables + *cell)];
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
    unsigned char* chunk = nullptr;
    int length = 0;
    EXPECT_TRUE(host.Unit().getSynth()->SavePreset(&chunk, &length));
    return chunk != nullptr && length > 0 ? std::vector<unsigned char>(chunk, chunk + length)
                                          : std::vector<unsigned char>();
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

}  // namespace wavebalance
