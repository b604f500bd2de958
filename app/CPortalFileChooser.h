// The desktop's own file chooser for the document picker, through the XDG desktop portal, when
// a portal answers on the session bus: an import asks it to open files of the picker's types,
// an export asks where to save; its answer goes to the picker as the window's chooser sends it.
#pragma once

#include <memory>

class UIDocumentPickerViewController;

class CPortalFileChooser {
public:
    // Null when no portal answers: no session bus (none is started for the app), no portal on
    // it, or MIROVEL_FILE_CHOOSER=window asks for the window's own chooser. (The app asks only
    // for a window on a display, or when MIROVEL_FILE_CHOOSER=portal.)
    static std::unique_ptr<CPortalFileChooser> Connect();
    ~CPortalFileChooser();
    CPortalFileChooser(const CPortalFileChooser&) = delete;
    CPortalFileChooser& operator=(const CPortalFileChooser&) = delete;

    // Each pass of the app's loop: runs the portal's replies, asks it once for the newest open
    // picker, and lets go of a request whose picker was answered otherwise (the script). True
    // while the portal has the newest picker; false when the window's chooser is to show it
    // (none open, or the portal failed on it).
    bool follow();

    // What the chooser keeps, and one question to the portal (the reply handler reads both).
    struct SState;
    struct SRequest;

private:
    CPortalFileChooser() = default;
    void start(const std::shared_ptr<UIDocumentPickerViewController>& picker);

    std::unique_ptr<SState> m_pState;
};
