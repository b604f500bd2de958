// The main bundle's information keys: its display name, version and build.
#pragma once

#include <string>

class NSBundle {
public:
    static NSBundle& mainBundle();

    // objectForInfoDictionaryKey: "CFBundleDisplayName", "CFBundleName", "CFBundleShortVersionString",
    // "CFBundleVersion" and "CFBundleIdentifier"; empty for any other key.
    std::string objectForInfoDictionaryKey(const std::string& key) const;

private:
    NSBundle() = default;
};
