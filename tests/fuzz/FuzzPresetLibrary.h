// A small preset library for the fuzz targets of its readers: an engine object, the scratch folders and two preset files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "library/CPresetManager.h"

// Writes the input to the file the reader reads (path, a path below the scratch folders), then
// returns a fresh preset manager that has scanned the library's two presets ("Bright Lead" and
// "Deep Bass").
std::unique_ptr<CPresetManager> FuzzPresetManager(const std::string& path, const uint8_t* data, size_t size);
// The same with the path the getter gives once the scratch folders are in place (the library's
// paths name the user's own folders before).
std::unique_ptr<CPresetManager> FuzzPresetManager(std::string (*path)(), const uint8_t* data, size_t size);
// The library's preset folder, where a bank file placed beside the two presets is scanned.
std::string FuzzPresetFolder();
// Aborts unless every record of the manager keeps its texts within their fields.
void CheckPresetRecords(const CPresetManager& manager);
