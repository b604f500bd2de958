// The editor controller's dialogs: opened by id from the current skin at most once each (the
// table of open dialogs and the names they lend is CDialogTable), the members their code drives
// bound on opening, and on closing those members given back to the views the dialog's replaced.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "editor/BaseViewController.h"
#include "editor/CDialogTable.h"
#include "editor/CPresetBrowser.h"
#include "engine/CEngineInterface.h"
#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UILabelControl.h"
#include "ui/views/UIPianoView.h"

// What opening a dialog of the id binds, by view name, and of those the members closing releases.
struct BaseViewController::SDialogBinding {
    // Compared with getDialogId(), so it must match the name passed to showDialog exactly.
    const char* id;
    // Each pair joins a view name to the controller member that is to point at that view. The
    // pointer to member lets one loop fill members of any dialog.
    std::vector<std::pair<const char*, UIViewPtr BaseViewController::*>> bound;
    // Names only, looked up again in bound by terminateDialog. A name listed here but not in bound
    // has no effect.
    std::vector<const char*> released;
};

const std::vector<BaseViewController::SDialogBinding>& BaseViewController::dialogBindings() {
    // Built on the first call and shared from then on. A dialog without a row can still be opened;
    // it just binds no members.
    static const std::vector<SDialogBinding> bindings = {
        {"AddAttribute", {{"_attributeTextbox", &BaseViewController::_attributeTextbox}}, {"_attributeTextbox"}},
        {"AddStyle", {{"_styleTextbox", &BaseViewController::_styleTextbox}}, {"_styleTextbox"}},
        {"MIDIBanksDialog",
         {{"_midiBanksListbox", &BaseViewController::_midiBanksListbox},
          {"_midiProgramsListbox", &BaseViewController::_midiProgramsListbox},
          {"_midiBankNameTextbox", &BaseViewController::_midiBankNameTextbox}},
         {"_midiBanksListbox", "_midiProgramsListbox", "_midiBankNameTextbox"}},
        {"FileDialog",
         {{"_fileNameTextbox", &BaseViewController::_fileNameTextbox},
          {"_fileFolderListbox", &BaseViewController::_fileFolderListbox},
          {"_fileFolderDropdown", &BaseViewController::_fileFolderDropdown}},
         {"_fileNameTextbox", "_fileFolderListbox", "_fileFolderDropdown"}},
        {"KeyboardDialog",
         {{"_pianoKeys2", &BaseViewController::_pianoKeys2}, {"_pianoKeys3", &BaseViewController::_pianoKeys3}},
         {"_pianoKeys2", "_pianoKeys3"}},
        {"BrowserDialog", {{"_presetsListbox", &BaseViewController::_presetsListbox}}, {"_presetsListbox"}},
        {"AboutDialog",
         {{"_helpButton", &BaseViewController::_helpButton}, {"_creditsLabel", &BaseViewController::_creditsLabel}},
         {"_helpButton"}},
    };
    return bindings;
}

// Opens a dialog or returns the one already open under that name, in which case the point, the
// modal flag and the button are ignored. Null means there is no current skin or the dialog could
// not be created. The returned pointer doesn't own the dialog, so a caller must not use it after
// the close.
UIView* BaseViewController::showDialog(const std::string& name, CChunkInstance* group, CGPoint point, bool isModal,
                                       UIView* pushButton, bool useButtonCoordinates) {
    if (UIView* menu = getCurrentMenu()) hideMenu(menu);
    if (UIDialogContainer* open = _dialogs->find(name)) return open;
    if (_currentSkin == nullptr) return nullptr;
    // The creation is handed over as a callable, so the table decides when the skin builds the
    // views.
    std::shared_ptr<UIDialogContainer> dialog =
        _dialogs->open(name, [&] { return _currentSkin->createDialog(name, group, isModal); });
    if (!dialog) return nullptr;
    // The id has to be set before initializeDialog, which picks the bindings and the set-up by it,
    // as terminateDialog does on closing.
    dialog->setDialogId(name);
    dialog->setPushButton(pushButton);
    // Filled before it is shown, so the dialog first appears with its values in place.
    initializeDialog(dialog.get());
    dialog->showDialogAtPoint(point, useButtonCoordinates);
    if (isModal) _dialogs->setModal(dialog.get());
    return dialog.get();
}

void BaseViewController::initializeDialog(UIDialogContainer* dialog) {
    if (dialog == nullptr) return;
    const std::string& id = dialog->getDialogId();
    // The members are bound before the set-up below because that code works through them, for
    // example _pianoKeys2 and _creditsLabel.
    for (const SDialogBinding& binding : dialogBindings()) {
        if (id != binding.id) continue;
        for (const auto& [viewName, member] : binding.bound) this->*member = getViewWithName(viewName);
    }
    // Decided by the views the dialog holds and not by its id, so any dialog with the browser's
    // views gets the preset set-up.
    if (CPresetBrowser::holdsViews(*dialog)) initializePresetDialog();
    if (id == "KeyboardDialog") {
        loadGlobalParameters();
        // The dialog's keyboards are shifted by one and two octaves, so that they don't cover the
        // same notes.
        if (auto* keys = dynamic_cast<UIPianoView*>(_pianoKeys2.get())) keys->setOctaveOffset(1);
        if (auto* keys = dynamic_cast<UIPianoView*>(_pianoKeys3.get())) keys->setOctaveOffset(2);
    } else if (id == "ModMatrixDialog") {
        initializeModulationMatrix();
    } else if (id == "MIDIBanksDialog") {
        initializeMIDIBanksDialog();
    } else if (id == "AboutDialog") {
        if (_creditsLabel) fillCredits(_creditsLabel.get());
        loadNews();
    } else if (id == "SettingsDialog") {
        initializeSettingsDialog();
    } else if (id == "InterappDialog") {
        // The transport shows stopped. No inter-app host connects on this system, so the host
        // button keeps no icon.
        for (const char* name : {"_interappPlayButton", "_interappRecordButton"})
            if (auto* button = dynamic_cast<UIBaseControl*>(getViewWithName(name).get())) button->setControlValue(0.0f);
        if (auto* label = dynamic_cast<UILabelControl*>(getViewWithName("_interappTransportLabel").get()))
            label->setText("00:00");
    }
}

void BaseViewController::initializeSettingsDialog() {
    // The dropdown's value is the skin's index, the same number that changing the skin works with.
    if (auto* skins = dynamic_cast<UIBaseControl*>(getViewWithName("_skindropdown").get()))
        skins->setControlValue(static_cast<float>(_currentSkinIndex));
    loadMidiInputDevices();
    loadGlobalParameters();
    CEngineInterface* engine = getEngine();
    // Without an engine the two audio buttons keep their state, while the skin, MIDI inputs and
    // global parameters above are already filled in.
    if (engine == nullptr) return;
    if (auto* button = dynamic_cast<UIBaseControl*>(getViewWithName("_btnRecordAudio").get()))
        button->setControlValue(engine->GetRecordingAudioEnabled() ? 1.0f : 0.0f);
    if (auto* button = dynamic_cast<UIBaseControl*>(getViewWithName("_btnBackgroundAudio").get()))
        button->setControlValue(engine->GetBackgroundAudioEnabled() ? 1.0f : 0.0f);
}

// Anything that isn't a dialog is ignored, null included, so callers can pass the result of a
// lookup unchecked.
void BaseViewController::closeDialog(UIView* view) {
    auto* dialog = dynamic_cast<UIDialogContainer*>(view);
    if (dialog == nullptr) return;
    // Kept through the call: the table may hold the last reference.
    const std::shared_ptr<UIView> keep = dialog->shared_from_this();
    // Read before the close and compared by address afterwards, so closing some other dialog
    // leaves the modal one in force.
    UIDialogContainer* modal = _dialogs->modal();
    dialog->closeDialog();
    terminateDialog(dialog);
    if (dialog == modal) _dialogs->setModal(nullptr);
}

void BaseViewController::terminateDialog(UIDialogContainer* dialog) {
    if (dialog == nullptr || dialog->getDialogId().empty()) return;
    // The dialog must leave the table before the loop below: only then does getViewWithName stop
    // finding its views and return those they had replaced. Otherwise the members would be bound
    // again to the closing dialog.
    const bool mainViewsReturned = _dialogs->forget(dialog);
    for (const SDialogBinding& binding : dialogBindings()) {
        if (dialog->getDialogId() != binding.id) continue;
        // For FileDialog, for example, the three released names are each found in bound and looked
        // up anew. A member gets null when no other view has that name.
        for (const char* released : binding.released) {
            for (const auto& [viewName, member] : binding.bound) {
                if (std::string(viewName) == released) this->*member = getViewWithName(viewName);
            }
        }
    }
    // When forget reports that main views got their names back, the controller's other members are
    // bound again as well, not just those in the table.
    if (mainViewsReturned) bindControlsToVariables();
}

// Reads the members as they now stand and searches no views. It goes through the rows of all
// dialogs, open or not, so the result is null when the name is unknown or its member is unbound.
UIView* BaseViewController::boundDialogView(const std::string& name) const {
    for (const SDialogBinding& binding : dialogBindings()) {
        for (const auto& [viewName, member] : binding.bound) {
            if (name == viewName) return (this->*member).get();
        }
    }
    if (name == "_pianoKeys") return _pianoKeys.get();
    if (name == "_presetsListbox") return _presetsListbox.get();
    return nullptr;
}

void BaseViewController::closeAllDialogs() {
    // closeDialog takes each out of the table; the list keeps them alive through their close.
    for (const auto& dialog : _dialogs->openDialogs()) closeDialog(dialog.get());
    // A dialog with an empty id makes terminateDialog return before forget, so the table is
    // cleared here as well.
    _dialogs->clearOpen();
    _dialogs->setModal(nullptr);
}

// Enters a dialog that was made outside showDialog. No members are bound and no set-up is run
// here.
void BaseViewController::registerOpenDialog(const std::shared_ptr<UIDialogContainer>& dialog, bool isModal) {
    _dialogs->add(dialog, isModal);
}

// Null when no dialog is modal, which closeDialog accepts.
UIDialogContainer* BaseViewController::modalDialog() const { return _dialogs->modal(); }
