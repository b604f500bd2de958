// A fractional read from a delay line through an 8-tap interpolation kernel.
#pragma once

// taps points at the 8 kernel weights for the read's fraction; the line keeps at least 7 guard
// samples past its end (copies of its start), so index + 7 never needs wrapping.
inline float ReadSinc8(const float* line, int index, const float* taps) {
    float sum = 0.0f;
    for (int j = 0; j < 8; ++j) sum += taps[j] * line[index + j];
    return sum;
}

// The read at a fixed-point position (kFractionBits fraction bits) of a power-of-two ring: the
// whole part, wrapped by mask, picks the sample and the top 8 fraction bits pick the kernel of
// the 256-phase table sinc (8 weights per phase).
template <int kFractionBits, typename Position>
inline float ReadRingSinc8(const float* line, int mask, Position position, const float* sinc) {
    static_assert(kFractionBits >= 8, "the kernel phase takes the top 8 fraction bits");
    const int index = static_cast<int>((position >> kFractionBits) & mask);
    return ReadSinc8(line, index, sinc + ((position >> (kFractionBits - 8)) & 255) * 8);
}
