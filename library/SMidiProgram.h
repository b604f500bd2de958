// One program of a MIDI bank: the library record it plays, or the stored path of a missing one.
#pragma once

#include <string>

struct SPresetMetadata;

struct SMidiProgram {
    // Null for an empty program, or while the stored preset is not in the library.
    SPresetMetadata* m_pPreset = nullptr;
    // The "filePath" read from the file for a preset that was not found, so that saving the
    // banks again does not lose the assignment; empty otherwise.
    std::string m_strStoredPath;
};
