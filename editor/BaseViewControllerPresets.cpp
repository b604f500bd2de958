// The editor controller's preset loads (the browser list, the preset menu, previous and next,
// drops, a new preset), the refresh of the editor after a load and the browser's commands.
#include <cstring>
#include <filesystem>

#include "audiounit/MirovelAUv3AudioUnit.h"
#include "editor/BaseViewController.h"
#include "editor/CPresetBrowser.h"
#include "editor/NamedView.h"
#include "engine/CChannelInterface.h"
#include "engine/CEngineGlobals.h"
#include "engine/CEngineInterface.h"
#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/CStringHelpers.h"
#include "foundation/generated/CommandTags.h"
#include "library/CPresetManager.h"
#include "library/DropPresetFile.h"
#include "library/SPresetMetadata.h"
#include "platform/foundation/DispatchGlobalQueue.h"
#include "platform/foundation/DispatchQueue.h"
#include "ui/framework/UIListbox.h"
#include "ui/framework/UIMultiview.h"
#include "ui/views/UIPresetDropdown.h"
#include "ui/views/UIPresetListbox.h"
#include "ui/views/UIPresetSaveDropdown.h"

namespace {

// The texts of a new preset.
constexpr const char* kNewPresetName = "New Preset";
constexpr const char* kNewPresetAttributes = "Mirovel%";
constexpr const char* kNewPresetScale = "Chromatic";
constexpr int kMaxNewNameLength = 31;
constexpr const char* kPartialPresetNotLoadedTitle = "Partial Preset Not Loaded";
}  // namespace

// ---- The library ----

CPresetManager* BaseViewController::getPresetManager() const { return services().presets; }

std::string BaseViewController::getDefaultPreset() const {
    char name[256] = {};
    CEngineGlobals::GetDefaultPreset(name);
    return name;
}

// ---- Commands ----

bool BaseViewController::runPresetCommand(int tag, float value) {
    if (tag >= CommandTag::kInstrumentTypeFilter && tag <= CommandTag::kBankFilter) {
        _browser->takeFilterSelection(tag);
        return true;
    }
    switch (tag) {
        case CommandTag::kLocalOrOnlineLibrary: setPresetLocalFilter(value == 0.0f); return true;
        case CommandTag::kSearchText:
        case CommandTag::kSearch: searchPreset(); return true;
        case CommandTag::kClearFilters: clearSearchFilters(); return true;
        case CommandTag::kAddAttribute: addNewPresetAttribute(); return true;
        case CommandTag::kAddStyle: addNewPresetStyle(); return true;
        default: return false;
    }
}

// ---- Loads ----

void BaseViewController::startPresetLoad(const SPresetMetadata& record, bool setName,
                                         std::function<void(BaseViewController&, int)> done) {
    MainPoster post = mainPoster();
    if (!_host) {
        post([done = std::move(done)](BaseViewController& c) { done(c, -1); });
        return;
    }
    const SPresetRecordLoad load{record.m_szName, record.m_szPath, record.m_szBankFile, setName};
    // The completion follows the preset's notices on the main queue.
    _host->loadPresetRecord(load, [done = std::move(done), post](int result) {
        post([done, result](BaseViewController& c) {
            --c._recordLoadsRunning;
            done(c, result);
        });
    });
    // Counted once handed on (the completion runs on this queue, after this): a hand-over that
    // throws leaves no load counted that would hold back every later refresh, and with it the
    // end of the loading mark.
    ++_recordLoadsRunning;
}

void BaseViewController::failPresetLoad(const SPresetMetadata* record) {
    // The list, previous and next take the next tap again.
    synthpresetchanging = false;
    hideBusyIndicator();
    // A record whose file went (a factory sound stays listed whatever became of its file) says so.
    std::error_code failure;
    if (record == nullptr || record->m_szBankFile[0] != '\0' ||
        std::filesystem::status(record->m_szPath, failure).type() != std::filesystem::file_type::not_found) {
        displaySimpleAlert(kOpenPresetFailedTitle, kOpenPresetFailedMessage);
        return;
    }
    displaySimpleAlert(kOpenPresetFailedTitle, std::string("Could not open the preset \"") + record->m_szName +
                                                   "\": its file is missing:\n" + record->m_szPath +
                                                   "\nThe sound playing stays.");
}

void BaseViewController::finishPresetLoad(int result, bool refresh, const SPresetMetadata* record) {
    if (result != 0) {
        // A failed load sends no notice: nothing else would clear the loading mark.
        failPresetLoad(record);
        return;
    }
    // A load that follows this one refreshes once it has finished. The sound shows before the
    // busy indicator goes: what the user taps then acts on it, and no later refresh undoes it.
    if (_recordLoadsRunning == 0 && !showLoadedPreset() && refresh) onAfterPresetLoaded();
    hideBusyIndicator();
}

void BaseViewController::loadPresetFromPresetListbox(int row) {
    auto* list = dynamic_cast<UIPresetListbox*>(_presetsListbox.get());
    if (row < 0 || list == nullptr || row >= list->numberOfItems()) {
        // Nothing to load: the list stays usable.
        synthpresetchanging = false;
        return;
    }
    std::lock_guard<std::mutex> guard(_loadLock);
    const int64_t key = list->getItemValueAtIndex(row);
    CPresetManager* library = getPresetManager();
    SPresetMetadata* record = library != nullptr ? library->FindPresetByHash(key, _browser->localFilter()) : nullptr;
    if (record == nullptr) {
        // The list was rebuilt meanwhile, or the library lost the preset.
        failPresetLoad();
        return;
    }
    showBusyIndicator();
    _currentPresetIndex = key;
    _currentPresetMetadata = record;
    library->AddRecentPreset(record);
    if (auto* menu = dynamic_cast<UIPresetDropdown*>(_presetNameDropdown.get())) menu->setMenuItemNeedsRefresh(true);
    // The refresh comes with the preset's loaded notice, at the load's completion.
    startPresetLoad(*record, true,
                    [record](BaseViewController& c, int result) { c.finishPresetLoad(result, false, record); });
}

void BaseViewController::loadPresetFromPresetDropdown() {
    auto* menu = dynamic_cast<UIPresetDropdown*>(_presetNameDropdown.get());
    SPresetMetadata* record = menu != nullptr ? menu->getCurrentPreset() : nullptr;
    if (record == nullptr) {
        displaySimpleAlert(kOpenPresetFailedTitle, kOpenPresetFailedMessage);
        return;
    }
    showBusyIndicator();
    std::lock_guard<std::mutex> guard(_loadLock);
    SPresetMetadata* const before = _currentPresetMetadata;
    const int64_t beforeKey = _currentPresetIndex;
    _currentPresetMetadata = record;
    startPresetLoad(*record, false, [record, before, beforeKey](BaseViewController& c, int result) {
        // The menu named the record as it was chosen: the header names the sound that still plays,
        // unless another load has made a record current meanwhile.
        SPresetTexts texts;
        if (result != 0 && c._currentPresetMetadata == record && texts.Read(c))
            c.restoreCurrentPreset(before, beforeKey, before != nullptr ? before->m_szName : texts.name);
        c.finishPresetLoad(result, true, record);
    });
}

int BaseViewController::findCurrentPresetIndex() const {
    for (const PresetMetadata& element : _browser->results()) {
        if (element.metadata() == _currentPresetMetadata) return element.index();
    }
    return -1;
}

void BaseViewController::loadNeighbourPreset(int step) {
    std::lock_guard<std::mutex> guard(_loadLock);
    const int count = static_cast<int>(_browser->results().size());
    if (count == 0) {
        // An empty list loads nothing and says nothing.
        synthpresetchanging = false;
        return;
    }
    const int current = findCurrentPresetIndex();
    const int next = step > 0 ? (current + 1 < count ? current + 1 : 0) : (current <= 0 ? count : current) - 1;
    SPresetMetadata* record = _browser->results()[static_cast<size_t>(next)].metadata();
    if (record == nullptr) {
        failPresetLoad();
        return;
    }
    _currentPresetMetadata = record;
    showBusyIndicator();
    startPresetLoad(*record, false,
                    [record](BaseViewController& c, int result) { c.finishPresetLoad(result, true, record); });
}

void BaseViewController::loadPrevPreset() { loadNeighbourPreset(-1); }

void BaseViewController::loadNextPreset() { loadNeighbourPreset(1); }

void BaseViewController::loadDroppedPreset(const std::shared_ptr<DropPresetFile>& file) {
    loadDroppedPreset(file, std::string());
}

void BaseViewController::loadDroppedPreset(const std::shared_ptr<DropPresetFile>& file, const std::string& fileName) {
    if (!file) return;
    std::lock_guard<std::mutex> guard(_loadLock);
    // This load's own copy: a later drop cannot take it away while it is parsed.
    auto bytes = std::make_shared<const std::vector<uint8_t>>(file->getData());
    // What the editor showed before the drop, put back should the file be refused: the sound
    // stays, and so do its name and the save button's commands.
    auto* save = dynamic_cast<UIPresetSaveDropdown*>(_saveButton.get());
    auto* menu = dynamic_cast<UIPresetDropdown*>(_presetNameDropdown.get());
    SPresetMetadata* const before = _currentPresetMetadata;
    const int64_t beforeKey = _currentPresetIndex;
    const std::string beforeName = menu != nullptr ? menu->getPresetName() : std::string();
    std::shared_ptr<MirovelAUv3AudioUnit> unit = _audioUnit;
    CChannelInterface* synth = getSynth();
    MainPoster post = mainPoster();
    // A chunk the channel refuses leaves the sound as it was; the user learns which file it was.
    const std::string shown = fileName.empty() ? std::string("The dropped file") : "The file \"" + fileName + "\"";
    DispatchGlobalQueue::global().async([unit, synth, bytes, post, shown, before, beforeKey, beforeName]() {
        const int result = synth != nullptr ? synth->LoadPreset(bytes->data(), static_cast<int>(bytes->size())) : -1;
        post([result, shown, before, beforeKey, beforeName](BaseViewController& c) {
            --c._recordLoadsRunning;
            if (result == 0) {
                // Shown before the busy indicator goes, as a record's load is.
                c.showLoadedPreset();
                c.hideBusyIndicator();
                return;
            }
            c.hideBusyIndicator();
            // Unless another load has made a preset current meanwhile.
            if (c._currentPresetMetadata == nullptr) c.restoreCurrentPreset(before, beforeKey, beforeName);
            c.displayAlertWithTitle(kOpenPresetFailedTitle,
                                    shown + " is damaged or holds no preset; the current sound stays.", 0, {}, {}, {});
        });
    });
    // Once the load is handed on (its completion runs on this queue, after this): a hand-over
    // that throws leaves the editor as it was, with no load counted that would hold back every
    // later refresh.
    ++_recordLoadsRunning;
    _currentPresetMetadata = nullptr;
    if (save != nullptr) save->setCurrentPreset(nullptr);
    if (menu != nullptr) menu->setCurrentPreset(nullptr);
    showBusyIndicator();
}

void BaseViewController::loadPartialPreset(const std::string& path, CChunkInstance* group,
                                           const std::string& groupName) {
    if (!_host) return;
    MainPoster post = mainPoster();
    const std::string name = std::filesystem::path(path).stem().string();
    // The load waits for the channel's loads asked before it and for the render's next block: on
    // the global queue, behind the editor's other loads, never on this thread.
    _host->loadPartialPreset(path, group, [post, name, groupName](int applied) {
        post([applied, name, groupName](BaseViewController& c) {
            --c._recordLoadsRunning;
            if (applied != 0) {
                // The preset's loaded notice ran before this: the group's values show before the
                // busy indicator goes, as a drop's sound does.
                c.showLoadedPreset();
                c.hideBusyIndicator();
                return;
            }
            c.hideBusyIndicator();
            c.partialPresetNotLoaded(name, groupName);
        });
    });
    // Counted once handed on, as a drop's load: a later refresh waits for it.
    ++_recordLoadsRunning;
    showBusyIndicator();
}

void BaseViewController::partialPresetNotLoaded(const std::string& name, const std::string& group) {
    // Nothing was applied and no load was marked: the sound, the screen and the saves stay as
    // they were.
    displaySimpleAlert(kPartialPresetNotLoadedTitle, "The partial preset \"" + name +
                                                         "\" is damaged or holds no settings of " + group +
                                                         "; the current sound stays.");
}

void BaseViewController::restoreCurrentPreset(SPresetMetadata* record, int64_t key, const std::string& name) {
    _currentPresetMetadata = record;
    _currentPresetIndex = key;
    if (auto* save = dynamic_cast<UIPresetSaveDropdown*>(_saveButton.get())) save->setCurrentPreset(record);
    if (auto* menu = dynamic_cast<UIPresetDropdown*>(_presetNameDropdown.get())) {
        menu->setCurrentPreset(record);
        menu->setPresetName(name);
    }
}

void BaseViewController::followPresetLibrary() {
    CPresetManager* library = getPresetManager();
    if (library == nullptr || library->GetListChanges() == _presetListChanges) return;
    _presetListChanges = library->GetListChanges();
    auto* save = dynamic_cast<UIPresetSaveDropdown*>(_saveButton.get());
    auto* menu = dynamic_cast<UIPresetDropdown*>(_presetNameDropdown.get());
    SPresetMetadata* const before = _currentPresetMetadata;
    _currentPresetMetadata = library->FindListedPreset(_currentPresetMetadata);
    _currentPresetIndex =
        _currentPresetMetadata != nullptr ? static_cast<int32_t>(_currentPresetMetadata->m_nKeyHash) : -1;
    if (_currentPresetMetadata != nullptr)
        _goneCurrentPreset = nullptr;
    else if (before != nullptr)
        _goneCurrentPreset = before;
    // A control that shows no record (a dropped sound's name) keeps what it shows.
    if (save != nullptr && save->getCurrentPreset() != nullptr)
        save->setCurrentPreset(library->FindListedPreset(save->getCurrentPreset()));
    if (menu != nullptr) {
        if (menu->getCurrentPreset() != nullptr)
            menu->setCurrentPreset(library->FindListedPreset(menu->getCurrentPreset()));
        // Its lists of favourites, templates and recent presets hold records too.
        menu->setMenuItemNeedsRefresh(true);
    }
    // The file of the sound shown stands again: shown as it was before it went, unless another
    // sound, of another name, plays now (a new preset, a dropped file).
    SPresetMetadata* back = _currentPresetMetadata == nullptr ? library->FindListedPreset(_goneCurrentPreset) : nullptr;
    SPresetTexts texts;
    if (back != nullptr && texts.Read(*this) && texts.name == back->m_szName) {
        restoreCurrentPreset(back, static_cast<int32_t>(back->m_nKeyHash), back->m_szName);
        _goneCurrentPreset = nullptr;
    }
    // Rows left or came back, whichever editor of the process saw it.
    _browser->followLibrary();
}

void BaseViewController::followPresetFiles() {
    CPresetManager* library = getPresetManager();
    if (library == nullptr) return;
    auto* save = dynamic_cast<UIPresetSaveDropdown*>(_saveButton.get());
    auto* menu = dynamic_cast<UIPresetDropdown*>(_presetNameDropdown.get());
    const SPresetMetadata* shown[] = {_currentPresetMetadata, save != nullptr ? save->getCurrentPreset() : nullptr,
                                      menu != nullptr ? menu->getCurrentPreset() : nullptr};
    for (const SPresetMetadata* record : shown)
        if (record != nullptr) library->ForgetGonePreset(record->m_szPath);
    library->TakeBackReturnedPresets();
    // As after SAVE's Delete: the header and SAVE no longer offer a file that has left the
    // library, however it left, nor does the list; and they offer again one that came back.
    followPresetLibrary();
}

void BaseViewController::initPreset() {
    CComplexMidiSynthPreset* preset = getPreset();
    CChannelInterface* synth = getSynth();
    if (preset == nullptr || synth == nullptr) return;
    showBusyIndicator();
    std::shared_ptr<MirovelAUv3AudioUnit> unit = _audioUnit;
    const bool isEffect = _audioUnit && _audioUnit->isEffect();
    MainPoster post = mainPoster();
    DispatchGlobalQueue::global().async([unit, synth, isEffect, post]() {
        // A load of the defaults among the others, applied by the live render at its next block
        // (which reads the parameters and the matrix in every block). The music effect's new
        // preset is its starting sound, which plays its input.
        synth->ResetPresetToParameterDefaults(isEffect ? &MirovelAUv3AudioUnit::setEffectStartingSound : nullptr);
        // The notices of the reset are on the main queue already: the refresh comes after them.
        post([](BaseViewController& c) {
            CComplexMidiSynthPreset* live = c.getPreset();
            if (live == nullptr) return;
            c.syncValuesFromPreset();
            c._currentPresetMetadata = nullptr;
            c._currentPresetIndex = -1;
            if (auto* menu = dynamic_cast<UIPresetDropdown*>(c._presetNameDropdown.get()))
                menu->setCurrentPreset(nullptr);
            char id[32] = {};
            live->NewPresetId(id);
            CComplexMidiSynthPreset::STexts texts;
            texts.name = kNewPresetName;
            texts.id = id;
            CEngineInterface* engine = c.getEngine();
            char author[kMaxNewNameLength + 1] = {};
            if (engine != nullptr)
                CStringHelpers::CopyBounded(author, engine->GetDefaultPresetAuthor(), kMaxNewNameLength);
            texts.author = author;
            texts.attributes = kNewPresetAttributes;
            texts.scale = kNewPresetScale;
            live->SetPresetTexts(texts);
            if (engine != nullptr) {
                const int scale = engine->GetScaleIndex(kNewPresetScale);
                if (scale >= 0) live->SetPresetScale(scale);
            }
            c.initializeModulationMatrix();
            if (CChannelInterface* channel = c.getSynth()) channel->SetEffectOrderingChanged();
            c.onAfterPresetLoaded();
            c.hideBusyIndicator();
        });
    });
}

// ---- The refresh after a load ----

void BaseViewController::onAfterPresetLoaded() {
    if (UIView* menu = getCurrentMenu()) hideMenu(menu);
    _commandManager.clear();
    updateEditButtons();
    SPresetTexts texts;
    if (!texts.Read(*this)) return;
    const char* name = texts.name.c_str();
    CPresetManager* library = getPresetManager();
    SPresetMetadata* found = library != nullptr ? library->FindPresetByName(name, _browser->localFilter()) : nullptr;
    if (found != nullptr) {
        // The key as the list rows carry it.
        _currentPresetIndex = static_cast<int32_t>(found->m_nKeyHash);
        _currentPresetMetadata = library->FindPresetByHash(_currentPresetIndex, _browser->localFilter());
    } else {
        _currentPresetIndex = -1;
        _currentPresetMetadata = nullptr;
    }
    if (auto* save = dynamic_cast<UIPresetSaveDropdown*>(_saveButton.get()))
        save->setCurrentPreset(_currentPresetMetadata);
    if (auto* menu = dynamic_cast<UIPresetDropdown*>(_presetNameDropdown.get())) {
        menu->setCurrentPreset(_currentPresetMetadata);
        if (_currentPresetMetadata == nullptr) menu->setPresetName(name);
    }
    _browser->showPreset(texts);
    setParameter(CommandTag::kPresetScale, static_cast<float>(texts.scale));
    initializeModulationMatrix();
    if (CChannelInterface* synth = getSynth()) synth->SetEffectOrderingChanged();
    if (auto* header = dynamic_cast<UIMultiview*>(_multiViewHeader.get())) header->setSelectedIndex(0);
    if (auto* banks = Named<UIListbox>(*this, "_midiBanksListbox")) {
        CChannelInterface* synth = getSynth();
        if (synth != nullptr) {
            // The bank that MIDI bank select chose last, with its programs.
            banks->setSelectedIndex(synth->GetBankSelectLSB());
            setCurrentMIDIBank(synth->GetBankSelectLSB());
        }
    }
}

void BaseViewController::initializePresetDialog() {
    initializePresetViews();
    if (SPresetTexts texts; texts.Read(*this)) _browser->showPreset(texts);
}

void BaseViewController::onPresetMetadataChanged(SPresetMetadata* record, UIView* control) {
    if (control == nullptr) return;
    auto* list = dynamic_cast<UIPresetListbox*>(_presetsListbox.get());
    auto* menu = dynamic_cast<UIPresetDropdown*>(_presetNameDropdown.get());
    if (control == list && menu != nullptr) {
        menu->setNeedsDisplay();
        menu->setMenuItemNeedsRefresh(true);
    } else if (control == menu && list != nullptr && record != nullptr) {
        const int row = list->getItemIndexByValue(static_cast<int32_t>(record->m_nKeyHash));
        if (row >= 0) list->setItemFavourite(record->m_bIsFavourite, row);
        list->setNeedsDisplay();
    }
}
