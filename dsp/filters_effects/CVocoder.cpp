// One channel of the 16-band vocoder: modulator envelopes set the levels of the matching carrier bands.
#include "dsp/filters_effects/CVocoder.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "dsp/common/Simd.h"
#include "dsp/common/SimdForms.h"
#include "dsp/core/CRenderContext.h"
#include "dsp/core/CSynthTables.h"
#include "dsp/filters_effects/CEffect.h"
#include "dsp/filters_effects/VocoderBands.h"
#include "foundation/EffectChunks.h"

namespace {

// Atomic because the choice may be flipped while another thread renders; relaxed order is enough,
// as the flag publishes no other data.
std::atomic<bool> g_bFourBands{true};

// Band centres in Hz at the neutral shift of 8192, lowest first; the first and last serve as the
// corners of a low-pass and a high-pass.
constexpr float kCentres[CVocoder::kBands] = {125, 185,  270,  350,  430,  530,  630,  780,
                                              950, 1150, 1380, 1680, 2070, 2780, 3800, 5400};

// y = b0 s + b1 s1 + b2 s2 with s = x + a1 s1 + a2 s2 + z.
inline float RunSection(const float* c, float x, float z, float* st) {
    // The noise z enters the recursion itself, which keeps a decaying state from lingering in the
    // slow denormal range.
    const float s = x + c[3] * st[0] + c[4] * st[1] + z;
    const float y = c[0] * s + c[1] * st[0] + c[2] * st[1];
    // The older state must take the newer one before that is overwritten, or both would hold s.
    st[1] = st[0];
    st[0] = s;
    return y;
}

}  // namespace

// The built values start at -1, which no clipped parameter equals, so the first block that gets as
// far as comparing them builds the coefficients. Until SetBufferSize gives a positive count,
// Vocode returns without writing.
CVocoder::CVocoder(int rate, CRenderContext* context)
    : m_pChunk(nullptr),
      m_pContext(context),
      m_nRate(rate),
      m_nBlock(0),
      m_fInverseBlock(0.0f),
      m_pModulator(nullptr),
      m_pCarrier(nullptr),
      m_fCoefficients{},
      m_fModulatorState{},
      m_fCarrierState{},
      m_fEnvelope{},
      m_nBuiltBandwidth(-1),
      m_nBuiltShift(-1) {}

void CVocoder::SetSamplingRate(int rate) {
    m_nRate = rate;
    // The coefficients depend on the rate, so the pair they were built for is made unmatched even
    // if bandwidth and shift stay the same.
    m_nBuiltBandwidth = -1;
    m_nBuiltShift = -1;
}

void CVocoder::SetBufferSize(int frames) {
    m_nBlock = frames;
    m_fInverseBlock = frames > 0 ? 1.0f / static_cast<float>(frames) : 0.0f;
}

void CVocoder::ResetStateVariables() {
    std::memset(m_fModulatorState, 0, sizeof(m_fModulatorState));
    std::memset(m_fCarrierState, 0, sizeof(m_fCarrierState));
    std::memset(m_fEnvelope, 0, sizeof(m_fEnvelope));
    m_nBuiltBandwidth = -1;
    m_nBuiltShift = -1;
}

bool CVocoder::UseFourBands(bool use) { return g_bFourBands.exchange(use, std::memory_order_relaxed); }

float CVocoder::CentreFrequency(int band) { return kCentres[band < 0 ? 0 : (band > 15 ? 15 : band)]; }

float CVocoder::Quality(int32_t bandwidth) {
    const float v = static_cast<float>(CModulateableParameter::ClampToFullScale(bandwidth));
    return 2.0f * (1.0f + 4.0f * v / CModulateableParameter::kFullScale);
}

float CVocoder::BandLevel(int32_t word) {
    const int32_t v = CModulateableParameter::ClampToFullScale(word);
    // The high bits pick an entry and the low seven step along its slope, kept 128 entries further
    // on. Word 8200 gives i = 64 and remainder 8: entry 64 plus 8 times entry 192.
    const int i = v >> 7;
    return CSynthTables::SaturationGainTable[i] +
           static_cast<float>(v & 127) * CSynthTables::SaturationGainTable[128 + i];
}

// Designs each band by the bilinear transform and stores it in the order RunSection reads. The
// feedback terms a1 and a2 carry the sign with which they are added. Bandwidth shapes only the
// inner bands; the two outer ones keep a fixed quality of 0.7.
void CVocoder::CalculateCoefficients(int32_t bandwidth, int32_t shift) {
    const double q = Quality(bandwidth);
    const int32_t v = CModulateableParameter::ClampToFullScale(shift);
    // One octave down at shift 0 and none at 8192: the 125 Hz band moves to 62.5 Hz at 0.
    const double factor = std::exp2((static_cast<double>(v) - 8192.0) / 8192.0);
    const double rate = m_nRate > 0 ? m_nRate : 44100.0;
    for (int band = 0; band < kBands; ++band) {
        // A shifted band past the top of a low rate stays just below half the rate.
        double f = factor * kCentres[band];
        if (f > 0.49 * rate) f = 0.49 * rate;
        // The tangent has its pole at half the rate and turns negative beyond it, so the limit
        // above also keeps the section stable.
        const double t = std::tan(M_PI * f / rate);
        const double t2 = t * t;
        double b0, b1, b2, a1, a2;
        if (band == 0 || band == kBands - 1) {
            const double k = 1.0 / (0.7 * (1.0 + t2) + t);
            a1 = (1.4 - 1.4 * t2) * k;
            a2 = (t - 0.7 * (1.0 + t2)) * k;
            if (band == 0) {
                b0 = 0.7 * t2 * k;
                b1 = 2.0 * b0;
            } else {
                b0 = 0.7 * k;
                b1 = -2.0 * b0;
            }
            b2 = b0;
        } else {
            const double k = 1.0 / ((1.0 + t2) * q + t);
            a1 = (2.0 * q - 2.0 * q * t2) * k;
            a2 = (t - (1.0 + t2) * q) * k;
            // With b0 = t * k and b2 its negative, the band-pass has unit gain at its centre
            // whatever the quality, so three in a row don't change the level there.
            b0 = t * k;
            b1 = 0.0;
            b2 = -t * k;
        }
        float* c = m_fCoefficients[band];
        c[0] = static_cast<float>(b0);
        c[1] = static_cast<float>(b1);
        c[2] = static_cast<float>(b2);
        c[3] = static_cast<float>(a1);
        c[4] = static_cast<float>(a2);
    }
    // Kept as passed, not clamped, because Vocode compares them with its next unclamped arguments.
    m_nBuiltBandwidth = bandwidth;
    m_nBuiltShift = shift;
}

void CVocoder::Vocode(float* carrier, float* out) {
    const int n = m_nBlock;
    if (n <= 0 || carrier == nullptr || out == nullptr) return;
    // With no modulator set, the carrier's own bands drive the envelopes.
    const float* modulator = m_pModulator != nullptr ? m_pModulator : carrier;
    const float* envCoefs = CSynthTables::VocoderEnvCoefs.Get();
    // Without parameters or envelope table the carrier passes through unchanged, and filter states
    // and envelopes stay as they were.
    if (m_pChunk == nullptr || envCoefs == nullptr) {
        std::memcpy(out, carrier, sizeof(float) * static_cast<size_t>(n));
        return;
    }
    const SVocoderChunk& r = *m_pChunk;
    float* const* mods = CEffect::GetChannelModulators(m_pContext);
    const int32_t bandwidth = r.m_Bandwidth.GetIntValueClipped(mods);
    const int32_t shift = r.m_Shift.GetIntValueClipped(mods);
    if (bandwidth != m_nBuiltBandwidth || shift != m_nBuiltShift) CalculateCoefficients(bandwidth, shift);
    const float a = r.m_Amount.GetValue(mods);
    const float gain = r.m_OutputGain.GetValue(mods, CSynthTables::SaturationGainTable);
    const float ca = envCoefs[r.m_Attack.GetIntValueClipped(mods) >> 7];
    const float cr = envCoefs[r.m_Release.GetIntValueClipped(mods) >> 7];
    const float dry = 1.0f - a;

    float P[kBands];
    const float* noise[kBands];
    for (int band = 0; band < kBands; ++band) {
        // Noise is drawn in band order before the arrangement is chosen, so a band gets the same
        // run whichever one is used.
        noise[band] = m_pContext->AdvanceDenormalNoise(2 * n);
        P[band] = 4.0f * a * gain * BandLevel(r.m_nBandLevels[band]);
    }
    // When the output is also an input, each band's writes change what later bands read, so the
    // result depends on finishing one band before the next.
    if (out == carrier || out == modulator || !g_bFourBands.load(std::memory_order_relaxed)) {
        VocodeBandByBand(carrier, modulator, out, noise, P, ca, cr, dry);
    } else if (simdforms::Runs(eKernelFamily::kVocoderBands, eSimdForm::kAvx2)) {
        VocodeEightBands(BandState(), carrier, modulator, out, noise, P, ca, cr, dry, n);
    } else {
        VocodeFourBands(carrier, modulator, out, noise, P, ca, cr, dry);
    }
}

// Band after band over the block: the later bands read what the earlier ones wrote where the
// output is an input too.
void CVocoder::VocodeBandByBand(const float* carrier, const float* modulator, float* out, const float* const* noise,
                                const float* P, float ca, float cr, float dry) {
    const int n = m_nBlock;
    for (int band = 0; band < kBands; ++band) {
        const float* z = noise[band];
        const float* c = m_fCoefficients[band];
        // The outer low-pass and high-pass run one section, the inner band-passes three in series
        // with the same coefficients.
        const int sections = band == 0 || band == kBands - 1 ? 1 : kSections;
        float e = m_fEnvelope[band];
        for (int k = 0; k < n; ++k) {
            float m = modulator[k];
            float y = carrier[k];
            for (int s = 0; s < sections; ++s) {
                // Modulator and carrier share coefficients and noise but keep separate states, so
                // the measured band is the one being scaled.
                m = RunSection(c, m, z[k], m_fModulatorState[band][s]);
                y = RunSection(c, y, z[k], m_fCarrierState[band][s]);
            }
            const float level = std::fabs(m);
            // One-pole follower: ca applies while the level is above the envelope, cr otherwise.
            // With ca = 0.9, an envelope of 0 and a level of 1, the next value is 0.1 plus noise.
            e = z[k] + (e < level ? ca * e + (1.0f - ca) * level : cr * e + (1.0f - cr) * level);
            const float v = z[k] + P[band] * e * y;
            // Band 0 overwrites the old output and adds the dry share once; later bands only
            // accumulate, so it has to run first.
            if (band == 0) {
                out[k] = v + dry * carrier[k];
            } else {
                out[k] += v;
            }
        }
        m_fEnvelope[band] = e;
    }
}

void CVocoder::VocodeFourBands(const float* carrier, const float* modulator, float* out, const float* const* noise,
                               const float* P, float ca, float cr, float dry) {
    vocoderlanes::VocodeAcross<F4>(BandState(), carrier, modulator, out, noise, P, ca, cr, dry, m_nBlock);
}

// Hands the kernels this object's own arrays, so filter states and envelopes carry on across
// blocks even when the arrangement changes between them.
vocoderbands::SBandState CVocoder::BandState() {
    return {m_fCoefficients, m_fModulatorState, m_fCarrierState, m_fEnvelope};
}
