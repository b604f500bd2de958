// Builds the factory library with a unit of its own, and compares an installed library with what its sources give.
#pragma once

#include <string>

class CFactoryLibraryBuild {
public:
    // Writes the sounds of the sources folder below the presets folder; the report names
    // how many were written.
    static bool Write(const std::string& sources, const std::string& presets, std::string& report, std::string& error);
    // Regenerates into a temporary folder and compares every preset and bank file with the
    // installed one, byte for byte; the report lists each file missing, extra or different.
    static bool Check(const std::string& sources, const std::string& presets, std::string& report, std::string& error);
};
