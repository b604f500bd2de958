// What a control stands for when it is dragged onto a modulation target: its modulation source.
#pragma once

#include <cstdint>

// The synthesizer views' source button answers it, so that the targets among the controls take
// its drop without knowing the views.
class IModulationSource {
public:
    virtual ~IModulationSource() = default;
    // Source numbers start at 1.
    virtual int32_t getModulationSourceIndex() const = 0;
};
