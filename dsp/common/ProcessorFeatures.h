// What the processor the program runs on can do, asked once while the program starts.
#pragma once

// Whether the processor has AVX2, for the routines built apart for it. Decided while the program
// starts, so that the render call never initialises anything (a use before that sees false and
// takes the SSE2 base).
inline const bool g_bProcessorHasAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
