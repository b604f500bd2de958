// A list box whose rows are the entries of one folder on disk, optionally only the files of one
// extension; the file dialogs point it at the bank folder their folder dropdown chose.
#pragma once

#include <optional>
#include <string>

#include "ui/framework/UIListbox.h"

// A folder as the skins write it: "$AppDocuments" (tested first, as the longer name) becomes the
// application's own documents folder, else "$Documents" the shared documents folder; every
// occurrence is replaced. Other paths are used as they are.
std::string ExpandFolderPlaceholders(const std::string& path);

class UIFileFolderListbox : public UIListbox {
public:
    UIFileFolderListbox(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                        UIEditorInterface* editor, std::string viewName, UIStylePtr backgroundStyle,
                        UIStylePtr itemStyle, UIStylePtr selectedItemStyle, UIStylePtr scrollbarStyle, int itemHeight,
                        int itemSpacing, int scrollbarWidth, int scrollbarSpacing, bool allowMultipleSelections,
                        bool sorted, bool showFiles, bool showFolders, const std::string& initialFolder,
                        std::optional<std::string> fileExtension);

    const char* className() const override { return "UIFileFolderListbox"; }
    bool isTypeOf(const std::string& name) const override { return name == "FileFolderListbox"; }

    // Lists the folder afresh; changes on disk show only after another call.
    void setDirectory(const std::string& folder);
    const std::string& getDirectory() const { return _initialFolder; }
    bool getShowFiles() const { return _showFiles; }
    bool getShowFolders() const { return _showFolders; }
    // One row per entry of the folder (files and folders, hidden ones too, one level, in the
    // platform's order) whose extension equals the filter exactly, valued 0, 1, 2... in that
    // order; an unlistable folder gives none.
    void populateListbox();

private:
    bool _showFiles;    // kept, not consulted by the listing
    bool _showFolders;  // kept, not consulted by the listing
    std::string _initialFolder;
    std::optional<std::string> _fileExtension;
};
