// The engine's segment shapes as the graph editors draw them: a shape value picks two of the 17
// curves and blends them, a position along the segment reads between two of their points.
#pragma once

class UIShapeCurve {
public:
    // The curve height at position x (0 to 1) of the shape value `shape` (0 to 1) over the 17
    // curves of 1025 points; 0 when the curves are not handed over.
    static float Value(const float (*curves)[1025], float shape, float x);
};
