// The system's file picker, recorded instead of shown: a test or the probe picks files for it
// or cancels it, and its delegate hears the answer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIViewController.h"

class UIDocumentPickerViewController;

enum UIDocumentPickerMode {
    UIDocumentPickerModeImport = 0,
    UIDocumentPickerModeOpen = 1,
    UIDocumentPickerModeExportToService = 2,
    UIDocumentPickerModeMoveToService = 3,
};

class UIDocumentPickerDelegate {
public:
    virtual ~UIDocumentPickerDelegate() = default;
    // documentPicker:didPickDocumentsAtURLs: file paths.
    virtual void documentPickerDidPickDocumentsAtURLs(UIDocumentPickerViewController* picker,
                                                      const std::vector<std::string>& urls) = 0;
    virtual void documentPickerWasCancelled(UIDocumentPickerViewController*) {}
};

class UIDocumentPickerViewController : public UIViewController {
public:
    // initWithDocumentTypes:inMode: (import, open: the type identifiers offered) and
    // initWithURLs:inMode: (export, move: the files handed over) in one.
    UIDocumentPickerViewController(std::vector<std::string> typesOrUrls, UIDocumentPickerMode mode)
        : m_Items(std::move(typesOrUrls)), m_Mode(mode) {}

    UIDocumentPickerMode documentPickerMode() const { return m_Mode; }
    // The type identifiers of an import or open, the files of an export or move.
    const std::vector<std::string>& items() const { return m_Items; }
    // Whether an import or open offers a file of that name: its extension is one of a type
    // asked for ("public.data" and "public.item" offer every file).
    bool acceptsFileNamed(const std::string& name) const;
    // The file name extensions of an import's types (".tvpr"), empty when it offers every file.
    std::vector<std::string> fileExtensions() const;
    bool allowsMultipleSelection() const { return m_bMultiple; }
    void setAllowsMultipleSelection(bool multiple) { m_bMultiple = multiple; }
    // Not owned: the presenter dismisses its picker before it goes.
    void setDelegate(UIDocumentPickerDelegate* delegate) { m_pDelegate = delegate; }

    // Open from its presentation until it is answered or dismissed.
    void wasPresented() override;
    void wasDismissed() override;

    // The newest open picker, or null.
    static std::shared_ptr<UIDocumentPickerViewController> currentPicker();
    // Answers the newest open picker: it is dismissed, then its delegate hears the files (an
    // empty list counts as a cancel). False when no picker is open.
    static bool pickDocuments(const std::vector<std::string>& urls);
    // Answers the newest open export or move as the system's picker does once the user chose
    // where: its files (folders with what they hold) are copied into the folder, the one file
    // of a single-item export under name when given, and its delegate hears the copies. Where a
    // file of a copy's name is there already, the picker first asks ("Replace?", answered
    // "Replace" or "Cancel", which leaves it open) unless replace says the user was asked
    // already (the desktop's own chooser asks). False with the reason when no export is open, a
    // name is no file name, a copy would go over its own source or a folder into itself, or a
    // copy fails; the picker then stays open.
    static bool exportDocuments(const std::string& folder, const std::string& name, std::string& error,
                                bool replace = false);
    static void forgetOpenPickers();

private:
    std::vector<std::string> m_Items;
    UIDocumentPickerMode m_Mode;
    bool m_bMultiple = false;
    UIDocumentPickerDelegate* m_pDelegate = nullptr;
};
