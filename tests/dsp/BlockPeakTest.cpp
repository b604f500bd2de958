// The reads of a block's values: the peak the meters and the ceiling take, and the look that tells a stage's block ran away, wherever in the block the value lies.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "dsp/common/BlockPeak.h"

namespace blockpeak {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Every length up to three of the sixteen-value steps and every position in it, so that the
// steps, the fours after them and the values after the last four each meet the value.
TEST(BlockPeak, EveryValueOfTheBlockIsSeenWhereverItLies) {
    const struct {
        const char* what;
        float value;
        bool beyond;  // past kRunawayLevel or not a number
        bool number;  // finite
    } kCases[] = {
        {"loud but sound", -kRunawayLevel, false, true},
        {"just past the level", std::nextafter(kRunawayLevel, kInf), true, true},
        {"run away", -1e30f, true, true},
        {"the largest float", std::numeric_limits<float>::max(), true, true},
        {"infinity", kInf, true, false},
        {"minus infinity", -kInf, true, false},
        {"NaN", kNaN, true, false},
        {"NaN of the other sign", -kNaN, true, false},
    };
    for (const auto& c : kCases) {
        for (int n = 1; n <= 48; ++n) {
            for (int at = 0; at < n; ++at) {
                std::vector<float> x(static_cast<size_t>(n));
                for (int i = 0; i < n; ++i) x[static_cast<size_t>(i)] = 0.25f * std::sin(0.3f * static_cast<float>(i));
                x[static_cast<size_t>(at)] = c.value;
                ASSERT_EQ(IsRunawayBlock(x.data(), n), c.beyond) << c.what << " n " << n << " at " << at;
                const float peak = CheckedBlockPeak(x.data(), n, 0.0f);
                // A block of numbers is read as the meters have always read it.
                const float expected = c.number ? BlockPeak(x.data(), n, 0.0f) : kInf;
                ASSERT_EQ(peak, expected) << c.what << " n " << n << " at " << at;
                if (c.number) {
                    ASSERT_EQ(peak, std::fabs(c.value)) << c.what << " n " << n << " at " << at;
                }
            }
        }
    }
    // Both sides: either one's value counts.
    std::vector<float> left(20, 0.5f), right(20, -0.5f);
    EXPECT_FALSE(IsRunawayBlock(left.data(), right.data(), 20));
    right[19] = kNaN;
    EXPECT_TRUE(IsRunawayBlock(left.data(), right.data(), 20));
    right[19] = -0.5f;
    left[0] = 1e6f;
    EXPECT_TRUE(IsRunawayBlock(left.data(), right.data(), 20));
}

}  // namespace blockpeak
