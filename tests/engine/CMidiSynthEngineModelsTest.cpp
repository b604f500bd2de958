// The engine's noise and analog envelope models: recorded values exact or not at all, valid models whatever is missing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "dsp/filters_effects/SNoiseModel.h"
#include "dsp/voice/SAnalogEnvelopeModel.h"
#include "engine/CMidiSynthEngine.h"
#include "engine/EngineTestFixture.h"
#include "support/TestSupport.h"

namespace {

// With MIROVEL_RESOURCE_ROOT unset, getenv gives null and the path becomes relative to the working
// directory, so the recorded-model test then depends on where the tests are started.
std::string InstalledNoiseFile() {
    const char* root = getenv("MIROVEL_RESOURCE_ROOT");
    return std::string(root ? root : "resources") + "/OtherResources/NoiseModels.dat";
}

// Every field a player reads must stay valid however the picks go.
void ExpectUsableModel(const SNoiseModel* model) {
    // An ASSERT in this helper ends the helper alone, not the test that calls it; the caller goes
    // on to its next model. The trace puts the model's name into each failure message.
    SCOPED_TRACE(model->m_szName);
    const int32_t length = model->m_nLength;
    const int count = model->m_nCrossingCount;
    // A pick moves the cursor (0..127) up to 30 segments on and wraps it once.
    ASSERT_GE(count, 158);
    // The lower bound comes from the furthest cursor: a start of 127 plus the longest step of 30
    // gives 157, which is still a valid index when there are 158 crossings.
    ASSERT_LE(count, 256);
    EXPECT_GE(model->m_nStartCrossing, 0);
    EXPECT_LE(model->m_nStartCrossing, 127);
    // The minimum spacing grows with the recording: a length of 88200 gives (88200 - 512) / 257 =
    // 341 samples. Since previous starts at 0, the first crossing must also lie that far in, which
    // keeps the read at c - 2 inside the data.
    const int minDistance = (length - 512) / 257;
    int previous = 0;
    for (int i = 0; i < count; ++i) {
        const int c = model->m_nCrossings[i];
        ASSERT_GE(c - previous, minDistance) << i;
        // At least 512 samples must follow the last crossing, so the read at c + 1 below stays
        // inside the data too.
        ASSERT_LT(c, length - 512);
        // A crossing is the last negative sample before the signal turns positive, so segments
        // that start and end on crossings join on a rising edge.
        ASSERT_TRUE(model->m_pData[c - 2] < 0 && model->m_pData[c] < 0 && model->m_pData[c + 1] > 0) << i;
        previous = c;
    }
    EXPECT_EQ(model->m_nLastCrossing, model->m_nCrossings[count - 1]);
    // The limit is strict: a 16-bit sample of -32768 divided by 32768 is exactly -1.0 and would
    // fail here.
    for (int32_t i = 0; i < length; ++i) ASSERT_LT(std::fabs(model->m_pData[i]), 1.0f) << i;
    // The data holds one sample more than its length. It repeats the first one, so a reader that
    // takes samples i and i + 1 meets the loop start after the last sample.
    EXPECT_EQ(model->m_pData[length], model->m_pData[0]);
    // The pick of the noise player and the filters, over many seeds: every index in range.
    int cursor = model->m_nStartCrossing;
    // The cursor carries on from seed to seed instead of starting again, so the picks begin at
    // many different positions.
    for (uint32_t seed = 0; seed < 65536; seed += 7) {
        uint32_t r = seed;
        for (int pick = 0; pick < 8; ++pick) {
            // The step is 15 to 30 crossings. It is smaller than count, so a single subtraction is
            // enough to wrap.
            cursor += static_cast<int>((r >> 8) & 15) + 15;
            if (cursor >= count) cursor -= count;
            // The stop lies 1 to 16 crossings behind the cursor and may fall below zero. With
            // cursor 3, random bits 5 and count 200, it is 3 - 1 - 5 = -3, which wraps to 197.
            int stop = cursor - 1 - static_cast<int>((r >> 16) & 15);
            if (stop < 0) stop += count;
            ASSERT_GE(cursor, 0);
            ASSERT_LT(cursor, count);
            ASSERT_GE(stop, 0);
            ASSERT_LT(stop, count);
            // Unsigned arithmetic wraps modulo 2^32 by definition, so this step gives the same
            // sequence on every platform.
            r = r * 196314165u + 907633515u;
        }
    }
}

class EngineModelsTest : public enginetest::EngineTest {};

TEST_F(EngineModelsTest, RecordedNoiseModelsGiveEnoughSegments) {
    ASSERT_TRUE(Engine().LoadNoiseModels(InstalledNoiseFile().c_str()));
    // Row i is compared with the model at index i, so the order of the rows is part of what is
    // tested. The noises have kind 1 and the hiss recordings kind 2, while "Off" has kind 0.
    const struct {
        const char* name;
        int32_t length;
        float gain;
        int32_t kind;
    } noise[8] = {{"White Noise", 176400, 0.707f, 1},           {"Pink Noise", 176400, 0.707f, 1},
                  {"Brown Noise", 176400, 0.707f, 1},           {"Analog Fatee Noise", 88839, 0.707f, 1},
                  {"Analog BasTation Noise", 88257, 0.707f, 1}, {"Analog Miny20 Noise", 88249, 0.707f, 1},
                  {"Analog S01 Noise", 88496, 0.707f, 1},       {"Analog BoomSAM Noise", 88346, 0.707f, 1}},
      hiss[6] = {{"Off", 88200, 0.707f, 0},
                 {"Analog Fatee Hiss", 88200, 0.5f, 2},
                 {"Analog BasTation Hiss", 88398, 1.0f, 2},
                 {"Analog Miny20 Hiss", 88303, 0.3f, 2},
                 {"Analog S01 Hiss", 88473, 1.0f, 2},
                 {"Analog BoomSAM Hiss", 88259, 0.707f, 2}};
    // The counts are asserted before the loops because a noise or hiss index outside its list
    // stops the process, as BadModelIndexStops shows.
    ASSERT_EQ(Engine().GetNumberOfNoiseModels(), 8);
    ASSERT_EQ(Engine().GetNumberOfHissNoiseModels(), 6);
    for (int i = 0; i < 8; ++i) {
        const SNoiseModel* m = Engine().GetNoiseModel(i);
        EXPECT_STREQ(m->m_szName, noise[i].name);
        EXPECT_EQ(m->m_nLength, noise[i].length);
        EXPECT_EQ(m->m_fGain, noise[i].gain);
        EXPECT_EQ(m->m_nKind, noise[i].kind);
        ExpectUsableModel(m);
    }
    for (int i = 0; i < 6; ++i) {
        const SNoiseModel* m = Engine().GetHissNoiseModel(i);
        EXPECT_STREQ(m->m_szName, hiss[i].name);
        EXPECT_EQ(m->m_nLength, hiss[i].length);
        EXPECT_EQ(m->m_fGain, hiss[i].gain);
        EXPECT_EQ(m->m_nKind, hiss[i].kind);
        ExpectUsableModel(m);
    }
    // "Off" is almost silent; the recordings are not.
    float offPeak = 0.0f, whitePeak = 0.0f;
    for (int i = 0; i < 88200; ++i) offPeak = std::max(offPeak, std::fabs(Engine().GetHissNoiseModel(0)->m_pData[i]));
    for (int i = 0; i < 176400; ++i) whitePeak = std::max(whitePeak, std::fabs(Engine().GetNoiseModel(0)->m_pData[i]));
    // One 16-bit step is about 3.1e-5, far above this limit. Yet "Off" cannot be all zeros, since
    // ExpectUsableModel asks for samples on both sides of zero at its crossings.
    EXPECT_LE(offPeak, 1.0e-7f);
    EXPECT_GT(whitePeak, 0.5f);
}

TEST_F(EngineModelsTest, MissingRecordingsStillGiveValidModels) {
    // A failed load returns false but still fills both lists, so code that ignores the result can
    // use all 8 and 6 indexes.
    EXPECT_FALSE(Engine().LoadNoiseModels((m_root.Path() + "/none.dat").c_str()));
    ASSERT_EQ(Engine().GetNumberOfNoiseModels(), 8);
    ASSERT_EQ(Engine().GetNumberOfHissNoiseModels(), 6);
    for (int i = 0; i < 8; ++i) ExpectUsableModel(Engine().GetNoiseModel(i));
    testsupport::WriteTextFile(m_root.Path() + "/short.dat", "MNZ1\x0d\0\0\0\x10\0\0\0");
    // A new engine keeps the models left by the first failed load from answering for the second.
    RebuildEngine();
    EXPECT_FALSE(Engine().LoadNoiseModels((m_root.Path() + "/short.dat").c_str()));
    ExpectUsableModel(Engine().GetHissNoiseModel(3));
}

// A data file of the thirteen recordings whose values follow a pattern over the whole 16-bit
// range; cut short, it ends inside the last recording.
void WriteRecordings(const std::string& path, bool cut) {
    const int32_t lengths[13] = {176400, 176400, 176400, 88839, 88257, 88249, 88496,
                                 88346,  88200,  88398,  88303, 88473, 88259};
    std::vector<unsigned char> bytes = {'M', 'N', 'Z', '1', 13, 0, 0, 0};
    for (int i = 0; i < 13; ++i) {
        const auto n = static_cast<uint32_t>(lengths[i]);
        // Numbers are written lowest byte first: 88200 is 0x15888 and becomes 88 58 01 00.
        for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<unsigned char>(n >> (8 * b)));
        for (uint32_t k = 0; k < n; ++k) {
            // 7919 is odd, so k * 7919 passes through all 65536 values before it repeats, and the
            // shortest recording is longer than that. The offset per recording makes a mix-up
            // visible: recording 1 at k = 2 holds 15838 + 1237 = 17075.
            const uint32_t v = (k * 7919u + static_cast<uint32_t>(i) * 1237u) & 0xFFFFu;
            bytes.push_back(static_cast<unsigned char>(v & 0xFF));
            bytes.push_back(static_cast<unsigned char>(v >> 8));
        }
    }
    // Three bytes are one and a half samples. The first twelve recordings stay complete, and the
    // thirteenth ends in the middle of a value.
    if (cut) bytes.resize(bytes.size() - 3);
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the caller loads it. Binary mode keeps bytes that look like line ends unchanged.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST_F(EngineModelsTest, RecordedValuesArriveExactlyOrNotAtAll) {
    const std::string path = m_root.Path() + "/pattern.dat";
    WriteRecordings(path, false);
    ASSERT_TRUE(Engine().LoadNoiseModels(path.c_str()));
    // The data file's order: the eight noise models, then the hiss models after "Off".
    std::vector<const SNoiseModel*> recorded;
    for (int i = 0; i < 8; ++i) recorded.push_back(Engine().GetNoiseModel(i));
    // This starts at 1 because "Off" has no recording in the file, so hiss model i matches
    // recording 7 + i.
    for (int i = 1; i < 6; ++i) recorded.push_back(Engine().GetHissNoiseModel(i));
    for (int i = 0; i < 13; ++i) {
        const SNoiseModel* m = recorded[static_cast<size_t>(i)];
        SCOPED_TRACE(m->m_szName);
        for (int32_t k = 0; k < m->m_nLength; ++k) {
            // This must stay the same formula as in WriteRecordings.
            const uint32_t v = (static_cast<uint32_t>(k) * 7919u + static_cast<uint32_t>(i) * 1237u) & 0xFFFFu;
            // Exact equality is right here, since a 16-bit integer divided by 32768 fits a float
            // without rounding: 0xC000 is -16384 and gives exactly -0.5.
            ASSERT_EQ(m->m_pData[k], static_cast<float>(static_cast<int16_t>(v)) / 32768.0f) << k;
        }
        EXPECT_EQ(m->m_pData[m->m_nLength], m->m_pData[0]);
    }

    // A file that ends early leaves no recording half read: every model is the quiet stand-in.
    WriteRecordings(path, true);
    RebuildEngine();
    EXPECT_FALSE(Engine().LoadNoiseModels(path.c_str()));
    for (int i = 0; i < 8; ++i) {
        const SNoiseModel* m = Engine().GetNoiseModel(i);
        // These eight recordings are complete in the cut file, so quiet models here mean the file
        // is refused as a whole. The range includes the extra sample at the end.
        for (int32_t k = 0; k <= m->m_nLength; ++k) ASSERT_LE(std::fabs(m->m_pData[k]), 1.0e-7f) << m->m_szName;
    }
}

TEST_F(EngineModelsTest, BadModelIndexStops) {
    Engine().LoadNoiseModels(InstalledNoiseFile().c_str());
    // EXPECT_DEATH runs the call in a child process and matches its error output as a regular
    // expression, hence the escaped parentheses. Index 6 is the first one past the six hiss
    // models.
    EXPECT_DEATH(Engine().GetHissNoiseModel(6), "index >= 0 && index < m_hissNoiseModels.size\\(\\)");
    EXPECT_DEATH(Engine().GetNoiseModel(-1), "index >= 0 && index < m_noiseModels.size\\(\\)");
}

TEST_F(EngineModelsTest, AnalogEnvelopeModels) {
    // The order of these three calls sets the indexes used below: the first envelope loaded
    // becomes model 0.
    Engine().LoadSubphattyEnvelope();
    Engine().LoadProphet6Envelope();
    Engine().LoadOberheim6Envelope();
    ASSERT_EQ(Engine().GetNumberOfAnalogEnvelopeModels(), 3);
    const SAnalogEnvelopeModel* fattee = Engine().GetAnalogEnvelopeModel(0);
    EXPECT_STREQ(fattee->m_szName, "Fattee");
    EXPECT_STREQ(Engine().GetAnalogEnvelopeModel(1)->m_szName, "Profat");
    EXPECT_STREQ(Engine().GetAnalogEnvelopeModel(2)->m_szName, "Oobee");
    // An index past the end gives null here, unlike the noise getters, which stop the process.
    EXPECT_EQ(Engine().GetAnalogEnvelopeModel(3), nullptr);
    EXPECT_EQ(fattee->m_nAttackCount, 14);
    EXPECT_EQ(fattee->m_nLevelCount, 11);
    EXPECT_FLOAT_EQ(fattee->m_fLevelValues[10], 1.0f);
    EXPECT_FLOAT_EQ(fattee->m_fDecayValues[1], 1.01f * 105.0f / 44100.0f);
    EXPECT_FLOAT_EQ(fattee->m_fTimeFactor, 0.9f);
    // The attack table runs from about the first to about the last value (the ends are smoothed).
    EXPECT_NEAR(fattee->m_fAttackTimeTable[0], 45.0f / 44100.0f, 0.05f);
    EXPECT_NEAR(fattee->m_fAttackTimeTable[256], 435000.0f / 44100.0f, 1.0f);
    for (int i = 1; i <= 256; ++i) ASSERT_GE(fattee->m_fAttackTimeTable[i], fattee->m_fAttackTimeTable[i - 1]);

    const SAnalogEnvelopeModel* profat = Engine().GetAnalogEnvelopeModel(1);
    EXPECT_NEAR(profat->m_fLevelValues[8], std::pow(10.0f, 2.2f / 20.0f), 1e-6);
    EXPECT_FLOAT_EQ(profat->m_fAttackValues[9], 17.5f);
    float top = 0.0f;
    for (int i = 0; i <= 256; ++i) top = std::max(top, profat->m_fLevelTable[i]);
    // Smoothing lowers the peak of about 1.288, so the test asks only that the table clearly
    // passes 1.
    EXPECT_GT(top, 1.05f);  // passes the +2.2 dB point
    EXPECT_NEAR(profat->m_fOvershootTable[0], 1e-4f, 1e-9f);
    EXPECT_NEAR(profat->m_fOvershootTable[256], 1.0f, 0.02f);
    // The expected value, ln(x / (x + 1)), uses the table's own last overshoot, since that is only
    // known to lie within 0.02 of 1.
    EXPECT_NEAR(profat->m_fLogRatioTable[256],
                std::log(profat->m_fOvershootTable[256] / (profat->m_fOvershootTable[256] + 1)), 1e-5);
    EXPECT_FLOAT_EQ(Engine().GetAnalogEnvelopeModel(2)->m_fReleaseFraction, 0.2f);
}

TEST(InterpolateValues, ResamplesAndSmooths) {
    // n = 11, count = 257: 25.6 points per interval, a step of 2560 in 16.16.
    float values[11];
    for (int i = 0; i < 11; ++i) values[i] = static_cast<float>(i);
    float out[257];
    // The step is 10 intervals * 65536 / 256 = 2560, so the last point, j = 256, lands exactly on
    // value 10. The tolerance of 0.1 leaves room for smoothing.
    CMidiSynthEngine::InterpolateValues(values, 11, out, 257, 16);
    for (int j = 0; j < 257; ++j) EXPECT_NEAR(out[j], j * 2560 / 65536.0f, 0.1f) << j;
    // A step is smoothed over the window.
    float step[2] = {0.0f, 1.0f};
    float ramp[9];
    CMidiSynthEngine::InterpolateValues(step, 2, ramp, 9, 4);
    // Averaging with neighbouring points pulls the ends inward, so they are bounded loosely
    // instead of compared with 0 and 1.
    EXPECT_LT(ramp[0], 0.2f);
    EXPECT_GT(ramp[8], 0.8f);
    for (int j = 1; j < 9; ++j) EXPECT_GE(ramp[j], ramp[j - 1]);
}

// The recorded signals are generated; a hand edit or a changed generator shows here.
TEST(InstalledNoiseModels, MatchTheirGenerator) {
    const std::string root = testsupport::GeneratorRoot();
    if (root.empty()) GTEST_SKIP() << "needs python3 and the source tree";
    EXPECT_EQ(
        0, testsupport::CheckGeneratedFiles(root, "gen_noise_models.py", {"resources/OtherResources/NoiseModels.dat"}));
}

}  // namespace
