// The kind of host that first asked for the engine; recorded at start-up.
#pragma once

#include <cstdint>

// Only recorded; nothing in the engine branches on it. Both hosts of this program pass 0.
enum eHostTypes : int32_t {
    eHostTypeUnknown = 0,
};
