// The vector forms this process runs: one table holding, for each kernel family, the instruction
// set its routines run in, filled once while the program starts from one question to the
// processor (and narrowed, for the whole process, by MIROVEL_SIMD=sse2|avx|avx2).
#pragma once

#include <cstdint>
#include <string>

// The instruction sets the kernels are built for, narrowest first: a processor that runs a form
// runs every narrower one. Every form renders the same bits as the SSE2 base.
enum class eSimdForm : uint8_t {
    kSse2,    // the base: four floats (two doubles) a vector
    kAvx,     // eight floats a vector in AVX's three-operand encoding (the zero-delay filters' lanes)
    kAvx2,    // eight floats with AVX2's integer lanes and gathers (the other wide kernels)
    kAvx512,  // sixteen floats; built only with MIROVEL_AVX512 (no machine of CI runs it)
};

// The families of kernels built in more than one form (the forms each is written in beside it).
// The table holds each family's widest form no wider than the process's.
enum class eKernelFamily : uint8_t {
    kOscillatorReads,      // the oscillator's point reads and mix (AVX2; AVX-512)
    kLadderGroups,         // the ladder's groups of blocks (AVX: eight lanes and pairs; AVX-512)
    kStateVariableGroups,  // the state-variable filter's groups (AVX; AVX2 gathers; AVX-512)
    kDiodeLadderGroups,    // the diode ladder's groups (AVX; AVX-512)
    kMS20Groups,           // the MS20 filters' groups (AVX; AVX2 gathers, normal quality; AVX-512)
    kReverbLoops,          // the reverb's taps, allpass and late loops (AVX2)
    kChorusFrames,         // the chorus's eight-frame runs (AVX2)
    kEnsembleFrames,       // the ensemble's eight-frame runs (AVX2)
    kEchoFrames,           // the echo's stereo lanes (AVX2)
    kDistortionFrames,     // the distortion's lanes (AVX2)
    kPhaserStages,         // the phaser's stages (AVX2)
    kVocoderBands,         // the vocoder's eight-band sections (AVX2)
    kGraphMix,             // the voice graph's mix into the layer's mix (AVX2)
    kOutputStage,          // the layer's output stage (AVX2)
    kDownSampler,          // the down-sampler's frame sums (AVX2)
    kReSampler,            // the cycle resampler's eight-output sums (AVX2)
    kTransform,            // the transform's butterflies (AVX2)
    kCount
};

// An AVX-512 routine where the build has those forms, else none (the table never chooses it then).
#ifdef MIROVEL_AVX512
#define MIROVEL_AVX512_ROUTINE(routine) (routine)
#else
#define MIROVEL_AVX512_ROUTINE(routine) nullptr
#endif

namespace simdforms {

constexpr int kFamilies = static_cast<int>(eKernelFamily::kCount);
constexpr int kForms = 4;

// The table. Constant-initialised to the base, filled while the program starts: a use before
// that takes the SSE2 base. Written only by Choose, never while a render runs.
extern eSimdForm g_aTable[kFamilies];

// The form family f runs in this process.
inline eSimdForm FormOf(eKernelFamily f) { return g_aTable[static_cast<int>(f)]; }
// Whether family f runs form at least as wide as form.
inline bool Runs(eKernelFamily f, eSimdForm form) { return FormOf(f) >= form; }

const char* FormName(eSimdForm form);
const char* FamilyName(eKernelFamily family);
// Whether this build has the form's routines (AVX-512 only with MIROVEL_AVX512).
bool Built(eSimdForm form);
// Whether this processor runs the form and this build has it.
bool MachineRuns(eSimdForm form);
// The widest form this processor runs of those built.
eSimdForm MachineForm();
// The form in force for the process: the machine's, or MIROVEL_SIMD's where it names a narrower one.
eSimdForm ProcessForm();
// Why MIROVEL_SIMD was not taken (an unknown or wider-than-the-machine value), or "" where it
// was taken or is not set.
const std::string& Refusal();
// The form a MIROVEL_SIMD value asks for on a processor whose widest form is machine: the one it
// names, or machine where it is unset or empty, or (with refusal saying why) where it names no
// form of this build or one wider than machine. refusal is "" where nothing was refused.
eSimdForm FormAsked(const char* asked, eSimdForm machine, std::string& refusal);
// The table as filled, one "family form" line each, and the form in force first.
std::string Describe();

// Fills the table at form (clipped to what the machine runs) and returns the form in force
// before: for tests and benchmarks that hold each form to the same bits. Never while a render runs.
eSimdForm Choose(eSimdForm form);

// A form in force for a scope, the earlier one back after it.
class CScopedForm {
public:
    explicit CScopedForm(eSimdForm form) : m_eWas(Choose(form)) {}
    ~CScopedForm() { Choose(m_eWas); }
    CScopedForm(const CScopedForm&) = delete;
    CScopedForm& operator=(const CScopedForm&) = delete;

private:
    eSimdForm m_eWas;
};

}  // namespace simdforms
