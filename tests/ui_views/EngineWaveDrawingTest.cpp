// The editor's drawing of the engine's waveforms and wave sequences: only one whose load has
// completed is drawn, under a reference that keeps the worker's unload pass away until the drawing
// ends, also while the worker loads and unloads it beside the drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dsp/SoundFileFixtures.h"
#include "dsp/core/CSynthTables.h"
#include "dsp/oscillators/CPeriodicWaveTable.h"
#include "dsp/oscillators/CWaveTableManager.h"
#include "dsp/oscillators/CWavesequence.h"
#include "dsp/oscillators/eBasicOscWaveTypes.h"
#include "editor/CEngineDisplayTables.h"
#include "foundation/CFileHelpers.h"
#include "library/SLibraryServices.h"
#include "ui/views/CDSPDisplayHelpers.h"

namespace {

constexpr int kPoints = 64;

// A waveform of one cycle, or a wave sequence of two, read from a sound file of the test's own.
struct SWaveCase {
    const char* name;
    bool sequence;
    int frames, period;
};

const SWaveCase kCases[] = {
    {"waveform", false, 600, 600},
    {"wave sequence", true, 4096, 2048},
};

class EngineWaveDrawingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        CSynthTables::InitializeStaticTables();
        CSynthTables::CalculateFilterTables(44100, 20000.0f, 0.0f, 1.0f, 0);
    }
    void SetUp() override {
        m_manager = std::make_unique<CWaveTableManager>(nullptr);
        m_display = std::make_unique<CEngineDisplayTables>(nullptr, [this] {
            SLibraryServices services;
            services.waveforms = m_manager.get();
            return services;
        });
        m_display->Install();
    }
    void TearDown() override {
        CDSPDisplayHelpers::SetTables(SDisplayTables());
        m_display.reset();
        m_manager.reset();
    }

    // Adds the case's sound file as a start-up's scan does, not loaded; its number in its list.
    int Add(const SWaveCase& c) {
        m_path = m_root.File(std::string(c.sequence ? "Sweep" : "Cycle") + ".wav");
        EXPECT_TRUE(soundfiles::WriteWav(m_path, soundfiles::Saw(c.frames, c.period)));
        const int index = c.sequence ? m_manager->GetNumberOfWavesequences() : m_manager->GetNumberOfWavetables();
        const int waveforms = m_manager->GetNumberOfWaveforms();
        m_manager->Lock();
        EXPECT_TRUE(m_manager->LoadWaveFile(m_path.c_str(), "User", false));
        m_manager->InitializeWavetables(waveforms);
        m_manager->Unlock();
        EXPECT_EQ(c.sequence ? m_manager->GetNumberOfWavesequences() : m_manager->GetNumberOfWavetables(), index + 1);
        return index;
    }
    CResourceObject* Resource(const SWaveCase& c, int index) const {
        if (c.sequence) return m_manager->GetWavesequence(index);
        return m_manager->GetWavetable(index);
    }
    // The worker's load of what the user chose, and its unload pass.
    void Load(const SWaveCase& c, int index) const {
        m_manager->LoadChosenResource(c.sequence ? eBasicOscWaveWavetable : eBasicOscWaveWaveform, index);
    }
    void Unload(const SWaveCase& c) const {
        if (c.sequence) {
            m_manager->UnloadReleasedWavesequences();
        } else {
            m_manager->UnloadReleasedWavetables();
        }
    }
    // The oscillator's display of the waveform (type 6) or the sequence, as its dropdown draws it:
    // whether it was drawn, and the (minimum, maximum) pairs.
    static bool Draw(const SWaveCase& c, int index, std::vector<float>& out) {
        out.assign(2 * kPoints, 7.0f);
        if (c.sequence)
            return CDSPDisplayHelpers::RenderOscWavetable(out.data(), kPoints, 0.0f, 0.0f, 0.0f, 0.0f, 0, 8, index);
        return CDSPDisplayHelpers::RenderOscWaveform(out.data(), kPoints, 0.0f, 0.0f, 0.0f, 0, 6, index);
    }
    static bool Cleared(const std::vector<float>& out) {
        return std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; });
    }
    static float Peak(const std::vector<float>& out) {
        float peak = 0.0f;
        for (float v : out) peak = std::max(peak, std::fabs(v));
        return peak;
    }

    testsupport::TempFolder m_root;
    std::string m_path;
    std::unique_ptr<CWaveTableManager> m_manager;
    std::unique_ptr<CEngineDisplayTables> m_display;
};

// Not loaded, left silent by a failed load (its storage there, the load not complete), loaded, and
// freed again: only the loaded one is drawn, and a drawing gives its reference back.
TEST_F(EngineWaveDrawingTest, OnlyAWaveWhoseLoadCompletedIsDrawn) {
    for (const SWaveCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const int index = Add(c);
        CResourceObject* resource = Resource(c, index);
        std::vector<float> out;
        EXPECT_FALSE(Draw(c, index, out)) << "not loaded yet";
        EXPECT_TRUE(Cleared(out));

        const std::string bytes = testsupport::ReadTextFile(m_path);
        ASSERT_TRUE(CFileHelpers::DeleteExistingFile(m_path.c_str()));
        Load(c, index);
        ASSERT_FALSE(resource->IsLoaded());
        if (c.sequence) {
            ASSERT_NE(static_cast<CWavesequence*>(resource)->m_pFrameLevels, nullptr);
        } else {
            ASSERT_TRUE(static_cast<CPeriodicWaveTable*>(resource)->HasStorage());
        }
        EXPECT_FALSE(Draw(c, index, out)) << "a failed load is not drawn";
        EXPECT_TRUE(Cleared(out));

        ASSERT_TRUE(testsupport::WriteTextFile(m_path, bytes));
        Load(c, index);
        ASSERT_TRUE(resource->IsLoaded());
        EXPECT_TRUE(Draw(c, index, out)) << "loaded";
        EXPECT_GT(Peak(out), 0.5f);
        EXPECT_EQ(resource->GetReferenceCount(), 0) << "the drawing gave its reference back";

        Unload(c);
        ASSERT_FALSE(resource->IsLoaded());
        EXPECT_FALSE(Draw(c, index, out)) << "freed";
        EXPECT_TRUE(Cleared(out));
    }
}

// A drawing's hold keeps the unload pass from the wave until the hold ends; one given back to a
// manager that has gone touches nothing.
TEST_F(EngineWaveDrawingTest, TheUnloadPassLeavesAWaveWhileItIsDrawn) {
    for (const SWaveCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const int index = Add(c);
        CResourceObject* resource = Resource(c, index);
        Load(c, index);
        ASSERT_TRUE(resource->IsLoaded());
        {
            const CHeldDisplayWave wave(m_display.get(), c.sequence, index);
            ASSERT_TRUE(wave.IsHeld());
            EXPECT_EQ(resource->GetReferenceCount(), 1);
            Unload(c);
            EXPECT_TRUE(resource->IsLoaded()) << "held for the drawing";
            int length = 0;
            EXPECT_NE(wave.Level(c.sequence ? 1 : -1, 0, &length), nullptr);
            EXPECT_EQ(length, CWaveTableManager::sWaveformLengths[0]);
        }
        EXPECT_EQ(resource->GetReferenceCount(), 0);
        Unload(c);
        EXPECT_FALSE(resource->IsLoaded());
    }
    auto wave = std::make_unique<CHeldDisplayWave>(m_display.get(), false, 0);
    ASSERT_TRUE(wave->IsHeld());
    m_manager = std::make_unique<CWaveTableManager>(nullptr);
    wave.reset();
    EXPECT_EQ(m_manager->GetWavetable(0)->GetReferenceCount(), 1) << "only the new manager's own";
}

// The drawing on this thread while the worker's loads and unload passes run on another, a bounded
// number of them: every drawing is the whole wave or nothing, never a level being written or one
// that was freed.
TEST_F(EngineWaveDrawingTest, DrawingBesideTheWorkersLoadsAndUnloadsReadsOnlyWholeWaves) {
    constexpr int kCycles = 40;
    for (const SWaveCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const int index = Add(c);
        std::vector<float> whole;
        Load(c, index);
        ASSERT_TRUE(Draw(c, index, whole));
        Unload(c);
        ASSERT_FALSE(Resource(c, index)->IsLoaded());

        std::atomic<bool> done{false};
        std::thread worker([&] {
            for (int k = 0; k < kCycles; ++k) {
                Load(c, index);
                Unload(c);
            }
            done.store(true);
        });
        int draws = 0, wrong = -1;
        std::vector<float> out;
        while (!done.load() && wrong < 0) {
            ++draws;
            if (Draw(c, index, out) ? out != whole : !Cleared(out)) wrong = draws;
        }
        worker.join();
        EXPECT_EQ(wrong, -1) << "drawing " << wrong << " of " << draws << " was neither the whole wave nor nothing";
        EXPECT_EQ(Resource(c, index)->GetReferenceCount(), 0);
    }
}

}  // namespace
