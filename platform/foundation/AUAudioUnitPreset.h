// A preset that an Audio Unit offers its host: its number and its display name.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

class AUAudioUnitPreset {
public:
    AUAudioUnitPreset() = default;
    AUAudioUnitPreset(int64_t presetNumber, std::string presetName)
        : number(presetNumber), name(std::move(presetName)) {}

    // Factory presets count from 0; user presets use negative numbers.
    int64_t number = 0;
    std::string name;
};
