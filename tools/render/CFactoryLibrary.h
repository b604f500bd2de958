// The render tool's view of the installed factory library: a sound by its name, and the library by category.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/NSDictionary.h"

class MirovelAUv3AudioUnit;

class CFactoryLibrary {
public:
    // A new unit (the instrument, or the music effect) over the installed resources, as a host creates one (its first
    // start also starts the engine and its library); null with the unit's message on failure.
    static std::unique_ptr<MirovelAUv3AudioUnit> CreateUnit(std::string& error, bool effect = false);
    // True when the --preset text names a file rather than a library sound: it holds a
    // folder separator, ends in ".tvpr" or names an existing file.
    static bool IsPresetPath(const std::string& text);
    // The chunk of the factory sound of that name (case ignored), from its preset file or its
    // bank; false with a message when the library has no such sound. It starts only the
    // library, not a unit.
    static bool FindPreset(const std::string& name, NSData& chunk, std::string& error);
    // Every factory sound under each main category it belongs to, in library order.
    static bool List(std::string& text, std::string& error);
    // The same as data: each main category with its sounds, and how many sounds there are.
    using Categories = std::vector<std::pair<std::string, std::vector<std::string>>>;
    static bool ListByCategory(Categories& categories, size_t& soundCount, std::string& error);
};
