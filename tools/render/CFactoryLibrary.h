// The render tool's view of the installed factory library: a sound by its name, and the library by category.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/NSDictionary.h"

class MirovelAUv3AudioUnit;

class CFactoryLibrary {
public:
    // A new instrument unit over the installed resources, as a host creates one (its first
    // start also starts the engine and its library); null with the unit's message on failure.
    static std::unique_ptr<MirovelAUv3AudioUnit> CreateUnit(std::string& error);
    // True when the --preset text names a file rather than a library sound: it holds a
    // folder separator, ends in ".tvpr" or names an existing file.
    static bool IsPresetPath(const std::string& text);
    // The chunk of the factory sound of that name (case ignored), from its preset file or its
    // bank; false with a message when the library has no such sound.
    static bool FindPreset(const std::string& name, NSData& chunk, std::string& error);
    // Every factory sound under each main category it belongs to, in library order.
    static bool List(std::string& text, std::string& error);
};
