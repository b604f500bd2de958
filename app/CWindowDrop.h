// A file dropped on the app's window, handed over as a drop session of one item: its type
// from its name, its bytes and its name suggested. A preset loads as a preset file the app is
// handed does (a damaged one is told by name), a bank joins the library; any other file goes to the view under the
// pointer that takes it, else to the first view of the window that does (one on a page not
// shown when no shown one does).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "library/DropPresetFile.h"
#include "platform/foundation/CGGeometry.h"

class UIDropSession;
class UIWindow;

class CWindowDrop {
public:
    // Loads a dropped preset's bytes under the file's name.
    using PresetLoader = std::function<void(std::shared_ptr<DropPresetFile>, const std::string&)>;

    // The session for the file: one item of the type its extension names ("public.data" for
    // an unknown one), suggested by its name without the extension; null when it cannot be read.
    static std::shared_ptr<UIDropSession> SessionForFile(const std::string& path);
    // Adds a dropped bank file to the library, telling the outcome itself.
    using BankImporter = std::function<bool(const std::string& path)>;

    // A bank file goes to the bank importer wherever it lands. False when no view takes the file
    // (a reason on error).
    static bool Drop(UIWindow& window, const std::string& path, CGPoint at, const PresetLoader& loadPreset,
                     std::string& error, const BankImporter& importBank = {});
};
