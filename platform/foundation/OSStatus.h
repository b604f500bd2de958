// The status the system's interfaces answer with, and its one success value.
#pragma once

#include <cstdint>

using OSStatus = int32_t;
constexpr OSStatus noErr = 0;
