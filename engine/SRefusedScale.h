// A scale file the engine did not load, and why.
#pragma once

#include <string>

#include "engine/eScalaLoadResults.h"

struct SRefusedScale {
    std::string path;
    eScalaLoadResults reason;
};
