// The editor controller's dialogs: opened by id from the current skin at most once each, the
// members their code drives bound on opening, and on closing the registry and those members
// given back to the views the dialog's took the place of; the table of open dialogs.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "editor/BaseViewController.h"
#include "engine/CMidiSynthEngine.h"
#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UILabelControl.h"
#include "ui/views/UIPianoView.h"

// What opening a dialog of the id binds, by view name, and of those the members closing releases.
struct BaseViewController::SDialogBinding {
    const char* id;
    std::vector<std::pair<const char*, UIViewPtr BaseViewController::*>> bound;
    std::vector<const char*> released;
};

const std::vector<BaseViewController::SDialogBinding>& BaseViewController::dialogBindings() {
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

UIView* BaseViewController::showDialog(const std::string& name, CChunkInstance* group, CGPoint point, bool isModal,
                                       UIView* pushButton, bool useButtonCoordinates) {
    if (_currentMenu != nullptr) hideMenu(_currentMenu);
    if (auto open = _openDialogs.find(name); open != _openDialogs.end()) return open->second.get();
    if (_currentSkin == nullptr) return nullptr;
    // The dialog's named views enter the registry as it is built; what they replace is kept.
    const std::map<std::string, UIViewPtr> before = _namedViews;
    std::shared_ptr<UIDialogContainer> dialog = _currentSkin->createDialog(name, group, isModal);
    std::vector<SLentViewName> lent;
    for (const auto& [viewName, view] : _namedViews) {
        auto old = before.find(viewName);
        if (old == before.end())
            lent.push_back({viewName, nullptr, view});
        else if (old->second != view)
            lent.push_back({viewName, old->second, view});
    }
    if (!dialog) {
        // A dialog whose rows failed half-way leaves nothing of itself registered.
        _namedViews = before;
        return nullptr;
    }
    _openDialogs[name] = dialog;
    _dialogViewNames[dialog.get()] = std::move(lent);
    dialog->setDialogId(name);
    dialog->setPushButton(pushButton);
    initializeDialog(dialog.get());
    dialog->showDialogAtPoint(point, useButtonCoordinates);
    if (isModal) _modalDialog = dialog.get();
    return dialog.get();
}

void BaseViewController::initializeDialog(UIDialogContainer* dialog) {
    if (dialog == nullptr) return;
    const std::string& id = dialog->getDialogId();
    for (const SDialogBinding& binding : dialogBindings()) {
        if (id != binding.id) continue;
        for (const auto& [viewName, member] : binding.bound) this->*member = getViewWithName(viewName);
    }
    if (holdsPresetViews(*dialog)) initializePresetDialog();
    if (id == "KeyboardDialog") {
        loadGlobalParameters();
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
    if (auto* skins = dynamic_cast<UIBaseControl*>(getViewWithName("_skindropdown").get()))
        skins->setControlValue(static_cast<float>(_currentSkinIndex));
    loadMidiInputDevices();
    loadGlobalParameters();
    CMidiSynthEngine* engine = getEngine();
    if (engine == nullptr) return;
    if (auto* button = dynamic_cast<UIBaseControl*>(getViewWithName("_btnRecordAudio").get()))
        button->setControlValue(engine->GetRecordingAudioEnabled() ? 1.0f : 0.0f);
    if (auto* button = dynamic_cast<UIBaseControl*>(getViewWithName("_btnBackgroundAudio").get()))
        button->setControlValue(engine->GetBackgroundAudioEnabled() ? 1.0f : 0.0f);
}

void BaseViewController::closeDialog(UIView* view) {
    auto* dialog = dynamic_cast<UIDialogContainer*>(view);
    if (dialog == nullptr) return;
    // Kept through the call: the table may hold the last reference.
    const std::shared_ptr<UIView> keep = dialog->shared_from_this();
    UIDialogContainer* modal = _modalDialog;
    dialog->closeDialog();
    terminateDialog(dialog);
    if (dialog == modal) _modalDialog = nullptr;
}

void BaseViewController::terminateDialog(UIDialogContainer* dialog) {
    if (dialog == nullptr || dialog->getDialogId().empty()) return;
    // Only this dialog's own entry: a second close of a dialog still sliding out must not
    // forget the one opened since under the same id.
    auto open = _openDialogs.find(dialog->getDialogId());
    if (open != _openDialogs.end() && open->second.get() == dialog) _openDialogs.erase(open);
    bool mainViewsReturned = false;
    if (auto entry = _dialogViewNames.find(dialog); entry != _dialogViewNames.end()) {
        std::vector<SLentViewName> lent = std::move(entry->second);
        _dialogViewNames.erase(entry);
        for (const SLentViewName& name : lent) {
            const UIViewPtr own = name.lent.lock();
            auto current = _namedViews.find(name.name);
            if (current != _namedViews.end() && current->second == own) {
                if (name.previous)
                    _namedViews[name.name] = name.previous;
                else
                    _namedViews.erase(current);
                mainViewsReturned = mainViewsReturned || name.previous != nullptr;
            }
            // A dialog opened later over the same name gives it back to what this one replaced.
            for (auto& [other, names] : _dialogViewNames) {
                for (SLentViewName& later : names) {
                    if (later.name == name.name && later.previous == own) later.previous = name.previous;
                }
            }
        }
    }
    for (const SDialogBinding& binding : dialogBindings()) {
        if (dialog->getDialogId() != binding.id) continue;
        for (const char* released : binding.released) {
            for (const auto& [viewName, member] : binding.bound) {
                if (std::string(viewName) == released) this->*member = getViewWithName(viewName);
            }
        }
    }
    if (mainViewsReturned) bindControlsToVariables();
}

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
    // closeDialog takes each out of the table; the copy keeps them alive through their close.
    std::vector<std::shared_ptr<UIDialogContainer>> open;
    open.reserve(_openDialogs.size());
    for (const auto& entry : _openDialogs) open.push_back(entry.second);
    for (const auto& dialog : open) closeDialog(dialog.get());
    _openDialogs.clear();
    _modalDialog = nullptr;
}

void BaseViewController::registerOpenDialog(const std::shared_ptr<UIDialogContainer>& dialog, bool isModal) {
    if (!dialog) return;
    _openDialogs[dialog->getDialogId()] = dialog;
    if (isModal) _modalDialog = dialog.get();
}
