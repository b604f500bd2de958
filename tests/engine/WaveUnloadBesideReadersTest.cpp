// The engine worker's unload pass beside the render's readers of wave tables on other threads: an
// oscillator's acquire of a table or a wave sequence, a wave sequence's frame played as a waveform
// of its own, an LFO's (and a sub-oscillator's) table held between ticks. Every read is the whole
// table or nothing, never levels being freed, and every reference goes back.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dsp/SoundFileFixtures.h"
#include "dsp/core/CSynthTables.h"
#include "dsp/oscillators/CHeldWaveTable.h"
#include "dsp/oscillators/CPeriodicWaveTable.h"
#include "dsp/oscillators/CWaveTableManager.h"
#include "dsp/oscillators/CWavesequence.h"
#include "dsp/oscillators/eBasicOscWaveTypes.h"
#include "tests/support/TestSupport.h"

namespace {

// What the reader takes: a table or a wave sequence through AcquireLoaded (the oscillator's
// voices, the editor's displays), or a table through the hold an LFO keeps between ticks.
enum class EReader { kAcquireTable, kAcquireSequence, kHeldTable };

struct SReaderCase {
    const char* name;
    const char* label;  // the case's name among the test's
    EReader reader;
    // For a table: a sequence's frame (which the sequence's unload frees) rather than a waveform
    // of its own (which the tables' pass frees).
    bool frame;
};

const SReaderCase kCases[] = {
    {"an oscillator's acquire of a waveform", "AcquiredWaveform", EReader::kAcquireTable, false},
    {"an oscillator's acquire of a wave sequence's frame as a waveform", "AcquiredFrame", EReader::kAcquireTable, true},
    {"an oscillator's acquire of a wave sequence", "AcquiredSequence", EReader::kAcquireSequence, false},
    {"an LFO's held waveform", "HeldWaveform", EReader::kHeldTable, false},
    {"an LFO's held frame of a wave sequence", "HeldFrame", EReader::kHeldTable, true},
};

// The first level's samples of a loaded table, added in order: equal bits for equal levels.
uint64_t LevelSum(const float* levels) {
    double sum = 0.0;
    const float* level = levels + CWaveTableManager::sWaveformStarts[0];
    for (int k = 0; k < 2 * CWaveTableManager::sWaveformLengths[0]; ++k) sum += static_cast<double>(level[k]);
    uint64_t bits = 0;
    std::memcpy(&bits, &sum, sizeof bits);
    return bits;
}

class WaveUnloadBesideReadersTest : public ::testing::TestWithParam<SReaderCase> {
protected:
    static void SetUpTestSuite() { CSynthTables::InitializeStaticTables(); }

    void SetUp() override {
        m_manager = std::make_unique<CWaveTableManager>(nullptr);
        // A waveform of one cycle and a wave sequence of three frames, as a folder scan adds them:
        // registered, nothing loaded.
        const std::string cycle = m_root.File("Cycle.wav"), sweep = m_root.File("Sweep.wav");
        ASSERT_TRUE(soundfiles::WriteWav(cycle, soundfiles::Saw(600, 600)));
        ASSERT_TRUE(soundfiles::WriteWav(sweep, soundfiles::Saw(3 * 2048, 2048)));
        m_manager->Lock();
        int waveforms = m_manager->GetNumberOfWaveforms();
        ASSERT_TRUE(m_manager->LoadWaveFile(cycle.c_str(), "User", false));
        m_manager->InitializeWavetables(waveforms);
        m_table = m_manager->GetNumberOfWavetables() - 1;
        waveforms = m_manager->GetNumberOfWaveforms();
        ASSERT_TRUE(m_manager->LoadWaveFile(sweep.c_str(), "User", false));
        m_manager->InitializeWavetables(waveforms);
        m_manager->Unlock();
        m_sequence = m_manager->GetNumberOfWavesequences() - 1;
        ASSERT_GE(m_sequence, 0);
        CWavesequence* sequence = m_manager->GetWavesequence(m_sequence);
        ASSERT_EQ(sequence->m_Frames.size(), 3u);
        m_frame = sequence->m_Frames[1]->m_nIndex;
        ASSERT_NE(m_frame, m_table);

        // What a whole read gives, from a load before the threads start.
        LoadAll();
        m_tableSum = LevelSum(m_manager->GetWavetable(m_table)->m_pLevels);
        m_frameSum = LevelSum(m_manager->GetWavetable(m_frame)->m_pLevels);
        for (size_t f = 0; f < sequence->m_Frames.size(); ++f)
            m_sequenceSums.push_back(LevelSum(sequence->m_pFrameLevels[f]));
        ASSERT_EQ(m_sequenceSums.size(), 4u) << "the last frame repeated";
        UnloadAll();
        ASSERT_FALSE(sequence->IsLoaded());
        ASSERT_FALSE(m_manager->GetWavetable(m_frame)->IsLoaded());
        ASSERT_FALSE(m_manager->GetWavetable(m_table)->IsLoaded());
    }

    // The worker's jobs: the loads of what was chosen, and its unload passes.
    void LoadAll() const {
        m_manager->LoadChosenResource(eBasicOscWaveWavetable, m_sequence);
        m_manager->LoadChosenResource(eBasicOscWaveWaveform, m_frame);
        m_manager->LoadChosenResource(eBasicOscWaveWaveform, m_table);
    }
    void UnloadAll() const {
        m_manager->UnloadReleasedWavesequences();
        m_manager->UnloadReleasedWavetables();
    }

    // One read of the case's table: 1 whole, 0 nothing, -1 anything else.
    int Read(const SReaderCase& c, CHeldWaveTable& held, bool letGo) const {
        const int index = c.frame ? m_frame : m_table;
        const uint64_t whole = c.frame ? m_frameSum : m_tableSum;
        switch (c.reader) {
            case EReader::kAcquireTable: {
                CResourceObject* r = m_manager->AcquireLoaded(false, index);
                if (r == nullptr) return 0;
                const bool same = LevelSum(static_cast<CPeriodicWaveTable*>(r)->m_pLevels) == whole;
                r->RemoveReaderReference();
                return same ? 1 : -1;
            }
            case EReader::kAcquireSequence: {
                CResourceObject* r = m_manager->AcquireLoaded(true, m_sequence);
                if (r == nullptr) return 0;
                const auto* sequence = static_cast<const CWavesequence*>(r);
                bool same = sequence->m_Frames.size() == m_sequenceSums.size();
                for (size_t f = 0; same && f < m_sequenceSums.size(); ++f)
                    same = LevelSum(sequence->m_pFrameLevels[f]) == m_sequenceSums[f] &&
                           sequence->m_Frames[f]->m_pLevels == sequence->m_pFrameLevels[f];
                r->RemoveReaderReference();
                return same ? 1 : -1;
            }
            case EReader::kHeldTable: {
                // A tick, as the LFO's: Begin, the read, End; the ticks after the first read the
                // table under the hold kept between ticks, and every 256th tick the LFO plays a
                // built-in table, so that its hold on the case's table goes and is taken again.
                const CPeriodicWaveTable* table = held.Begin(m_manager.get(), letGo ? 0 : index, nullptr);
                int result = 0;
                if (letGo)
                    result = table != nullptr ? 0 : -1;
                else if (table != nullptr)
                    result = LevelSum(table->m_pLevels) == whole ? 1 : -1;
                held.End();
                return result;
            }
        }
        return -1;
    }

    testsupport::TempFolder m_root;
    std::unique_ptr<CWaveTableManager> m_manager;
    int m_table = -1, m_sequence = -1, m_frame = -1;
    uint64_t m_tableSum = 0, m_frameSum = 0;
    std::vector<uint64_t> m_sequenceSums;
};

// The worker loads, lets the reader read a few times, gives back a holder's reference nobody
// took and unloads, a bounded number of cycles: every read is the whole table or nothing, and
// once the reader has let go the pass frees everything.
TEST_P(WaveUnloadBesideReadersTest, EveryReadIsTheWholeTableOrNothing) {
    constexpr int kCycles = 30;
    const SReaderCase& c = GetParam();
    SCOPED_TRACE(c.name);
    std::atomic<int> reads{0};
    std::atomic<bool> done{false};
    int wrong = -1;
    std::thread reader([&] {
        CHeldWaveTable held;
        for (int k = 0; !done.load() && wrong < 0; ++k) {
            const int result = Read(c, held, c.reader == EReader::kHeldTable && (k & 255) == 255);
            if (result < 0) wrong = k;
            reads.fetch_add(1);
        }
        held.Release();
    });
    // Until the reader has read that many more times (it holds what is loaded meanwhile).
    auto await = [&](int more) {
        const int seen = reads.load();
        while (reads.load() < seen + more) std::this_thread::yield();
    };
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        LoadAll();
        await(4);
        // A holder's release given once too often (bookkeeping gone wrong elsewhere) must
        // not hand the pass what a reader holds.
        m_manager->ReleaseWavetable(c.frame ? m_frame : m_table);
        m_manager->ReleaseWavesequence(m_sequence);
        UnloadAll();
    }
    done.store(true);
    reader.join();
    EXPECT_EQ(wrong, -1) << "read " << wrong << " of " << reads.load() << " was neither whole nor nothing";
    EXPECT_EQ(m_manager->GetWavetable(m_table)->GetReferenceCount(), 0);
    EXPECT_EQ(m_manager->GetWavetable(m_frame)->GetReferenceCount(), 0);
    EXPECT_EQ(m_manager->GetWavesequence(m_sequence)->GetReferenceCount(), 0);
    // A frame the reader held through the last pass is its sequence's to free: the next
    // load and unload of the sequence frees it.
    LoadAll();
    UnloadAll();
    EXPECT_FALSE(m_manager->GetWavetable(m_table)->IsLoaded());
    EXPECT_FALSE(m_manager->GetWavetable(m_frame)->IsLoaded());
    EXPECT_FALSE(m_manager->GetWavesequence(m_sequence)->IsLoaded());
    // A whole read at least once: the loads gave the reader something to read.
    LoadAll();
    CHeldWaveTable held;
    EXPECT_EQ(Read(c, held, false), 1);
    held.Release();
    UnloadAll();
}

INSTANTIATE_TEST_SUITE_P(Readers, WaveUnloadBesideReadersTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SReaderCase>& info) { return info.param.label; });

}  // namespace
