// A dropdown whose "Banks" menu lists the sub-folders of one folder and that remembers the
// chosen one by name; the file dialogs pair it with a folder list box.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ui/framework/UIDropdown.h"

class UIFolderDropdown : public UIDropdown {
public:
    UIFolderDropdown(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                     UIEditorInterface* editor, std::string viewName, UIStylePtr backgroundStyle,
                     const std::string& initialFolder);

    const char* className() const override { return "UIFolderDropdown"; }
    bool isTypeOf(const std::string& name) const override { return name == "FolderDropdown"; }

    // Lists the folder's sub-folders in the platform's order and clears the choice; the value
    // range becomes 0 to folders - 1; the value, the menu and the display are left alone.
    void setInitialFolderPath(const std::string& folder);
    const std::string& getInitialFolderPath() const { return _initialFolderPath; }
    const std::optional<std::string>& getSelectedFolderName() const { return _selectedFolderName; }
    void setSelectedFolderName(std::optional<std::string> name);
    // The folder followed by the chosen name; none while nothing is chosen.
    std::optional<std::string> getSelectedFolderPath() const;
    // Drops the menu and lists the folder afresh, which clears the choice.
    void refreshMenuItems();
    const std::vector<std::string>& getFolders() const { return _folders; }

    // The "Banks" menu of the folders, ids their positions, built when there is none.
    void populateFolderMenu();
    // The menu opens whatever the value list of the bound tag holds: its rows are the folders, the
    // one of the folder shown marked (none while none is: the value, which the dialog does not
    // set as it shows a folder, may stand at any row).
    void handleSingleTap(UIGestureRecognizer* recognizer) override;
    // The chosen folder is shown and reported every time, with no undo step.
    bool updateValueFromMenu(UIView* menu) override;
    // The chosen name in the style, over an opaque background; only the background without one.
    void drawRect(CGRect rect) override;

private:
    // The position of the chosen folder among those listed, -1 with none.
    int chosenRow() const;

    std::string _initialFolderPath;
    std::optional<std::string> _selectedFolderName;
    std::vector<std::string> _folders;
};
