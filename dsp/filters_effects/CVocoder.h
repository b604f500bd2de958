// One channel of the 16-band vocoder: modulator envelopes set the levels of the matching carrier bands.
#pragma once

#include <cstdint>

class CRenderContext;
struct SVocoderChunk;
namespace vocoderbands {
struct SBandState;
}

// Runs on the render thread under the preset lock; allocates nothing.
class CVocoder {
public:
    static constexpr int kBands = 16;
    static constexpr int kSections = 3;

    CVocoder(int rate, CRenderContext* context);

    void SetChunk(SVocoderChunk* chunk) { m_pChunk = chunk; }
    // Stores the rate; the coefficients are rebuilt before the next block.
    void SetSamplingRate(int rate);
    void SetBufferSize(int frames);
    // The carrier of the next Vocode call.
    void SetSynthInput(float* carrier) { m_pCarrier = carrier; }
    // The modulator whose band envelopes drive the carrier bands.
    void SetVoiceInput(float* modulator) { m_pModulator = modulator; }
    // Clears all section states and envelopes; the coefficients are rebuilt.
    void Reset() { ResetStateVariables(); }
    void ResetStateVariables();
    // Builds the band sections for a bandwidth and shift value (0..16256) at the stored rate.
    void CalculateCoefficients(int32_t bandwidth, int32_t shift);
    // One block of the set buffer size from carrier into out.
    void Vocode(float* carrier, float* out);
    // Whether a block whose output is not one of its inputs runs its bands side by side, in the
    // vocoder's form of the table of forms (as it does unless a test holds it to the band-by-band
    // arrangement for the same bits); returns the earlier choice.
    static bool UseFourBands(bool use);

    static float CentreFrequency(int band);
    // 2 x (1 + 4 x bandwidth / 16256): 2 to 10.
    static float Quality(int32_t bandwidth);
    // SaturationGainTable at word >> 7, interpolated by its low seven bits.
    static float BandLevel(int32_t word);

    // b0, b1, b2, a1, a2 of a band's section.
    const float* GetCoefficients(int band) const { return m_fCoefficients[band & 15]; }
    float GetEnvelope(int band) const { return m_fEnvelope[band & 15]; }
    bool CoefficientsBuilt() const { return m_nBuiltBandwidth >= 0; }

private:
    // The block's bands from the block's noise (a run per band) and band gains P.
    void VocodeBandByBand(const float* carrier, const float* modulator, float* out, const float* const* noise,
                          const float* P, float ca, float cr, float dry);
    void VocodeFourBands(const float* carrier, const float* modulator, float* out, const float* const* noise,
                         const float* P, float ca, float cr, float dry);
    // The same eight bands to a vector, built apart for AVX2.
    static void VocodeEightBands(const vocoderbands::SBandState& state, const float* carrier, const float* modulator,
                                 float* out, const float* const* noise, const float* P, float ca, float cr, float dry,
                                 int n);
    vocoderbands::SBandState BandState();

    SVocoderChunk* m_pChunk;
    CRenderContext* m_pContext;
    int m_nRate;
    int m_nBlock;
    float m_fInverseBlock;
    float* m_pModulator;
    float* m_pCarrier;
    float m_fCoefficients[kBands][5];
    // [band][section][s1, s2]
    float m_fModulatorState[kBands][kSections][2];
    float m_fCarrierState[kBands][kSections][2];
    float m_fEnvelope[kBands];
    int32_t m_nBuiltBandwidth;
    int32_t m_nBuiltShift;
};
