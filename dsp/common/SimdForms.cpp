// The table of vector forms, filled once while the program starts.
#include "dsp/common/SimdForms.h"

#include <cstdlib>
#include <cstring>

namespace simdforms {

eSimdForm g_aTable[kFamilies] = {};

namespace {

constexpr const char* kFormNames[kForms] = {"sse2", "avx", "avx2", "avx512"};

#ifdef MIROVEL_AVX512
constexpr eSimdForm kWidestBuiltForm = eSimdForm::kAvx512;
#else
constexpr eSimdForm kWidestBuiltForm = eSimdForm::kAvx2;
#endif

constexpr unsigned Bit(eSimdForm form) { return 1u << static_cast<int>(form); }
constexpr unsigned kBase = Bit(eSimdForm::kSse2);
constexpr unsigned kWide = kBase | Bit(eSimdForm::kAvx2);
constexpr unsigned kFilter = kBase | Bit(eSimdForm::kAvx) | Bit(eSimdForm::kAvx512);
constexpr unsigned kGatheringFilter = kFilter | Bit(eSimdForm::kAvx2);

struct SFormFamily {
    const char* name;
    unsigned forms;  // one bit per form the family is written in
};

// Each family's forms, in the order of eKernelFamily.
constexpr SFormFamily kFormFamilies[kFamilies] = {
    {"oscillator reads", kWide | Bit(eSimdForm::kAvx512)},
    {"ladder groups", kFilter},
    {"state-variable groups", kGatheringFilter},
    {"diode-ladder groups", kFilter},
    {"MS20 groups", kGatheringFilter},
    {"reverb loops", kWide},
    {"chorus frames", kWide},
    {"ensemble frames", kWide},
    {"echo frames", kWide},
    {"distortion frames", kWide},
    {"phaser stages", kWide},
    {"vocoder bands", kWide},
    {"graph mix", kWide},
    {"output stage", kWide},
    {"down-sampler", kWide},
    {"resampler", kWide},
    {"transform", kWide},
};

// The one question to the processor (GCC's and clang's checks include the system's support of
// the wide registers).
eSimdForm AskProcessorForms() {
    __builtin_cpu_init();
#ifdef MIROVEL_AVX512
    // The eight-lane AVX-512 routines take its 256-bit forms (AVX-512VL) too.
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl")) return eSimdForm::kAvx512;
#endif
    if (__builtin_cpu_supports("avx2")) return eSimdForm::kAvx2;
    if (__builtin_cpu_supports("avx")) return eSimdForm::kAvx;
    return eSimdForm::kSse2;
}

struct SFormStart {
    eSimdForm machine = eSimdForm::kSse2;
    eSimdForm process = eSimdForm::kSse2;
    std::string refusal;
};

SFormStart& FormStart() {
    static SFormStart start;
    return start;
}

std::string BuiltFormList() {
    std::string list;
    for (int f = 0; f <= static_cast<int>(kWidestBuiltForm); ++f) {
        if (!list.empty()) list += ", ";
        list += kFormNames[f];
    }
    return list;
}

// Each family's widest form that the build has and that is no wider than form.
void FillForms(eSimdForm form) {
    for (int f = 0; f < kFamilies; ++f) {
        int chosen = 0;
        for (int k = 0; k <= static_cast<int>(form) && k <= static_cast<int>(kWidestBuiltForm); ++k)
            if (kFormFamilies[f].forms & (1u << k)) chosen = k;
        g_aTable[f] = static_cast<eSimdForm>(chosen);
    }
}

// Filled while the program starts, before any render: the machine's form, or the one
// MIROVEL_SIMD names where the machine runs it.
[[maybe_unused]] const bool g_bFormsFilled = [] {
    SFormStart& s = FormStart();
    s.machine = AskProcessorForms();
    s.process = FormAsked(std::getenv("MIROVEL_SIMD"), s.machine, s.refusal);
    FillForms(s.process);
    return true;
}();

}  // namespace

eSimdForm FormAsked(const char* asked, eSimdForm machine, std::string& refusal) {
    refusal.clear();
    if (asked == nullptr || *asked == '\0') return machine;
    int found = -1;
    for (int f = 0; f <= static_cast<int>(kWidestBuiltForm); ++f)
        if (std::strcmp(asked, kFormNames[f]) == 0) found = f;
    const std::string widest = kFormNames[static_cast<int>(machine)];
    if (found < 0) {
        refusal = std::string("MIROVEL_SIMD=") + asked + " names no form of this build (" + BuiltFormList() +
                  "): the widest this processor runs, " + widest + ", is used";
        return machine;
    }
    if (found > static_cast<int>(machine)) {
        refusal = std::string("MIROVEL_SIMD=") + asked + " is wider than this processor runs: its widest, " + widest +
                  ", is used";
        return machine;
    }
    return static_cast<eSimdForm>(found);
}

const char* FormName(eSimdForm form) { return kFormNames[static_cast<int>(form)]; }

const char* FamilyName(eKernelFamily family) { return kFormFamilies[static_cast<int>(family)].name; }

bool Built(eSimdForm form) { return form <= kWidestBuiltForm; }

bool MachineRuns(eSimdForm form) { return Built(form) && form <= FormStart().machine; }

eSimdForm MachineForm() { return FormStart().machine; }

eSimdForm ProcessForm() { return FormStart().process; }

const std::string& Refusal() { return FormStart().refusal; }

std::string Describe() {
    std::string text = std::string("vector form ") + FormName(ProcessForm()) + " (this processor runs up to " +
                       FormName(MachineForm()) + ")\n";
    for (int f = 0; f < kFamilies; ++f)
        text += std::string("  ") + kFormFamilies[f].name + ": " + kFormNames[static_cast<int>(g_aTable[f])] + "\n";
    return text;
}

eSimdForm Choose(eSimdForm form) {
    SFormStart& s = FormStart();
    const eSimdForm was = s.process;
    s.process = form < s.machine ? form : s.machine;
    FillForms(s.process);
    return was;
}

}  // namespace simdforms
