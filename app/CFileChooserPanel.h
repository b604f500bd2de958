// The newest open document picker drawn over the app's window as a file chooser: the folder
// it shows, its sub-folders and the files of the picker's types, Open (or Save, with a name
// field for an export of one file) and Cancel. Its answer goes to the picker's delegate as the
// system's picker would send it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIDocumentPickerViewController.h"
#include "platform/uikit/UIView.h"

class UITextField;
class UIWindow;

class CFileChooserPanel : public UIView {
public:
    // Keeps the window's panel on the newest open picker: a new panel when it changed, none
    // when no picker is open.
    static void Follow(UIWindow& window, std::shared_ptr<CFileChooserPanel>& shown);
    // Where the next chooser starts: the folder the last one was answered in, else the home.
    static std::string StartFolder();

    CFileChooserPanel(CGRect frame, std::shared_ptr<UIDocumentPickerViewController> picker);
    const char* className() const override { return "CFileChooserPanel"; }
    const std::shared_ptr<UIDocumentPickerViewController>& picker() const { return m_pPicker; }
    bool isExport() const;

    struct SEntry {
        std::string name;
        bool folder;
    };
    const std::string& folder() const { return m_strFolder; }
    // What the folder shows: ".." (unless it is the top), its folders, then its files of the
    // picker's types (none for an export), each group by name.
    const std::vector<SEntry>& entries() const { return m_Entries; }
    const std::vector<std::string>& selection() const { return m_Selected; }
    // Shows that folder; false when it cannot be read.
    bool openFolder(const std::string& folder);
    // In the panel's coordinates: the row of an entry (empty when scrolled out), the buttons.
    CGRect rowFrame(size_t entry) const;
    CGRect cancelButton() const { return m_Cancel; }
    CGRect confirmButton() const { return m_Confirm; }
    const std::shared_ptr<UITextField>& nameField() const { return m_pName; }
    // The text under the folder: why the last Save failed, or empty.
    const std::string& status() const { return m_strStatus; }

    void drawRect(CGRect rect) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;

private:
    size_t visibleRows() const;
    void tapEntry(size_t entry);
    void confirm();
    void cancel();

    std::shared_ptr<UIDocumentPickerViewController> m_pPicker;
    std::string m_strFolder;
    std::vector<SEntry> m_Entries;
    std::vector<std::string> m_Selected;
    size_t m_nFirst = 0;
    std::string m_strStatus;
    std::shared_ptr<UITextField> m_pName;
    CGRect m_Box{}, m_List{}, m_Up{}, m_Down{}, m_Cancel{}, m_Confirm{};
};
