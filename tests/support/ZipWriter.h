// Zip packages made by the tests themselves.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Writes a zip package with the given entries; a name ending in "/" is a folder entry.
bool WriteZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries);

}  // namespace testsupport
