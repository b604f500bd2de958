// The filter batch: blocks queued by several voices and run side by side give, bit for bit, what each block gives filtered alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

#include "FilterTestSupport.h"
#include "dsp/filters_effects/CFilterBatch.h"
#include "dsp/filters_effects/CZeroDelayFilterModels.h"
#include "tests/support/FormTests.h"

namespace {

using namespace filtertest;
using Routine = CFilterBatch::Routine;
using Models = CZeroDelayFilterModels;

constexpr int kFrames = 64;

// How a voice's two filters are wired: in series (the second reads the first's output and adds
// or writes its own), side by side (both read the input, each writes its own output), or side
// by side into one output (the second adds to it or writes over it).
enum eWiring { kSeries, kSideBySide, kSharedOutput };

// One voice's filter chain, with its own states, sweep, gains and settings.
struct SVoiceRig {
    std::vector<float> input, first, second;
    float states[2][2][4] = {};
    SZeroDelayFilterBlock blocks[2];
    bool add[2] = {false, false};

    // Points the blocks at this rig's buffers and states (again after a copy).
    void Wire(eWiring wiring = kSeries) {
        for (int k = 0; k < 2; ++k) {
            blocks[k].m_pInput = k == 0 || wiring != kSeries ? input.data() : first.data();
            blocks[k].m_pOutput = k == 0 || wiring == kSharedOutput ? first.data() : second.data();
            blocks[k].m_pStateLeft = states[k][0];
            blocks[k].m_pStateRight = states[k][1];
        }
    }
};

uint32_t Next(uint32_t& x) { return x = x * 1664525u + 1013904223u; }
float Uniform(uint32_t& x) { return static_cast<float>(Next(x) >> 8) / 16777216.0f; }

// Voice v of a batch: every setting differs from voice to voice, the input is loud enough to
// reach the shaping stages' clamps, the cutoff sweeps across most of the scale (or holds).
SVoiceRig MakeVoice(const STables& t, const std::vector<float>& noise, int v, int block) {
    SVoiceRig r;
    uint32_t x = 977u * static_cast<uint32_t>(v + 1) + 31u * static_cast<uint32_t>(block);
    r.input.resize(2 * kFrames);
    for (float& s : r.input) s = 6.0f * Uniform(x) - 3.0f;
    r.first.assign(2 * kFrames, 0.25f);
    r.second.assign(2 * kFrames, -0.5f);
    for (int k = 0; k < 2; ++k) {
        SZeroDelayFilterBlock& b = r.blocks[k];
        b.m_pDenormalNoise = noise.data() + 2 * (v + k);
        b.m_nFrames = kFrames;
        b.m_nCutoffStart = static_cast<int32_t>(Uniform(x) * 7000.0f) * 512;
        b.m_nCutoffStep = (static_cast<int32_t>(Uniform(x) * 7000.0f) * 512 - b.m_nCutoffStart) / kFrames;
        // In the second block every cutoff holds, so the groups take their coefficients once.
        if (block == 1) b.m_nCutoffStep = 0;
        b.m_fGainStart = 0.2f + Uniform(x);
        b.m_fGainStep = (Uniform(x) - 0.5f) / kFrames;
        b.m_fDrive = 1.0f + 40.0f * Uniform(x);
        b.m_fSaturation = Uniform(x);
        b.m_fResonance = (v + k) % 3 == 0 ? 1.0f : Uniform(x);
        b.m_nSubMode = (v + k + block) & 3;
        b.m_nPoles = (v + k) % 2 == 0 ? 3 : 1;
        b.m_bCompensation = (v + block) % 2 == 1;
        // Voice 11 reads another resonance table, so a group that holds it cannot share its
        // lanes' table reads.
        UseTables(b, t,
                  v == 11 ? CSynthTables::ResonanceScalingTableTT303_Ladder.Get()
                          : CSynthTables::ResonanceScalingTableOne.Get());
        // The second filter adds in every other voice, the first voice's from block to block.
        r.add[k] = k == 1 && ((v + block) % 2 == 1);
    }
    return r;
}

// Gives voice r's filters the settings of the first voice's (as a layer's voices share them),
// keeping their own gains, cutoffs and tables.
void ShareSettings(SVoiceRig& r, const SVoiceRig& first) {
    for (int k = 0; k < 2; ++k) {
        SZeroDelayFilterBlock& b = r.blocks[k];
        const SZeroDelayFilterBlock& f = first.blocks[k];
        using B = SZeroDelayFilterBlock;
        for (float B::*m : {&B::m_fDrive, &B::m_fSaturation, &B::m_fResonance}) b.*m = f.*m;
        for (int32_t B::*m : {&B::m_nSubMode, &B::m_nPoles}) b.*m = f.*m;
        b.m_bCompensation = f.m_bCompensation;
    }
}

void ExpectSameBits(const std::vector<float>& a, const std::vector<float>& b, const char* what) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(std::bit_cast<uint32_t>(a[i]), std::bit_cast<uint32_t>(b[i])) << what << " sample " << i;
    }
}

class FilterBatchFormTest : public formtests::TFormTest<> {};
MIROVEL_FORM_TESTS(FilterBatchFormTest);

TEST_P(FilterBatchFormTest, EveryModelGivesTheBitsOfItsBlockFilteredAlone) {
    const STables t = BuildTables(44100, 2);
    // Voice v's filter k reads its noise from 2 (v + k) floats in.
    const std::vector<float> noise = DenormalNoise(2 * kFrames + 2 * (CFilterBatch::kVoices + 1));
    const struct {
        const char* name;
        Routine first;
        Routine second;
        eWiring wiring = kSeries;
        // Every voice has both filters and every second one adds (some first ones too), so that a
        // full group's second half adds into its first half lane by lane; but in the last block
        // voice 1's second writes over its first's output.
        bool everySecondAdds = false;
        // No block saturates.
        bool unsaturated = false;
        // Every voice's filters have the first voice's settings but for gains and cutoffs.
        bool sharedSettings = false;
        // The cutoffs move by less than a table step from pair to pair of frames (some hold), so
        // that pairs in a row read the same table values.
        bool slowSweeps = false;
    } cases[] = {
        {"ladder basic", Models::LadderBasic, Models::LadderBasic},
        {"ladder normal", Models::LadderNormal, Models::LadderNormal},
        {"ladder basic into normal", Models::LadderBasic, Models::LadderNormal},
        {"ladder into MS20", Models::LadderNormal, Models::MS20LPBasic},
        {"MS20 LP basic", Models::MS20LPBasic, Models::MS20LPBasic},
        {"MS20 LP normal", Models::MS20LPNormal, Models::MS20LPNormal},
        {"MS20 HP basic", Models::MS20HPBasic, Models::MS20HPBasic},
        {"MS20 HP normal", Models::MS20HPNormal, Models::MS20HPNormal},
        {"diode ladder", Models::DiodeLadderBasic, Models::DiodeLadderBasic},
        {"diode ladder into ladder", Models::DiodeLadderBasic, Models::LadderBasic},
        {"state-variable basic", Models::StateVariableBasic, Models::StateVariableBasic},
        {"state-variable normal", Models::StateVariableNormal, Models::StateVariableNormal},
        {"state-variable normal into ladder", Models::StateVariableNormal, Models::LadderNormal},
        {"state-variable basic into diode ladder", Models::StateVariableBasic, Models::DiodeLadderBasic},
        {"MS20 LP", Models::MS20LPBasic, Models::MS20LPNormal},
        {"MS20 HP", Models::MS20HPBasic, Models::MS20HPNormal},
        // Side by side: each into its own output, or both into one (the second adding or writing over it).
        {"state-variable side by side", Models::StateVariableNormal, Models::StateVariableNormal, kSideBySide},
        {"ladder beside diode ladder", Models::LadderBasic, Models::DiodeLadderBasic, kSideBySide},
        {"MS20 beside ladder", Models::MS20HPNormal, Models::LadderNormal, kSideBySide},
        {"state-variable into one output", Models::StateVariableNormal, Models::StateVariableNormal, kSharedOutput},
        {"MS20 into one output", Models::MS20LPNormal, Models::MS20LPNormal, kSharedOutput},
        {"ladder into one output", Models::LadderNormal, Models::LadderNormal, kSharedOutput},
        {"ladder and diode ladder into one output", Models::LadderNormal, Models::DiodeLadderBasic, kSharedOutput},
        {"state-variable normal adding into one output", Models::StateVariableNormal, Models::StateVariableNormal,
         kSharedOutput, true},
        {"state-variable basic adding into one output", Models::StateVariableBasic, Models::StateVariableBasic,
         kSharedOutput, true},
        {"state-variable normal unsaturated", Models::StateVariableNormal, Models::StateVariableNormal, kSharedOutput,
         true, true},
        {"state-variable basic unsaturated", Models::StateVariableBasic, Models::StateVariableBasic, kSideBySide, false,
         true},
        {"diode ladder unsaturated", Models::DiodeLadderBasic, Models::DiodeLadderBasic, kSharedOutput, true, true},
        {"diode ladder, slow sweeps", Models::DiodeLadderBasic, Models::DiodeLadderBasic, kSeries, false, false, false,
         true},
        {"MS20 adding into one output", Models::MS20LPNormal, Models::MS20LPNormal, kSharedOutput, true},
        {"diode ladder adding into one output", Models::DiodeLadderBasic, Models::DiodeLadderBasic, kSharedOutput,
         true},
        {"ladder normal, settings shared", Models::LadderNormal, Models::LadderNormal, kSeries, false, false, true},
        {"ladder basic beside normal, settings shared", Models::LadderBasic, Models::LadderNormal, kSideBySide, false,
         false, true},
    };
    // In each form: groups of more than eight in one AVX-512 vector, else in two AVX vectors side
    // by side, and up to eight in one vector of eight (four in the base); with AVX2, the
    // tanh-table models read their tables with its gathers; with AVX alone they read with loads;
    // a block left over alone (one voice, the fifth in the base, the seventeenth block) in the
    // form's routine for one block. Each must give the bits of the blocks filtered alone in the
    // base.
    const simdforms::CScopedForm inForce(Form());
    for (const auto& c : cases) {
        for (int voices = 1; voices <= CFilterBatch::kVoices; ++voices) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << voices << " voices");
            CFilterBatch batch;
            // The states run on over three blocks, so that every block starts where the last ended.
            std::vector<SVoiceRig> alone, grouped;
            const SVoiceRig first = MakeVoice(t, noise, 0, 0);
            for (int v = 0; v < voices; ++v) {
                alone.push_back(MakeVoice(t, noise, v, 0));
                grouped.push_back(MakeVoice(t, noise, v, 0));
                if (c.sharedSettings) {
                    ShareSettings(alone.back(), first);
                    ShareSettings(grouped.back(), first);
                }
            }
            for (std::vector<SVoiceRig>* rigs : {&alone, &grouped}) {
                for (SVoiceRig& r : *rigs) {
                    r.Wire(c.wiring);
                    if (c.unsaturated) r.blocks[0].m_fSaturation = r.blocks[1].m_fSaturation = 0.0f;
                }
            }
            for (int block = 0; block < 3; ++block) {
                for (int v = 0; v < voices; ++v) {
                    // Voice 2 has one filter only: its round-two slot stays empty.
                    const int filters = v == 2 && !c.everySecondAdds ? 1 : 2;
                    SVoiceRig fresh = MakeVoice(t, noise, v, block);
                    if (c.sharedSettings) ShareSettings(fresh, MakeVoice(t, noise, 0, block));
                    for (SVoiceRig* r : {&alone[static_cast<size_t>(v)], &grouped[static_cast<size_t>(v)]}) {
                        std::copy(fresh.input.begin(), fresh.input.end(), r->input.begin());
                        for (int k = 0; k < 2; ++k) {
                            SZeroDelayFilterBlock& b = r->blocks[k];
                            b.m_nCutoffStart = fresh.blocks[k].m_nCutoffStart;
                            b.m_nCutoffStep = fresh.blocks[k].m_nCutoffStep;
                            if (c.slowSweeps) b.m_nCutoffStep = 37 * ((v + k) % 4);
                            b.m_fResonance = fresh.blocks[k].m_fResonance;
                            r->add[k] = fresh.add[k];
                        }
                        if (c.everySecondAdds) {
                            r->add[0] = (v + block) % 3 == 0;
                            r->add[1] = v != 1 || block != 2;
                        }
                    }
                    SVoiceRig& a = alone[static_cast<size_t>(v)];
                    c.first(a.blocks[0], a.add[0]);
                    if (filters == 2) c.second(a.blocks[1], a.add[1]);
                    SVoiceRig& g = grouped[static_cast<size_t>(v)];
                    batch.SetVoice(v);
                    batch.Queue(g.blocks[0], c.first, g.add[0]);
                    if (filters == 2) batch.Queue(g.blocks[1], c.second, g.add[1]);
                }
                EXPECT_FALSE(batch.IsEmpty());
                batch.Run();
                EXPECT_TRUE(batch.IsEmpty());
                for (int v = 0; v < voices; ++v) {
                    const SVoiceRig& a = alone[static_cast<size_t>(v)];
                    const SVoiceRig& g = grouped[static_cast<size_t>(v)];
                    ExpectSameBits(a.first, g.first, "first output");
                    ExpectSameBits(a.second, g.second, "second output");
                    for (int k = 0; k < 2; ++k) {
                        for (int side = 0; side < 2; ++side) {
                            for (int s = 0; s < 4; ++s) {
                                ASSERT_EQ(std::bit_cast<uint32_t>(a.states[k][side][s]),
                                          std::bit_cast<uint32_t>(g.states[k][side][s]))
                                    << "voice " << v << " filter " << k << " state " << s;
                            }
                        }
                    }
                }
            }
        }
    }
}

// One voice's chain twice, wired in series: one copy to filter alone, one to batch.
struct STwinVoices {
    STables t = BuildTables(44100, 1);
    std::vector<float> noise = DenormalNoise(2 * kFrames + 2 * (CFilterBatch::kVoices + 1));
    SVoiceRig a = MakeVoice(t, noise, 0, 0), g = MakeVoice(t, noise, 0, 0);
    STwinVoices() {
        a.Wire();
        g.Wire();
    }
};

// A voice that queues more blocks than a batch keeps has the extra one filtered at once, after
// its earlier ones, so its chain still runs in order.
TEST(FilterBatch, ABlockBeyondTheVoicesShareRunsAtOnceInOrder) {
    STwinVoices twins;
    SVoiceRig &a = twins.a, &g = twins.g;
    // Three filters in series on one voice: the third reads the second's output.
    std::vector<float> thirdA(2 * kFrames), thirdG(2 * kFrames);
    SZeroDelayFilterBlock extraA = a.blocks[1], extraG = g.blocks[1];
    float stateA[2][4] = {}, stateG[2][4] = {};
    extraA.m_pInput = a.second.data();
    extraA.m_pOutput = thirdA.data();
    extraA.m_pStateLeft = stateA[0];
    extraA.m_pStateRight = stateA[1];
    extraG.m_pInput = g.second.data();
    extraG.m_pOutput = thirdG.data();
    extraG.m_pStateLeft = stateG[0];
    extraG.m_pStateRight = stateG[1];
    Models::LadderBasic(a.blocks[0], false);
    Models::LadderBasic(a.blocks[1], false);
    Models::LadderBasic(extraA, false);
    CFilterBatch batch;
    batch.SetVoice(0);
    batch.Queue(g.blocks[0], Models::LadderBasic, false);
    batch.Queue(g.blocks[1], Models::LadderBasic, false);
    batch.Queue(extraG, Models::LadderBasic, false);
    EXPECT_TRUE(batch.IsEmpty());
    ExpectSameBits(thirdA, thirdG, "third output");
}

// Blocks prepared where the batch keeps them run as queued ones do; a block taken but not kept
// is never filtered, and a voice whose blocks are all kept is offered none.
TEST(FilterBatch, BlocksPreparedInPlaceRunAsQueuedOnes) {
    STwinVoices twins;
    SVoiceRig &a = twins.a, &g = twins.g;
    Models::StateVariableNormal(a.blocks[0], a.add[0]);
    Models::StateVariableNormal(a.blocks[1], a.add[1]);
    CFilterBatch batch;
    batch.SetVoice(-1);
    EXPECT_EQ(batch.NextBlock(), nullptr);
    batch.SetVoice(0);
    // Taken and dropped: a block that writes over the first output.
    SZeroDelayFilterBlock* dropped = batch.NextBlock();
    ASSERT_NE(dropped, nullptr);
    *dropped = g.blocks[1];
    dropped->m_pOutput = g.first.data();
    for (int k = 0; k < 2; ++k) {
        SZeroDelayFilterBlock* kept = batch.NextBlock();
        ASSERT_NE(kept, nullptr);
        *kept = g.blocks[k];
        batch.Keep(Models::StateVariableNormal, g.add[k]);
    }
    EXPECT_EQ(batch.NextBlock(), nullptr);
    batch.Run();
    EXPECT_TRUE(batch.IsEmpty());
    ExpectSameBits(a.first, g.first, "first output");
    ExpectSameBits(a.second, g.second, "second output");
}

}  // namespace
