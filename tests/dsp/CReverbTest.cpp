// The reverb: the smallest room's taps, the dry mix, memory at high rates, the lanes' loops against each line run alone and each form's bits, the tail's decay time.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/core/CRenderContext.h"
#include "dsp/core/CSynthTables.h"
#include "dsp/filters_effects/CEQ2Effect.h"
#include "dsp/filters_effects/CReverb.h"
#include "dsp/filters_effects/ReverbLateLoops.h"
#include "engine/CChannelInterface.h"
#include "foundation/EffectChunks.h"
#include "support/DecayMeasure.h"
#include "tests/dsp/EffectTestFixture.h"
#include "tests/support/FormTests.h"

namespace {

using namespace effecttest;

struct STapCase {
    int delay;
    float gain;
};

class ReverbTest : public EffectTest {
protected:
    void SetUp() override {
        EffectTest::SetUp();
        m_Record = std::make_unique<SReverbChunk>();
        FillRecord(*m_Record);
        m_pEffect = std::make_unique<CReverb>(kHostRate, Channel(), nullptr, m_Record.get());
        m_pEffect->PrepareMemory();
    }

    static void FillRecord(SReverbChunk& r) {
        r.m_Mix.m_nValue = 16256;  // wet level 1: no dry signal
        r.m_Balance.m_nValue = 0;  // early reflections only
        r.m_Decay.m_nValue = 8192;
        r.m_nDensity = 8000;
        r.m_nSpread = 8000;
        r.m_nModulationDepth = 4000;
        r.m_nModulationRate = 64 * 128;
        r.m_Equaliser2.m_nOn = 100 * 128;  // damping
    }

    // What the decay control leaves of a reflection delay frames late: 60 dB per decay time.
    float Decayed(int delay, int rate = kHostRate) const {
        const double t60 = CSynthTables::LFOFrequencyTable[m_Record->m_Decay.m_nValue >> 7] * rate;
        return static_cast<float>(std::exp(-6.9077554 * delay / t60));
    }

    // The response to a unit impulse on both sides over frames frames.
    SStereo Impulse(size_t frames) {
        SStereo in(frames);
        in.left[0] = in.right[0] = 1.0f;
        return RunEffect(*m_pEffect, in);
    }

    std::unique_ptr<SReverbChunk> m_Record;
    std::unique_ptr<CReverb> m_pEffect;
};

// Size 0, position 0 at 44.1 kHz: a 3 m by 5 m room with the listener 2 m from the wall.
constexpr STapCase kSmallRoom[CReverb::kEarlyTaps + 1] = {
    {248, 0.3676073f},  {248, 0.3676073f}, {580, 0.2f},       {452, 0.2425356f}, {556, 0.2067246f}, {664, 0.1784577f},
    {1092, 0.1170411f}, {504, 0.2224971f}, {724, 0.1662056f}, {664, 0.1784577f}, {0, 0.1102822f},  // late
};

TEST_F(ReverbTest, EarlyAndLateTapsOfTheSmallestRoom) {
    const SStereo out = Impulse(kBlock * 24);
    for (int j = 0; j <= CReverb::kEarlyTaps; ++j) {
        EXPECT_EQ(m_pEffect->GetTapDelay(j), kSmallRoom[j].delay) << "tap " << j;
        EXPECT_NEAR(m_pEffect->GetTapGain(j), kSmallRoom[j].gain, 1e-6f) << "tap " << j;
    }
    // With balance 0 each early tap plays at 2 h u / E, less what the room's decay takes over its
    // delay; taps of equal delay add.
    std::vector<float> expected(out.size(), 0.0f);
    for (int j = 0; j < CReverb::kEarlyTaps; ++j)
        expected[static_cast<size_t>(kSmallRoom[j].delay)] += 2.0f * kSmallRoom[j].gain * Decayed(kSmallRoom[j].delay);
    for (size_t k = 0; k < out.size(); ++k) {
        ASSERT_NEAR(out.left[k], expected[k], 1e-6f) << k;
        ASSERT_NEAR(out.right[k], expected[k], 1e-6f) << k;
    }
}

TEST_F(ReverbTest, MixZeroIsTheDryInputWithinTheLoopFloor) {
    m_Record->m_Mix.m_nValue = 0;
    m_Record->m_Balance.m_nValue = 16256;
    const SStereo in = Noise(kBlock * 200, 1.0f);
    const SStereo out = RunEffect(*m_pEffect, in);
    float worst = 0.0f;
    for (size_t k = 0; k < in.size(); ++k) {
        worst = std::max(worst, std::fabs(out.left[k] - in.left[k]));
        worst = std::max(worst, std::fabs(out.right[k] - in.right[k]));
    }
    EXPECT_LT(worst, 1e-7f);  // the loops carry the 1e-10 floor of the late input: far below -120 dB
}

TEST_F(ReverbTest, DelayMemoryCarriesTheLongestTapsAtHighRates) {
    // Four times oversampling: the fifth allpass is 2164 frames long. The memory is the one laid
    // out for that rate, as the chain hands it.
    const int rate = SetFactor(4);
    m_pEffect->SetSamplingRate(rate);
    m_pEffect->PrepareMemory();
    EXPECT_EQ(m_pEffect->GetAllpassDelay(4), 2164);
    EXPECT_GE(m_pEffect->GetAllpassSize(), 2165);

    // The largest room: its longest image path lands 42484 frames late at 176.4 kHz, beyond a
    // ring of 16384 frames.
    m_Record->m_Size.m_nValue = 16256;
    m_Record->m_Position.m_nValue = 16256;
    const SStereo out = Impulse(kBlock * 700);
    EXPECT_EQ(m_pEffect->GetTapDelay(6), 42484);
    EXPECT_NEAR(m_pEffect->GetTapGain(6), 0.1923846f, 1e-6f);
    // The late network starts at the first reflection, 2 m beyond the direct path: within the
    // shortest loop, so at once, at 0.3 of that reflection's gain.
    EXPECT_EQ(m_pEffect->GetTapDelay(CReverb::kEarlyTaps), 0);
    EXPECT_NEAR(m_pEffect->GetTapGain(CReverb::kEarlyTaps), 0.2721089f, 1e-6f);
    EXPECT_GT(m_pEffect->GetInputRingSize(), 42484 + CEffect::kMaxBlockSize);
    EXPECT_NEAR(out.left[42484], 2.0f * 0.1923846f * Decayed(42484, rate), 1e-6f);
    EXPECT_NEAR(out.left[20228], 2.0f * 0.3334307f * Decayed(20228, rate), 1e-6f);

    // A host at 192 kHz runs the effect at up to twice that, the highest running rate: the
    // memory laid out for it holds every delay of its own; the memory of a lower rate serves it
    // not at all.
    m_pChannel->SetPlaybackRate(192000, 2);
    m_pEffect->SetSamplingRate(CReverb::kMaxRunningRate);
    EXPECT_FALSE(m_pEffect->HasMemory());
    m_pEffect->PrepareMemory();
    EXPECT_TRUE(m_pEffect->HasMemory());
    EXPECT_GE(m_pEffect->GetInputRingSize(), static_cast<int>(0.3 * CReverb::kMaxRunningRate));
    EXPECT_GE(m_pEffect->GetCombSize(), static_cast<int>(0.0705 * CReverb::kMaxRunningRate));
}

// The taps, the diffusers and the late loops in each form (AVX2's paths: chunks and gathers) give
// the base path's bits, at every oversampling factor, through sweeping delays, with
// reads that wrap around the rings inside a vector's frames.
class ReverbFormTest : public formtests::TFormTest<ReverbTest> {};
MIROVEL_FORM_TESTS(ReverbFormTest);

TEST_P(ReverbFormTest, EachFormGivesTheBasePathsBits) {
    // Blocks of whole groups of eight frames take the loops a chunk at a time (what a block holds
    // beyond its whole chunks in a half, a quarter and an eighth of one), the others the gathers
    // frame by frame.
    for (const int block : {kBlock, 8, 24, 40, 48, 56, 60, 136, 248})
        for (const int factor : {1, 2, 4}) {
            SReverbChunk record;
            FillRecord(record);
            record.m_Balance.m_nValue = 12000;
            record.m_nModulationDepth = 16000;
            record.m_nModulationRate = 100 * 128;
            // A channel each: the effects draw the anti-denormal noise from their channel's cursor.
            std::unique_ptr<CChannelInterface> channels[2];
            std::unique_ptr<CReverb> effects[2];
            for (int path = 0; path < 2; ++path) {
                channels[path] = NewChannel(&Engine(), kHostRate, ePluginFormatAudioUnit);
                channels[path]->SetPlaybackRate(kHostRate, factor);
                const int rate = kHostRate * channels[path]->GetRenderContext()->GetOverSampleFactor();
                effects[path] = std::make_unique<CReverb>(rate, channels[path]->GetRenderContext(), nullptr, &record);
                effects[path]->PrepareMemory();
            }
            const SStereo in = Noise(kBlock * 60, 0.5f);
            // The size and the decay move between the halves, so the loops' delays sweep in blocks.
            const int32_t settings[2][2] = {{4000, 8192}, {12000, 14000}};
            SStereo out[2][2];
            for (int half = 0; half < 2; ++half) {
                record.m_Size.m_nValue = settings[half][0];
                record.m_Decay.m_nValue = settings[half][1];
                for (int path = 0; path < 2; ++path) {
                    const simdforms::CScopedForm inForce(path == 0 ? Form() : eSimdForm::kSse2);
                    out[path][half] = RunEffect(*effects[path], in, block);
                }
            }
            EXPECT_GT(Peak(out[0][1].left, kBlock * 40), 1e-4f) << factor;
            for (int half = 0; half < 2; ++half) {
                for (size_t k = 0; k < in.size(); ++k) {
                    ASSERT_EQ(out[0][half].left[k], out[1][half].left[k])
                        << "block " << block << ", factor " << factor << ", frame " << k;
                    ASSERT_EQ(out[0][half].right[k], out[1][half].right[k])
                        << "block " << block << ", factor " << factor << ", frame " << k;
                }
            }
        }
}

// The loops keep what they work out from their settings while those hold: a setting turned
// between two blocks reaches the next one, whose loops then hold the gains and delays of a reverb
// set so all along, and not those of one left as it was.
TEST_F(ReverbTest, ALoopSettingTurnedBetweenBlocksReachesTheNextOne) {
    struct STurn {
        const char* name;
        void (*turn)(SReverbChunk&);
    };
    const STurn turns[] = {
        {"decay", [](SReverbChunk& r) { r.m_Decay.m_nValue = 12000; }},
        {"decay below the full length", [](SReverbChunk& r) { r.m_Decay.m_nValue = 2000; }},
        {"decay by a step", [](SReverbChunk& r) { r.m_Decay.m_nValue += 1; }},
        {"density", [](SReverbChunk& r) { r.m_nDensity = 15000; }},
        {"spread", [](SReverbChunk& r) { r.m_nSpread = 1000; }},
        {"depth", [](SReverbChunk& r) { r.m_nModulationDepth = 12000; }},
        {"damping", [](SReverbChunk& r) { r.m_Equaliser2.m_nOn = 60 * 128; }},
        {"damping by a choice", [](SReverbChunk& r) { r.m_Equaliser2.m_nOn += 128; }},
    };
    const SStereo in = Noise(kBlock * 6, 0.5f);
    const SStereo next = Noise(kBlock, 0.5f, 777u);
    for (const STurn& turn : turns) {
        // Turned between the blocks, set so all along, and never turned; a channel each, as the
        // effects draw the anti-denormal noise from their channel's cursor.
        SReverbChunk records[3];
        std::unique_ptr<CChannelInterface> channels[3];
        std::unique_ptr<CReverb> effects[3];
        for (int k = 0; k < 3; ++k) {
            FillRecord(records[k]);
            if (k == 1) turn.turn(records[k]);
            channels[k] = NewChannel(&Engine(), kHostRate, ePluginFormatAudioUnit);
            effects[k] = std::make_unique<CReverb>(kHostRate, channels[k]->GetRenderContext(), nullptr, &records[k]);
            effects[k]->PrepareMemory();
            RunEffect(*effects[k], in);
        }
        turn.turn(records[0]);
        for (auto& effect : effects) RunEffect(*effect, next);
        // Every line's gains, damping and delays, as bits, for each reverb.
        std::vector<uint64_t> held[3];
        for (int k = 0; k < 3; ++k) {
            const CReverb& e = *effects[k];
            for (int i = 0; i < CReverb::kLines; ++i) {
                held[k].push_back(std::bit_cast<uint32_t>(e.GetLine(i).m_fFeedback));
                held[k].push_back(std::bit_cast<uint32_t>(e.GetLine(i).m_fAllpassGain));
                held[k].push_back(std::bit_cast<uint64_t>(e.GetDamping().m_dB0[i]));
                held[k].push_back(std::bit_cast<uint64_t>(e.GetDamping().m_dA1[i]));
                held[k].push_back(static_cast<uint64_t>(e.GetDelays().m_nComb[i]));
                held[k].push_back(static_cast<uint64_t>(e.GetDelays().m_nAllpass[i]));
            }
        }
        EXPECT_NE(held[1], held[2]) << turn.name << " moves nothing the loops keep";
        EXPECT_EQ(held[0], held[1]) << turn.name;
    }
}

// A loop's delay steps by the truncated quotient of its move over the block, shortening as well
// as lengthening, whether the block is a power of two long or not.
TEST(ReverbLoopsTest, ADelayStepsByTheTruncatedQuotientOfItsMove) {
    const int64_t moves[] = {0, 1, -1, 63, -63, 64, -64, 65, -65, 65535, -65535, 1 << 20, -(1 << 20) - 1, 2147483647};
    for (const int n : {1, 2, 8, 16, 32, 64, 128, 256, 24, 60})
        for (const int64_t move : moves)
            for (const int64_t previous : {int64_t{0}, int64_t{123456789}})
                EXPECT_EQ(reverbloops::DelayStep(previous, previous + move, n), move / n) << move << " over " << n;
}

// The late loops' memory and state, laid out as the reverb lays them (each line's comb memory, then
// its inner allpass's, the lines evenly apart), filled with a seeded signal.
class CLoopsState {
public:
    static constexpr int kCombSize = 2048;
    static constexpr int kAllpassSize = 512;
    static constexpr int kLines = CReverb::kLines;

    explicit CLoopsState(uint32_t seed) : m_Memory(kLines * kStride), m_nSeed(seed) {
        for (float& x : m_Memory) x = Next();
        for (int l = 0; l < kLines; ++l) {
            m_Lines[l].m_pComb = m_Memory.data() + l * kStride;
            m_Lines[l].m_pAllpass = m_Lines[l].m_pComb + kCombSize + 16;
            m_Lines[l].m_fFeedback = 0.0f;
            m_Lines[l].m_fAllpassGain = 0.3f + 0.3f * Next();
            m_Damping.m_dB0[l] = 0.5 + 0.25 * Next();
            m_Damping.m_dA1[l] = 0.4 * Next();
            m_Damping.m_dState[l] = Next();
        }
    }
    // The same contents in memory of its own.
    CLoopsState(const CLoopsState& other) : CLoopsState(other.m_nSeed) {
        m_Memory = other.m_Memory;
        m_Damping = other.m_Damping;
        for (int l = 0; l < kLines; ++l) m_Lines[l].m_fAllpassGain = other.m_Lines[l].m_fAllpassGain;
    }

    // Every line's delays (16.16 frames) from shortest to longest frames at both ends of the block,
    // moving by up to move frames either way.
    void SetDelays(CReverb::SDelays& delays, int shortest, int longest, double move) {
        auto pick = [&](int top) {
            const double span = std::min(longest, top) - shortest - 2.0 * move;
            return static_cast<int64_t>((shortest + move + span * (0.5 + 0.5 * Next())) * 65536.0);
        };
        for (int l = 0; l < kLines; ++l) {
            delays.m_nPreviousComb[l] = pick(kCombSize - 2);
            delays.m_nComb[l] = delays.m_nPreviousComb[l] + static_cast<int64_t>(move * Next() * 65536.0);
            delays.m_nPreviousAllpass[l] = pick(kAllpassSize - 2);
            delays.m_nAllpass[l] = delays.m_nPreviousAllpass[l] + static_cast<int64_t>(move * Next() * 65536.0);
        }
    }
    float Next() {
        m_nSeed = m_nSeed * 1664525u + 1013904223u;
        return static_cast<float>(static_cast<int32_t>(m_nSeed) >> 8) / 8388608.0f;
    }

    std::vector<float> m_Memory;
    CReverb::SLine m_Lines[kLines];
    CReverb::SDamping m_Damping{};

private:
    static constexpr int kStride = kCombSize + kAllpassSize + 64;
    uint32_t m_nSeed;
};

// The loops as each line runs alone, frame by frame at 64-bit positions: the damped comb read, the
// inner allpass, the writes, and the damped output into its side, the lines in their order.
void RunLinesAlone(CLoopsState& s, const CReverb::SDelays& delays, const float* diffused, const float* noise, int n,
                   int combWrite, int allpassWrite, float* outL, float* outR) {
    const auto read = [](const float* ring, int mask, int64_t position) {
        const int i = static_cast<int>((position >> 16) & mask);
        const float f = static_cast<float>(position & 0xFFFF) * (1.0f / 65536.0f);
        return ring[i] + f * (ring[(i + 1) & mask] - ring[i]);
    };
    constexpr int kCombMask = CLoopsState::kCombSize - 1, kAllpassMask = CLoopsState::kAllpassSize - 1;
    for (int l = 0; l < CReverb::kLines; ++l) {
        const CReverb::SLine& line = s.m_Lines[l];
        const int64_t combStep = reverbloops::DelayStep(delays.m_nPreviousComb[l], delays.m_nComb[l], n);
        const int64_t allpassStep = reverbloops::DelayStep(delays.m_nPreviousAllpass[l], delays.m_nAllpass[l], n);
        double state = s.m_Damping.m_dState[l];
        const float g = line.m_fAllpassGain;
        for (int k = 0; k < n; ++k) {
            const int cw = (combWrite + k) & kCombMask, aw = (allpassWrite + k) & kAllpassMask;
            const float c = read(line.m_pComb, kCombMask,
                                 (static_cast<int64_t>(cw) << 16) - (delays.m_nPreviousComb[l] + k * combStep));
            const double next = s.m_Damping.m_dA1[l] * state + s.m_Damping.m_dB0[l] * static_cast<double>(c) +
                                static_cast<double>(noise[k]);
            const float d = static_cast<float>(state + next);
            state = next;
            const float q = read(line.m_pAllpass, kAllpassMask,
                                 (static_cast<int64_t>(aw) << 16) - (delays.m_nPreviousAllpass[l] + k * allpassStep));
            const float e = d + diffused[k] - g * q + noise[k];
            line.m_pComb[cw] = noise[k] + g * e + q;
            line.m_pAllpass[aw] = e;
            (l % 2 == 0 ? outL : outR)[k] += d;
        }
        s.m_Damping.m_dState[l] = state;
    }
}

// The lanes' loops against each line run alone: a chunk of frames at a time where every delay is
// longer than a chunk (the block in whole chunks and the rest in halves, quarters, ..., reads on
// neighbouring points, a frame off or gathered, delays moving slowly or fast, writes across the
// rings' ends), each group's reads gathered frame by frame where one is shorter; the same bits
// of output, memory and damping.
TEST(ReverbLoopsTest, TheLanesLoopsGiveTheBitsOfEachLineRunAlone) {
    struct SCase {
        const char* name;
        bool chunks;
        int shortest, longest;
        double move;
        int n, combWrite, allpassWrite;
    };
    const SCase cases[] = {
        {"chunks, still delays", true, 70, 2000, 0.0, 64, 100, 40},
        {"chunks, slow sweeps", true, 70, 2000, 3.0, 256, 7, 300},
        {"chunks, fast sweeps", true, 70, 2000, 200.0, 136, 1000, 100},
        {"chunks and their rest", true, 70, 500, 20.0, 252, 12, 200},
        {"chunks across the rings' ends", true, 70, 2000, 30.0, 128, 2040, 500},
        {"chunks of the shortest block", true, 66, 300, 1.0, 4, 2046, 510},
        {"gathers, short delays", false, 2, 60, 5.0, 64, 2030, 505},
        {"gathers, a block of no whole chunk", false, 2, 40, 0.5, 20, 3, 509},
    };
    uint32_t seed = 1;
    for (const SCase& c : cases) {
        CLoopsState lanes(seed++);
        CReverb::SDelays delays{};
        lanes.SetDelays(delays, c.shortest, c.longest, c.move);
        std::vector<float> diffused(c.n), noise(c.n), outL(c.n), outR(c.n);
        for (int k = 0; k < c.n; ++k) {
            diffused[k] = lanes.Next();
            noise[k] = 1e-6f * lanes.Next();
            outL[k] = lanes.Next();
            outR[k] = lanes.Next();
        }
        CLoopsState alone(lanes);
        std::vector<float> aloneL = outL, aloneR = outR;
        RunLinesAlone(alone, delays, diffused.data(), noise.data(), c.n, c.combWrite, c.allpassWrite, aloneL.data(),
                      aloneR.data());
        constexpr int kCombMask = CLoopsState::kCombSize - 1, kAllpassMask = CLoopsState::kAllpassSize - 1;
        if (c.chunks) {
            ASSERT_GE(int64_t{c.shortest} << 16, reverbloops::CChunkedLoops<F4>::kShortestDelay) << c.name;
            auto loops = std::make_unique<reverbloops::CChunkedLoops<F4>>(lanes.m_Lines, delays, &lanes.m_Damping, c.n);
            loops->Run(diffused.data(), outL.data(), outR.data(), noise.data(), c.n, c.combWrite, kCombMask,
                       c.allpassWrite, kAllpassMask);
        } else {
            for (int first = 0; first < CReverb::kLines; first += 8)
                reverbloops::SGatheredGroups::Run(
                    lanes.m_Lines + first, delays, first, c.n, kCombMask, kAllpassMask, [&](auto* reads) {
                        reverbloops::RunGroups(lanes.m_Lines, &lanes.m_Damping, first, reads, diffused.data(),
                                               outL.data(), outR.data(), noise.data(), c.n, c.combWrite, kCombMask,
                                               c.allpassWrite, kAllpassMask);
                    });
        }
        for (int k = 0; k < c.n; ++k) {
            ASSERT_EQ(aloneL[k], outL[k]) << c.name << ", frame " << k;
            ASSERT_EQ(aloneR[k], outR[k]) << c.name << ", frame " << k;
        }
        for (size_t i = 0; i < lanes.m_Memory.size(); ++i) ASSERT_EQ(alone.m_Memory[i], lanes.m_Memory[i]) << c.name;
        for (int l = 0; l < CReverb::kLines; ++l)
            ASSERT_EQ(alone.m_Damping.m_dState[l], lanes.m_Damping.m_dState[l]) << c.name << ", line " << l;
    }
}

TEST_F(ReverbTest, TheLateTailDecaysOnClearsWithResetAndSurvivesARewind) {
    m_Record->m_Balance.m_nValue = 16256;  // late only
    const SStereo tail = Impulse(kBlock * 400);
    EXPECT_TRUE(AllFinite(tail));
    const float early = Peak(tail.left, 0);
    const float late = Peak(tail.left, kBlock * 300);
    EXPECT_GT(late, 1e-5f);
    EXPECT_LT(late, early);

    m_pEffect->Rewind();  // restarts positions and modulation, keeps the lines' memory
    const SStereo rewound = RunEffect(*m_pEffect, SStereo(kBlock * 20));
    EXPECT_GT(Peak(rewound.left), 1e-6f);

    m_pEffect->Reset(true);
    const SStereo silent = RunEffect(*m_pEffect, SStereo(kBlock * 20));
    EXPECT_LT(Peak(silent.left), 1e-15f);
    EXPECT_LT(Peak(silent.right), 1e-15f);
}

// While silence passes, the loops' gains wait for the signal: a decay and a density turned during
// the silence sound, from the impulse's first block on, exactly as if set all along.
TEST_F(ReverbTest, ADecayAndDensityTurnedDuringSilenceSoundAsIfSetAllAlong) {
    m_Record->m_Balance.m_nValue = 16256;  // late only
    const int turned = 2000;
    auto other = NewChannel(&Engine(), kHostRate, ePluginFormatAudioUnit);
    SReverbChunk record;
    FillRecord(record);
    record.m_Balance.m_nValue = 16256;
    record.m_Decay.m_nValue = turned;
    record.m_nDensity = 15000;
    CReverb reverb(kHostRate, other->GetRenderContext(), nullptr, &record);
    reverb.PrepareMemory();

    const SStereo silence(kBlock * 30);
    SStereo impulse(kBlock * 300);
    impulse.left[0] = impulse.right[0] = 1.0f;
    // Each plays an impulse with its own settings first, so that each holds gains of its own when
    // the clear returns it to silence.
    for (CReverb* r : {m_pEffect.get(), &reverb}) {
        RunEffect(*r, impulse);
        r->Reset(true);
        RunEffect(*r, silence);
    }
    m_Record->m_Decay.m_nValue = turned;
    m_Record->m_nDensity = 15000;
    RunEffect(*m_pEffect, silence);
    const SStereo turnedLate = RunEffect(*m_pEffect, impulse);
    RunEffect(reverb, silence);
    const SStereo setBefore = RunEffect(reverb, impulse);
    EXPECT_GT(Peak(setBefore.left, kBlock * 100), 1e-6f);
    EXPECT_EQ(turnedLate.left, setBefore.left);
    EXPECT_EQ(turnedLate.right, setBefore.right);
}

// The tail dies away in the time the decay control shows, whatever the host rate and whether
// the channel runs at it (live) or oversampled (offline).
TEST_F(ReverbTest, TheTailDecaysInTheTimeTheControlShows) {
    // The installed defaults, late only.
    m_Record->m_Balance.m_nValue = 16256;
    m_Record->m_nDensity = 100 * 128;
    m_Record->m_nSpread = 64 * 128;
    m_Record->m_nModulationDepth = 20 * 128;
    m_Record->m_nModulationRate = 30 * 128;
    const struct {
        int hostRate, factor;
        int32_t decayWord;
    } cases[] = {
        {44100, 1, 64 * 128}, {44100, 2, 64 * 128}, {48000, 1, 64 * 128},  {48000, 2, 64 * 128},
        {96000, 1, 64 * 128}, {96000, 2, 64 * 128}, {44100, 1, 100 * 128}, {96000, 2, 100 * 128},
    };
    for (const auto& c : cases) {
        m_Record->m_Decay.m_nValue = c.decayWord;
        const double shown = CSynthTables::LFOFrequencyTable[c.decayWord >> 7];
        SCOPED_TRACE(testing::Message() << c.hostRate << " Hz × " << c.factor << ", " << shown << " s");
        m_pEffect.reset();
        m_pChannel = NewChannel(&Engine(), c.hostRate, ePluginFormatAudioUnit);
        m_pChannel->SetPlaybackRate(c.hostRate, c.factor);
        const int rate = c.hostRate * Channel()->GetOverSampleFactor();
        m_pEffect = std::make_unique<CReverb>(rate, Channel(), nullptr, m_Record.get());
        m_pEffect->PrepareMemory();
        // A 10 ms tone: the damping shortens the highs by design, the control sets the decay
        // below it.
        SStereo in(static_cast<size_t>(1.6 * shown * rate / kBlock) * kBlock);
        for (int k = 0; k < rate / 100; ++k)
            in.left[k] = in.right[k] = static_cast<float>(std::sin(2.0 * M_PI * 261.6 * k / rate));
        const SStereo out = RunEffect(*m_pEffect, in);
        ASSERT_TRUE(AllFinite(out));
        const double t60 = testsupport::SchroederT60(out.left.data(), out.right.data(), out.size(), rate);
        EXPECT_NEAR(t60 / shown, 1.0, 0.15) << "measured " << t60 << " s";
    }
}

TEST_F(ReverbTest, CorruptChoiceWordsStayInsideTheirTables) {
    m_Record->m_Balance.m_nValue = 8000;
    const int32_t words[] = {INT32_MIN, -1, 1 << 20, INT32_MAX};
    for (int32_t w : words) {
        m_Record->m_nDensity = w;
        m_Record->m_nSpread = w;
        m_Record->m_nModulationDepth = w;
        m_Record->m_nModulationRate = w;
        m_Record->m_Equaliser2.m_nOn = w;
        m_pEffect->Reset(true);
        const SStereo out = RunEffect(*m_pEffect, Noise(kBlock * 100, 1.0f));
        EXPECT_TRUE(AllFinite(out)) << w;
        EXPECT_LT(Peak(out.left), 100.0f) << w;
    }
}

TEST_F(ReverbTest, TheEqualisersFollowTheRateButStayOutOfTheSignal) {
    const SStereo before = Impulse(kBlock * 24);
    m_Record->m_Equaliser1.m_Bands[0].m_Gain.m_nValue = 16256;
    m_Record->m_Equaliser2.m_Bands[1].m_Gain.m_nValue = 0;
    m_pEffect->Reset(true);
    const SStereo after = Impulse(kBlock * 24);
    EXPECT_EQ(before.left, after.left);
    const int rate = SetFactor(2);
    m_pEffect->SetSamplingRate(rate);
    EXPECT_EQ(m_pEffect->GetEqualiser(0)->GetSamplingRate(), rate);
    EXPECT_EQ(m_pEffect->GetEqualiser(1)->GetSamplingRate(), rate);
}

}  // namespace
