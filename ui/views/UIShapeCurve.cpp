// The engine's segment shapes as the graph editors draw them: a shape value picks two of the 17
// curves and blends them, a position along the segment reads between two of their points.
#include "ui/views/UIShapeCurve.h"

namespace {

// trunc(scale x v), 0 for v at or below 0 (and NaN), scale above 1.
int Steps(float v, int scale) {
    if (!(v > 0.0f)) return 0;
    if (v > 1.0f) return scale;
    return static_cast<int>(static_cast<float>(scale) * v);
}

}  // namespace

float UIShapeCurve::Value(const float (*curves)[1025], float shape, float x) {
    if (curves == nullptr) return 0.0f;
    const int f = Steps(shape, 4095);
    const int k = f / 256;
    const float g = static_cast<float>(f % 256) / 256.0f;
    const int l = Steps(x, 262143);
    const int j = l / 256;
    const float r = static_cast<float>(l % 256) / 256.0f;
    const float* a = curves[k];
    const float* b = curves[k + 1];
    const float ya = a[j] + r * (a[j + 1] - a[j]);
    const float yb = b[j] + r * (b[j + 1] - b[j]);
    return ya + g * (yb - ya);
}
