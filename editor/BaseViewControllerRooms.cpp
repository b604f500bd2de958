// The editor controller's collaborators made, its methods that forward to them, and the rooms themselves.
#include <string_view>

#include "editor/BaseViewController.h"
#include "editor/CAppHostSettings.h"
#include "editor/CAppTempo.h"
#include "editor/CCataloguePage.h"
#include "editor/CCloudTransfers.h"
#include "editor/CDialogTable.h"
#include "editor/CGlobalSettings.h"
#include "editor/CHelpLinks.h"
#include "editor/CImportExport.h"
#include "editor/CMidiBanksDialog.h"
#include "editor/CModulationEditor.h"
#include "editor/CPopupMenus.h"
#include "editor/CPresetBrowser.h"
#include "editor/CPresetSaving.h"
#include "editor/CWaveformChoices.h"
#include "editor/ControllerContext.h"
#include "foundation/generated/CommandTags.h"
#include "library/CPresetManager.h"
#include "library/SPresetMetadata.h"
#include "platform/foundation/CUIHelpers.h"
#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UILabelControl.h"
#include "ui/framework/UIMultiview.h"

// Builds the helper objects of the editor controller and passes the controller's calls on to them,
// so most methods here are one-line forwards that hold no logic of their own. makeCollaborators
// must run before the others, because the forwards and the accessors at the end dereference the
// helpers without a null check. The controller keeps the steps that cross helpers: it turns a
// browser row into a record for the MIDI banks, collects browser results for the cloud, and stores
// a changed setting before switching the matching app feature and saving. The current preset's
// metadata and index, several widgets and the transfer state stay in the controller.
void BaseViewController::makeCollaborators() {
    // Made first, because most of the helpers below are constructed from *_context, and
    // dereferencing the pointer while it is still empty would be undefined.
    _context = std::make_unique<CControllerContext>(*this);
    _dialogs = std::make_unique<CDialogTable>(_namedViews);
    _catalogue = std::make_unique<CCataloguePage>(*_context);
    _midiBanks = std::make_unique<CMidiBanksDialog>(*_context);
    _modulation = std::make_unique<CModulationEditor>(*_context);
    _help = std::make_unique<CHelpLinks>(*this);
    _globalSettings = std::make_unique<CGlobalSettings>(*_context);
    _appTempo = std::make_unique<CAppTempo>(*_context);
    // Takes *_appTempo, so the tempo helper has to exist by this point; swapping these two lines
    // would dereference an empty pointer.
    _appSettings = std::make_unique<CAppHostSettings>(*_context, *this, *_appTempo);
    _files = std::make_unique<CImportExport>(*_context, *this);
    _cloud = std::make_unique<CCloudTransfers>(*_context);
    _menus = std::make_unique<CPopupMenus>(*_context, *this);
    _browser = std::make_unique<CPresetBrowser>(*_context, _presetsListbox, _presetNameDropdown, _currentPresetIndex);
    // Comes last because it needs both *_dialogs and *_browser. The controller is passed twice,
    // for two separate parameters. The SLinks values are matched by position, so their order here
    // has to follow the order SLinks expects.
    _saving = std::make_unique<CPresetSaving>(
        *_context, *this, *this, *_dialogs, *_browser,
        CPresetSaving::SLinks{_currentPresetMetadata, _currentPresetIndex, _presetLoadingStarted, _presetNameDropdown,
                              _saveButton, _presetsListbox, _fileNameTextbox, _fileFolderListbox, _fileFolderDropdown});
}

// The controller and the browser each declare their own text for the "all" filter, and this stops
// the build if only one of them is edited. Wrapping the first in string_view makes the comparison
// look at the characters; comparing two plain char pointers would compare addresses instead.
static_assert(std::string_view(BaseViewController::kAllFilter) == CPresetBrowser::kAllFilter);

// ---- Saving and the file dialog ----

// The save button's items go to the saving room, the upload to the cloud's.
void BaseViewController::onSaveButtonClicked(int item) {
    // The cases are the item positions in the save menu, so a reordered menu needs its numbers
    // changed here too. Items 0 and 1 start the same save and differ only in the flag. Items 7 and
    // 8 go through the controller's own methods, which first look at the current preset or build
    // the upload list. Any other number, such as -1, does nothing.
    switch (item) {
        case 0: _saving->startSavePreset(false); break;
        case 1: _saving->startSavePreset(true); break;
        case 2: _saving->startRenameCurrentPreset(); break;
        case 3: _saving->addCurrentPresetToFavourites(); break;
        case 4: _saving->removeCurrentPresetFromFavourites(); break;
        case 5: _saving->deleteCurrentPreset(); break;
        case 6: _saving->setCurrentPresetAsDefault(); break;
        case 7: exportCurrentPreset(); break;
        case 8: uploadPresetToOnlineLibrary(true); break;
        default: break;
    }
}

void BaseViewController::fileDialogNewFolder() { _saving->fileDialogNewFolder(); }
void BaseViewController::onCloseSaveFileDialog(int command) { _saving->onCloseSaveFileDialog(command); }
void BaseViewController::fileDialogFolderChanged() { _saving->fileDialogFolderChanged(); }
void BaseViewController::fileDialogFileSelected() { _saving->fileDialogFileSelected(); }

// ---- The preset browser ----

void BaseViewController::initializePresetBrowser() { _browser->refreshResult(); }
void BaseViewController::initializeBrowserCategoryFilter() { _browser->fillCategoryFilter(); }
void BaseViewController::initializeBrowserStyleFilter() { _browser->fillStyleFilter(); }
void BaseViewController::initializeBrowserAttributesFilter() { _browser->fillAttributesFilter(); }
void BaseViewController::initializeBrowserAuthorFilter() { _browser->fillAuthorFilter(); }
void BaseViewController::initializeBrowserBankFilter() { _browser->fillBankFilter(); }
void BaseViewController::setPresetLocalFilter(bool local) {
    // A false result ends the call here, so neither the download nor the refresh below is started.
    if (!_browser->setLocalFilter(local)) return;
    CPresetManager* library = getPresetManager();
    // Switching to the online side with no online presets in the library starts the download
    // first. With local set, with a library that already holds at least one online preset, or with
    // no library at all, the download is skipped and only the refresh follows.
    if (!local && library != nullptr && library->GetNumberOfOnlinePresets() <= 0) downloadOnlineLibraryFromCloud();
    _browser->refreshFiltersAndResult();
}
void BaseViewController::searchPreset() { _browser->search(); }
void BaseViewController::clearSearchFilters() { _browser->clearFilters(); }
void BaseViewController::addNewPresetAttribute() { _browser->addAttribute(); }
void BaseViewController::addNewPresetStyle() { _browser->addStyle(); }
void BaseViewController::initializePresetViews() { _browser->initializeViews(); }
// Hands out the address of the browser's own list, not a copy, so the pointer is never null but
// what it points to follows the browser's later changes.
const std::vector<PresetMetadata>* BaseViewController::browserPresetsList() const { return &_browser->results(); }

// ---- The catalogue page ----

void BaseViewController::loadNews() { _catalogue->loadNews(); }
bool BaseViewController::automaticVersionCheck() { return _catalogue->automaticVersionCheck(); }
std::string BaseViewController::getProductPictureFolder(bool downloaded) const {
    return _catalogue->getProductPictureFolder(downloaded);
}
bool BaseViewController::downloadProductPicture(const std::string& url, const std::string& path,
                                                std::function<void()> finished) {
    // The callback was taken by value, so it is moved on to the catalogue rather than copied a
    // second time.
    return _catalogue->downloadProductPicture(url, path, std::move(finished));
}

// ---- The MIDI banks dialog ----

void BaseViewController::initializeMIDIBanksDialog() { _midiBanks->initialize(); }
void BaseViewController::setCurrentMIDIBank(int bank) { _midiBanks->setCurrentBank(bank); }
void BaseViewController::setCurrentMIDIProgram(int row) { _midiBanks->setCurrentProgram(row); }
void BaseViewController::moveCurrentMIDIBankUp() { _midiBanks->moveCurrentBankUp(); }
void BaseViewController::moveCurrentMIDIBankDown() { _midiBanks->moveCurrentBankDown(); }
void BaseViewController::deleteCurrentMIDIBank() { _midiBanks->deleteCurrentBank(); }
void BaseViewController::deleteCurrentMIDIProgram() { _midiBanks->deleteCurrentProgram(); }
void BaseViewController::updateCurrentMIDIBankName() { _midiBanks->updateCurrentBankName(); }
void BaseViewController::moveCurrentMIDIProgramUp() { _midiBanks->moveCurrentProgramUp(); }
void BaseViewController::moveCurrentMIDIProgramDown() { _midiBanks->moveCurrentProgramDown(); }
// presetIndex counts in the browser's result, while row is passed on untouched together with the
// listbox. The index is checked at both ends before use: with three results, 0 to 2 give a record,
// while -1 and 3 give null. The drop is still forwarded with a null record, so the banks dialog is
// called in every case.
void BaseViewController::onPresetDragged(int presetIndex, UIView* listbox, int row) {
    // The row of the browser's result that was dragged.
    SPresetMetadata* record = presetIndex >= 0 && static_cast<size_t>(presetIndex) < _browser->results().size()
                                  ? _browser->results()[static_cast<size_t>(presetIndex)].metadata()
                                  : nullptr;
    _midiBanks->onPresetDragged(record, listbox, row);
}

// ---- Modulation editing ----

int BaseViewController::getModulationSourceIndex() const { return _modulation->sourceIndex(); }
void BaseViewController::setModulationSourceIndex(int source) { _modulation->setSourceIndex(source); }
void BaseViewController::onModulationSourceDragged(int16_t source, int16_t parameterIndex) {
    // The helper answers with the matrix row that took the route, or a negative number when there
    // is none, in which case nothing else is touched.
    const int row = _modulation->addDroppedRoute(source, parameterIndex);
    if (row < 0) return;
    // Runs the same path as a source picked in the matrix by hand, then redraws the matrix so the
    // new row shows. The row is narrowed to 16 bits because the change handlers take it in that
    // width.
    onModulationSourceChanged(static_cast<int16_t>(row), source);
    initializeModulationMatrix();
}
void BaseViewController::onModulationSourceChanged(int16_t row, int source) {
    _modulation->onSourceChanged(row, source);
}
void BaseViewController::onModulationSourceViaChanged(int16_t row, int via) {
    _modulation->onSourceViaChanged(row, via);
}
void BaseViewController::onModulationParameterChanged(int16_t row, int parameterIndex) {
    _modulation->onParameterChanged(row, parameterIndex);
}
void BaseViewController::onModulationTypeChanged(int16_t row, int type) { _modulation->onTypeChanged(row, type); }
void BaseViewController::onModulationAmountChanged(int16_t row, float amount) {
    _modulation->onAmountChanged(row, amount);
}
void BaseViewController::initializeModulationMatrix() { _modulation->showMatrix(); }

// ---- Help links ----

void BaseViewController::gotoLink(int index) { _help->gotoLink(index); }
void BaseViewController::showRatingView() {
    // The app asks for ratings on its own schedule; the extension only counts uses.
    if (!_isAudioUnit) {
        showStandaloneRatingView();
        return;
    }
    CHelpLinks::countUse();
}

// ---- Waveform menus ----

std::vector<UIEditorInterface::SWaveformMenuEntry> BaseViewController::getWaveformMenuEntries(int type) {
    // These two calls are static, so no waveform helper is kept; the engine is looked up afresh on
    // each call.
    return CWaveformChoices::menuEntries(getEngine(), services().waveforms, type);
}
void BaseViewController::loadWaveform(int type, int index) { CWaveformChoices::load(getEngine(), type, index); }

// ---- The global settings ----

void BaseViewController::globalParameterChanged(UIView* view) {
    auto* control = dynamic_cast<UIBaseControl*>(view);
    // A view that is null or no UIBaseControl fails the cast. Either that or a missing engine
    // leaves the method before anything is stored, switched or saved.
    if (control == nullptr || getEngine() == nullptr) return;
    const int tag = control->getControlTag();
    const float value = control->getControlValue();
    _globalSettings->store(tag, value);
    // The app's own switches, after the engine has stored them.
    switch (tag) {
        // Bluetooth MIDI and Link receive the view itself rather than the value. The two audio
        // switches below receive a yes or no: 0.0 turns them off and anything above it, such as
        // 1.0, turns them on.
        case CommandTag::kBluetoothMIDI: _appSettings->showBluetoothMidi(view); break;
        case CommandTag::kLink: _appSettings->showLinkSettings(view); break;
        case CommandTag::kBackgroundAudio: _appSettings->enableBackgroundAudio(value > 0.0f); break;
        case CommandTag::kAudioInput: _appSettings->enableRecordingAudio(value > 0.0f); break;
        default: break;
    }
    // Saved in every case, so that the file always holds what the editor shows.
    saveGlobalSettings();
}
void BaseViewController::saveGlobalSettings() { _globalSettings->save(); }
// Shows the stored settings in three steps: the engine's settings, then the catalogue's four
// filters, then the app's own. Without an engine none of the three is shown.
void BaseViewController::loadGlobalParameters() {
    if (getEngine() == nullptr) return;
    _globalSettings->show();
    // The catalogue's filters are the page's own.
    const std::pair<int, int> filters[] = {{CommandTag::kProductGroup, _catalogue->productGroupFilter()},
                                           {CommandTag::kProductCategory, _catalogue->productFilter()},
                                           {CommandTag::kProductPlatform, _catalogue->productPlatformFilter()},
                                           {CommandTag::kProductType, _catalogue->productTypeFilter()}};
    // The filters are integers, but controls are set through a float value, so a filter of 2 is
    // shown as 2.0.
    for (const auto& [tag, value] : filters) showParameterValue(tag, static_cast<float>(value));
    loadStandaloneGlobalParameters();
}

// ---- Files in and out ----

void BaseViewController::importPresets() { _files->importPresets(); }
bool BaseViewController::importBankFile(const std::string& path) { return _files->importBankFile(path); }
void BaseViewController::importWaveforms() { _files->importWaveforms(); }
void BaseViewController::importScales() { _files->importScales(); }
void BaseViewController::importMidiLearnFile() { _files->importMidiLearnFile(); }
// Passes the browser's current result, so the list offered for export is the one left by the
// search and filters.
void BaseViewController::exportPresets() { _files->exportPresets(browserPresetsList()); }
// The current preset's file through the document picker, as the library's export hands out files;
// a sound never saved, or one inside a bank, has no file of its own to hand out.
void BaseViewController::exportCurrentPreset() {
    // Three outcomes: no record asks the user to save first, a record with a bank file name is
    // refused with the preset's name in the message, and only a record whose bank file name is
    // empty has its own path exported.
    const SPresetMetadata* record = _currentPresetMetadata;
    if (record == nullptr) {
        displayAlertWithTitle(CUIHelpers::kMessageTitle, "Please Save the preset first!", 0, {}, {}, {});
    } else if (record->m_szBankFile[0] != '\0') {
        displayAlertWithTitle(
            CUIHelpers::kMessageTitle,
            std::string("\"") + record->m_szName + "\" is inside a bank: save it as a preset of its own to export it.",
            0, {}, {}, {});
    } else {
        _files->exportPreset(record->m_szPath);
    }
}
void BaseViewController::exportWaveforms() { _files->exportWaveforms(); }
void BaseViewController::exportScales() { _files->exportScales(); }
void BaseViewController::exportMidiLearnFile() { _files->exportMidiLearnFile(); }
void BaseViewController::saveMidiLog() { _files->saveMidiLog(); }
// index and type are references passed straight through, so changes made by the import helper
// reach the caller's variables.
bool BaseViewController::importWaveformFiles(const std::vector<std::string>& paths, const std::string& sourceFolder,
                                             int& index, int& type) {
    return _files->importWaveformFiles(paths, sourceFolder, index, type);
}
int BaseViewController::importScaleFiles(const std::vector<std::string>& paths, const std::string& folder) {
    return _files->importScaleFiles(paths, folder);
}
void BaseViewController::alertSaveFailed(const std::string& what) {
    displayAlertWithTitle(CUIHelpers::kMessageTitle, CImportExport::saveFailedMessage(what), 0, {}, {}, {});
}

// ---- Cloud synchronisation and the online library ----

bool BaseViewController::syncUserFilesWithCloud() { return _cloud->syncUserFilesWithCloudAsync(false); }
void BaseViewController::endCloudQuestions() { _cloud->endQuestions(); }
void BaseViewController::onTransferTimer() {
    // The queue is read once, so the progress flag, the header page and the cloud helper all work
    // from the same number within one tick.
    const int queued = readNumberOfFilesInTransferQueue();
    _transferInProgress = queued > 0;
    if (auto* header = dynamic_cast<UIMultiview*>(_multiViewHeader.get())) {
        // The condition groups as (queued > 0 or an edit control is set), then picks the page.
        // Three queued files give page 1, an empty queue with an edit control set also gives 1,
        // and only an empty queue without one gives 0.
        const int page = queued > 0 || _editControl != nullptr ? 1 : 0;
        // The page is set only when it differs, so repeated ticks do not select the same page
        // again.
        if (header->getSelectedIndex() != page) header->setSelectedIndex(page);
    }
    // Called on every tick, also with a count of 0 and also when there is no header to switch.
    _cloud->onTransferTimer(queued);
}
void BaseViewController::initializeICloud() { _cloud->initializeIdentity(); }
// Sets the page directly, without looking at the queue or the edit control. The next
// onTransferTimer works out its own page and replaces this one if they differ.
void BaseViewController::selectHeaderPage(int page) {
    if (auto* header = dynamic_cast<UIMultiview*>(_multiViewHeader.get())) header->setSelectedIndex(page);
}
void BaseViewController::showTooltipTexts(const std::string& name, const std::string& value) {
    // The two labels are checked separately, so a missing name label does not keep the value from
    // being shown, and the other way round.
    if (auto* label = dynamic_cast<UILabelControl*>(_tooltipParameterName.get())) label->setText(name);
    if (auto* label = dynamic_cast<UILabelControl*>(_tooltipParameterValue.get())) label->setText(value);
}

bool BaseViewController::uploadPresetToOnlineLibrary(bool currentOnly) {
    // Holds pointers to existing records, not copies. With currentOnly it has one entry, the
    // current preset; otherwise it has one entry per row of the browser's result, in the same
    // order, so the active search and filters decide what is offered.
    std::vector<const SPresetMetadata*> offered;
    if (currentOnly)
        offered.push_back(_currentPresetMetadata);
    else
        for (const PresetMetadata& shown : _browser->results()) offered.push_back(shown.metadata());
    return _cloud->uploadPresetsToOnlineLibrary(offered, currentOnly);
}
void BaseViewController::downloadOnlineLibraryFromCloud() { _cloud->startOnlineLibraryMirror(); }

// ---- The app's host settings and screens ----

void BaseViewController::loadMidiInputDevices() { _appSettings->loadMidiInputDevices(); }
void BaseViewController::loadStandaloneGlobalParameters() {
    // Without an audio controller there are no app settings to show, which lets
    // loadGlobalParameters call this without checking first.
    if (_audioController == nullptr) return;
    _appSettings->showSettings();
    updateTempoTextbox();
}

// ---- Popup menus ----

bool BaseViewController::showPopupMenuForControl(UIView* control) { return _menus->showForControl(control); }
void BaseViewController::hidePopupMenuForControl(UIView* control) { _menus->hideForControl(control); }
void BaseViewController::showPopupMenuForListbox(UIView* listbox) { _menus->showForListbox(listbox); }
bool BaseViewController::showHelpPopupMenu() { return _menus->showHelp(_helpButton.get()); }

// ---- The rooms ----

CCataloguePage& BaseViewController::catalogue() const { return *_catalogue; }
CMidiBanksDialog& BaseViewController::midiBanks() const { return *_midiBanks; }
CModulationEditor& BaseViewController::modulation() const { return *_modulation; }
CHelpLinks& BaseViewController::helpLinks() const { return *_help; }
CGlobalSettings& BaseViewController::globalSettings() const { return *_globalSettings; }
CAppTempo& BaseViewController::appTempo() const { return *_appTempo; }
CImportExport& BaseViewController::files() const { return *_files; }
CCloudTransfers& BaseViewController::cloud() const { return *_cloud; }
CPopupMenus& BaseViewController::popupMenus() const { return *_menus; }
CPresetBrowser& BaseViewController::browser() const { return *_browser; }
CPresetSaving& BaseViewController::saving() const { return *_saving; }
CDialogTable& BaseViewController::dialogs() const { return *_dialogs; }
