// A list box whose rows are the entries of one folder on disk, optionally only the files of one
// extension; the file dialogs point it at the bank folder their folder dropdown chose.
#include "ui/framework/UIFileFolderListbox.h"

#include <filesystem>
#include <system_error>

#include "platform/foundation/PlatformEnvironment.h"
#include "ui/framework/UIHelpers.h"

namespace {

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

}  // namespace

std::string ExpandFolderPlaceholders(const std::string& path) {
    if (path.find("$AppDocuments") != std::string::npos) {
        return ReplaceAll(path, "$AppDocuments", platform::GetFolder(platform::FolderKind::Documents));
    }
    if (path.find("$Documents") != std::string::npos) {
        return ReplaceAll(path, "$Documents", UIHelpers::getSharedDocumentsFolder());
    }
    return path;
}

UIFileFolderListbox::UIFileFolderListbox(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group,
                                         const char* tag, UIEditorInterface* editor, std::string viewName,
                                         UIStylePtr backgroundStyle, UIStylePtr itemStyle, UIStylePtr selectedItemStyle,
                                         UIStylePtr scrollbarStyle, int itemHeight, int itemSpacing, int scrollbarWidth,
                                         int scrollbarSpacing, bool allowMultipleSelections, bool sorted,
                                         bool showFiles, bool showFolders, const std::string& initialFolder,
                                         std::optional<std::string> fileExtension)
    : UIListbox(frame, std::move(backgroundImage), group, tag, editor, std::move(viewName), std::move(backgroundStyle),
                std::move(itemStyle), std::move(selectedItemStyle), std::move(scrollbarStyle), itemHeight, itemSpacing,
                scrollbarWidth, scrollbarSpacing, allowMultipleSelections, sorted),
      _showFiles(showFiles),
      _showFolders(showFolders),
      _fileExtension(std::move(fileExtension)) {
    setDirectory(initialFolder);
}

void UIFileFolderListbox::setDirectory(const std::string& folder) {
    _initialFolder = ExpandFolderPlaceholders(folder);
    populateListbox();
}

void UIFileFolderListbox::populateListbox() {
    clearItems();
    const bool filtered = _fileExtension && !_fileExtension->empty() && (*_fileExtension)[0] != '\0';
    std::error_code error;
    std::filesystem::directory_iterator entries(_initialFolder, error);
    int64_t row = 0;
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::string name = entries->path().filename().string();
        const size_t dot = name.rfind('.');
        const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
        if (filtered && extension != *_fileExtension) continue;
        addItem(name.c_str(), row++);
    }
    setNeedsDisplay();
}
