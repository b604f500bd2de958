// Files dropped on a view, saved into one of the user's folders under the names the drop offered: a
// name is reduced to its last part, a name that climbs folders ("..") or is no file name is refused
// with a message, and a file of the same name is replaced only by a whole one.
#include "ui/views/UIDroppedFiles.h"

#include <filesystem>
#include <system_error>

#include "platform/foundation/CUIHelpers.h"
#include "platform/uikit/UIDropSession.h"

namespace {

// A suggested name that steps out of its folder is no name a user gives a file.
bool ClimbsFolders(const std::string& name) {
    size_t start = 0;
    while (start <= name.size()) {
        const size_t end = name.find_first_of("/\\", start);
        if (name.substr(start, end == std::string::npos ? std::string::npos : end - start) == "..") return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

}  // namespace

std::vector<std::string> SaveDroppedFiles(const std::vector<std::shared_ptr<CDropFile>>& files,
                                          const std::vector<std::string>& suggestedNames, const std::string& folder,
                                          const std::string& extension, const std::string& title) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    std::vector<std::string> paths;
    for (size_t i = 0; i < files.size() && i < suggestedNames.size(); ++i) {
        const std::string& name = suggestedNames[i];
        std::string path;
        if (!ClimbsFolders(name)) path = files[i]->saveFileInFolder(folder, name + extension);
        if (path.empty() || path.size() > 511) {
            const std::string text = "\"" + name + "\" was not saved: its name is not a file name.";
            CUIHelpers::DisplayMessage(nullptr, title.c_str(), text.c_str(), eMessageBoxButtonsOK,
                                       eMessageBoxTypeError);
            continue;
        }
        paths.push_back(path);
    }
    return paths;
}

std::vector<std::string> SuggestedNames(const UIDropSession& session, const std::vector<std::string>& types) {
    std::vector<std::string> names;
    for (const UIDragItem& item : session.items()) {
        for (const std::string& type : types) {
            if (item.itemProvider->hasItemConformingToTypeIdentifier(type)) {
                names.push_back(item.itemProvider->suggestedName());
                break;
            }
        }
    }
    return names;
}
