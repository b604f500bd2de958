// Tests run once per vector form of the build: each form this processor runs, and each one it
// cannot run (or the build leaves out) skipped by its name.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "dsp/common/SimdForms.h"

// A form in a test's name and messages by its name.
inline void PrintTo(eSimdForm form, std::ostream* os) { *os << simdforms::FormName(form); }

namespace formtests {

// Every form, the AVX-512 one included, so that one the build leaves out or the processor does not
// run shows as skipped rather than passing in silence on a narrower one.
inline std::vector<eSimdForm> AllForms() {
    return {eSimdForm::kSse2, eSimdForm::kAvx, eSimdForm::kAvx2, eSimdForm::kAvx512};
}

inline std::string FormParamName(const ::testing::TestParamInfo<eSimdForm>& info) {
    return simdforms::FormName(info.param);
}

// Why form cannot run here, or "" where it can.
inline std::string WhyNot(eSimdForm form) {
    if (!simdforms::Built(form))
        return std::string(simdforms::FormName(form)) + " is not built (MIROVEL_AVX512 is off)";
    if (!simdforms::MachineRuns(form)) return std::string(simdforms::FormName(form)) + " is not run by this processor";
    return "";
}

// A fixture run once per form: Form() names it; a form that cannot run here is skipped by name.
template <class Base = ::testing::Test>
class TFormTest : public Base, public ::testing::WithParamInterface<eSimdForm> {
protected:
    void SetUp() override {
        Base::SetUp();
        const std::string why = WhyNot(this->GetParam());
        if (!why.empty()) GTEST_SKIP() << why;
    }
    eSimdForm Form() const { return this->GetParam(); }
};

}  // namespace formtests

// The instances of a TFormTest suite, one per form, named by it.
#define MIROVEL_FORM_TESTS(Suite) \
    INSTANTIATE_TEST_SUITE_P(Forms, Suite, ::testing::ValuesIn(formtests::AllForms()), formtests::FormParamName)
