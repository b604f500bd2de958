// Butterworth high-pass and low-pass of order 2 to 8 as cascades of second-order sections over a stereo block.
#pragma once

// The four-band equaliser's high-pass and low-pass. Cutoffs are positions on the 8190-step
// pitch scale of a tangent table (tan(pi f / fs) per position, the channel's positioned
// CMidiChannel::GetTangentTable), read with linear interpolation and clamped to 0 to 8190.
// When the two cutoffs differ by more than 0.001 the cutoff glides across the block: group g of
// four frames uses start + g x 4 / count x (end - start). noise holds one tiny value per group
// of four frames, added to every section's recursion against denormal numbers. count is a
// multiple of 4 (below 4 nothing happens); sections is 1 to 4 (any other count processes
// nothing). The states (newest, middle, oldest: one per section and channel) belong to the
// caller. Each section takes its output before its update, so it delays by one frame.
class CButterworthCascade {
public:
    static constexpr int kMaxSections = 4;
    static constexpr float kMaxCutoff = 8190.0f;

    // States and arithmetic in double precision.
    static void BiquadFilterHP(float* inL, float* inR, float* outL, float* outR, float* noise, int count, int sections,
                               float startCutoff, float endCutoff, float* tangentTable, double* newestL,
                               double* newestR, double* middleL, double* middleR, double* oldestL, double* oldestR);
    // States and arithmetic in single precision.
    static void BiquadFilterLP(float* inL, float* inR, float* outL, float* outR, float* noise, int count, int sections,
                               float startCutoff, float endCutoff, float* tangentTable, float* newestL, float* newestR,
                               float* middleL, float* middleR, float* oldestL, float* oldestR);

    // The interpolated tangent at a cutoff position.
    static float GetTangent(const float* tangentTable, float cutoff);
    // Section quality s (0-based, cascade order) of a cascade of sections; 0 when out of range.
    static float GetSectionQuality(int sections, int s);
};
