// The editor controller's save button: its items handed to the saving room or the cloud's upload.
#include "editor/BaseViewController.h"
#include "library/SPresetMetadata.h"

// Rows 0 to 8 of the save menu each start one action on the current preset, and any other row does
// nothing. Only row 7 needs metadata: without a current preset nothing is sent.
void BaseViewController::onSaveButtonClicked(int item) {
    switch (item) {
        case 0: startSavePreset(false); break;
        case 1: startSavePreset(true); break;
        case 2: startRenameCurrentPreset(); break;
        case 3: addCurrentPresetToFavourites(); break;
        case 4: removeCurrentPresetFromFavourites(); break;
        case 5: deleteCurrentPreset(); break;
        case 6: setCurrentPresetAsDefault(); break;
        case 7:
            if (_currentPresetMetadata != nullptr) sendPresetToAirDrop(_currentPresetMetadata->m_szPath);
            break;
        case 8: uploadPresetToOnlineLibrary(true); break;
        default: break;
    }
}

void BaseViewController::hideAirDrop(UIView* /*sender*/) {
    // With nothing presented the call does nothing, so it may come twice.
    if (presentedViewController()) dismissViewControllerAnimated(true, nullptr);
}
