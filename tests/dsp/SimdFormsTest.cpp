// The table of vector forms: each family's form at each form in force, the process's form
// MIROVEL_SIMD asks for, and the refusals of a value that names no form or one the processor
// cannot run.
#include <gtest/gtest.h>

#include <string>

#include "dsp/common/SimdForms.h"
#include "tests/support/FormTests.h"

namespace {

using F = eKernelFamily;
using S = eSimdForm;

class SimdFormsTableTest : public formtests::TFormTest<> {};
MIROVEL_FORM_TESTS(SimdFormsTableTest);

// Each family takes its widest form no wider than the one in force: the zero-delay filters have
// AVX forms and the tanh-table ones AVX2 gathers; every other family goes from the base to AVX2.
TEST_P(SimdFormsTableTest, EachFamilyTakesItsWidestFormNoWiderThanTheOneInForce) {
    const simdforms::CScopedForm inForce(Form());
    EXPECT_EQ(simdforms::ProcessForm(), Form());
    const S form = Form();
    const S filter = form >= S::kAvx ? (form >= S::kAvx512 ? S::kAvx512 : S::kAvx) : S::kSse2;
    const S gathering = form == S::kAvx2 ? S::kAvx2 : filter;
    const S wide = form >= S::kAvx2 ? S::kAvx2 : S::kSse2;
    for (int f = 0; f < simdforms::kFamilies; ++f) {
        const F family = static_cast<F>(f);
        S expected = wide;
        if (family == F::kLadderGroups || family == F::kDiodeLadderGroups) expected = filter;
        if (family == F::kStateVariableGroups || family == F::kMS20Groups) expected = gathering;
        if (family == F::kOscillatorReads && form == S::kAvx512) expected = S::kAvx512;
        EXPECT_EQ(simdforms::FormOf(family), expected) << simdforms::FamilyName(family);
        EXPECT_TRUE(simdforms::Runs(family, S::kSse2));
        EXPECT_EQ(simdforms::Runs(family, S::kAvx2), expected >= S::kAvx2) << simdforms::FamilyName(family);
    }
    const std::string text = simdforms::Describe();
    EXPECT_NE(text.find(std::string("vector form ") + simdforms::FormName(form)), std::string::npos) << text;
    EXPECT_NE(text.find(std::string("  ladder groups: ") + simdforms::FormName(filter) + "\n"), std::string::npos)
        << text;
}

// A form wider than the processor runs is not taken: the processor's widest is.
TEST(SimdForms, AFormWiderThanTheProcessorsIsNotTaken) {
    const simdforms::CScopedForm inForce(S::kAvx512);
    EXPECT_EQ(simdforms::ProcessForm(), simdforms::MachineForm());
    EXPECT_TRUE(simdforms::MachineRuns(simdforms::MachineForm()));
    EXPECT_TRUE(simdforms::MachineRuns(S::kSse2));
}

TEST(SimdForms, MirovelSimdNamesANarrowerFormOrIsRefused) {
    const struct {
        const char* asked;
        S machine;
        S form;
        const char* refusal;  // a part of it, or "" for none
    } cases[] = {
        {nullptr, S::kAvx2, S::kAvx2, ""},
        {"", S::kAvx, S::kAvx, ""},
        {"sse2", S::kAvx2, S::kSse2, ""},
        {"avx", S::kAvx2, S::kAvx, ""},
        {"avx2", S::kAvx2, S::kAvx2, ""},
        {"avx2", S::kAvx, S::kAvx, "MIROVEL_SIMD=avx2 is wider than this processor runs: its widest, avx, is used"},
        {"AVX2", S::kAvx2, S::kAvx2, "MIROVEL_SIMD=AVX2 names no form of this build (sse2, avx, avx2"},
        {"neon", S::kSse2, S::kSse2, "the widest this processor runs, sse2, is used"},
#ifndef MIROVEL_AVX512
        {"avx512", S::kAvx2, S::kAvx2, "MIROVEL_SIMD=avx512 names no form of this build"},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked == nullptr ? "unset" : c.asked);
        std::string refusal = "left over";
        EXPECT_EQ(simdforms::FormAsked(c.asked, c.machine, refusal), c.form);
        if (*c.refusal == '\0') {
            EXPECT_EQ(refusal, "");
        } else {
            EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
        }
    }
}

}  // namespace
