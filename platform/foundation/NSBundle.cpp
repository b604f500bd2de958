// The main bundle's information keys: its display name, version and build.
#include "platform/foundation/NSBundle.h"

NSBundle& NSBundle::mainBundle() {
    static NSBundle bundle;
    return bundle;
}

std::string NSBundle::objectForInfoDictionaryKey(const std::string& key) const {
    // The keys of the product's information file.
    if (key == "CFBundleDisplayName" || key == "CFBundleName") return "Mirovel";
    if (key == "CFBundleShortVersionString") return "1.5.4";
    if (key == "CFBundleVersion") return "12883";
    if (key == "CFBundleIdentifier") return "com.dravoaudio.mirovel";
    return std::string();
}
