// A fractional read from a delay line through an 8-tap interpolation kernel.
#pragma once

// taps points at the 8 kernel weights for the read's fraction; the line keeps at least 7 guard
// samples past its end (copies of its start), so index + 7 never needs wrapping.
inline float ReadSinc8(const float* line, int index, const float* taps) {
    float sum = 0.0f;
    for (int j = 0; j < 8; ++j) sum += taps[j] * line[index + j];
    return sum;
}
