// A complex number of two floats: real part, then imaginary part.
#pragma once

struct SComplexNumber {
    float re;
    float im;
};
