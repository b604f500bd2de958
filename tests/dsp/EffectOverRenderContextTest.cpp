// An effect runs over a render context the test fills itself: no channel, no engine.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "dsp/core/CRenderContext.h"
#include "dsp/core/CSynthTables.h"
#include "dsp/filters_effects/CEcho.h"
#include "foundation/EffectChunks.h"
#include "tests/dsp/EffectTestSupport.h"

namespace {

using namespace effecttest;

// What a channel would keep current, set by hand: the host rate without oversampling, the
// tempo, and a DC blocker that passes its input unchanged (b = a = 1), so a repeat keeps the
// height of the impulse.
class CTestRenderContext : public CRenderContext {
public:
    explicit CTestRenderContext(float beatsPerSecond) : CRenderContext(kHostRate) {
        m_nSubBlockSize = kBlock;
        m_fBeatsPerSecond = beatsPerSecond;
        m_fDcBlockerB = 1.0f;
        m_fDcBlockerA = 1.0f;
    }
};

class EffectOverRenderContextTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { BuildTablesForHostRate(); }

    // An echo heard alone (mix 1) with one repeat (no feedback), transparent filters and both
    // lines on the left.
    static std::unique_ptr<SEchoChunk> SingleRepeatEcho() {
        auto record = std::make_unique<SEchoChunk>();
        record->m_Mix.m_nValue = ValueFor(CSynthTables::VolumeTableLinear, 1.0f);
        record->m_Feedback.m_nValue = ValueFor(CSynthTables::VolumeTableDoubleSided, 0.0f);
        const int32_t unity = ValueFor(CSynthTables::SaturationGainTable, 1.0f);
        for (SEQ2Band& band : record->m_Filters.m_Bands) {
            band.m_nType = 0;
            band.m_Gain.m_nValue = unity;
            band.m_Frequency.m_nValue = 8000;
        }
        return record;
    }
};

// The repeat of an impulse lands at the delay time: a free time in seconds, or a synced
// division of the beat at the tempo the context reports.
TEST_F(EffectOverRenderContextTest, EchoRepeatLandsAtItsDelayTime) {
    const struct {
        const char* name;
        float beatsPerSecond;
        int32_t tempoSync;
        int32_t word;  // a free time or a sync division
        size_t frame;
    } cases[] = {
        {"free, one second", 2.0f, 0, 8128, 44100},
        {"free time ignores the tempo", 4.0f, 0, 8128, 44100},
        {"a beat at 120 per minute", 2.0f, 1, 9 * 128, 22050},
        {"a beat at 240 per minute, made even", 4.0f, 1, 9 * 128, 11024},
        {"a dotted beat lasts one and a half", 2.0f, 1, 10 * 128, 33074},
        {"a triplet beat lasts two thirds", 2.0f, 1, 11 * 128, 14700},
        {"a triplet eighth lasts a third", 2.0f, 1, 14 * 128, 7350},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTestRenderContext context(c.beatsPerSecond);
        std::unique_ptr<SEchoChunk> record = SingleRepeatEcho();
        record->m_nTempoSync = c.tempoSync;
        record->m_LeftTime.m_nValue = record->m_RightTime.m_nValue = c.word;
        record->m_nLeftSyncDivision = record->m_nRightSyncDivision = c.word;
        CEcho echo(kHostRate, &context, nullptr, record.get());
        echo.PrepareMemory();

        SStereo in(static_cast<size_t>(44100 / kBlock + 4) * kBlock);  // whole blocks past a second
        in.left[0] = 1.0f;
        const SStereo out = RunEffect(echo, in);

        ASSERT_TRUE(AllFinite(out));
        EXPECT_NEAR(out.left[c.frame], 1.0f, 0.01f);
        EXPECT_LT(Peak(std::vector<float>(out.left.begin(), out.left.begin() + static_cast<std::ptrdiff_t>(c.frame))),
                  1e-3f);
        EXPECT_LT(Peak(std::vector<float>(out.left.begin() + static_cast<std::ptrdiff_t>(c.frame) + 1, out.left.end())),
                  1e-3f);
        EXPECT_LT(Peak(out.right), 1e-3f);
        // The echo's anti-denormal noise came from the context's cursor.
        EXPECT_NE(context.GetDenormalNoiseCursor(), 0);
    }
}

}  // namespace
