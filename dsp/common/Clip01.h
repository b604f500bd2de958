// A branch-free clip of a value to 0..1.
#pragma once

#include <cmath>

// (|x| - |x - 1| + 1) / 2.
inline float Clip01(float x) { return (std::fabs(x) - std::fabs(x - 1.0f) + 1.0f) * 0.5f; }
