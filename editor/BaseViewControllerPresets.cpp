// The editor controller's preset loads (the browser list, the preset menu, previous and next,
// drops, a new preset), the refresh of the editor after a load, and the preset browser: its
// filter lists, the result list, local or online library, search and the edit lists.
#include <cstring>

#include "audiounit/MirovelAUv3AudioUnit.h"
#include "editor/BaseViewController.h"
#include "editor/NamedView.h"
#include "engine/CMidiChannel.h"
#include "engine/CMidiSynthEngine.h"
#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/CMyStringList.h"
#include "foundation/CStringHelpers.h"
#include "foundation/generated/CommandTags.h"
#include "library/CPresetManager.h"
#include "library/DropPresetFile.h"
#include "library/SPresetMetadata.h"
#include "platform/foundation/DispatchGlobalQueue.h"
#include "platform/foundation/DispatchQueue.h"
#include "ui/framework/UIListbox.h"
#include "ui/framework/UIMultiview.h"
#include "ui/framework/UITextboxControl.h"
#include "ui/framework/UITreeView.h"
#include "ui/views/UIPresetDropdown.h"
#include "ui/views/UIPresetListbox.h"
#include "ui/views/UIPresetSaveDropdown.h"

namespace {

// Command tags of the loads and the browser.

// The texts of a new preset.
constexpr const char* kNewPresetName = "New Preset";
constexpr const char* kNewPresetAttributes = "Mirovel%";
constexpr const char* kNewPresetScale = "Chromatic";
// The music-effect unit's new preset: these parameters start at these values.
constexpr int kEffectParameterA = 331;
constexpr float kEffectValueA = 9.0f;
constexpr int kEffectParameterB = 371;
constexpr float kEffectValueB = 10.0f;
constexpr int kMaxNewNameLength = 31;

// The attribute filter list as every skin names it.
constexpr const char* kAttributeFilterList = "_attributeFilterListbox";

// A list of names in a list box or a tree: "(All)" first, then the entries valued 1, 2, 3...
template <typename List>
void FillFilter(List* list, CMyStringList* entries, const std::string& filter) {
    list->clearItems();
    list->addItem(BaseViewController::kAllFilter, 0);
    if (entries != nullptr) list->addMultipleItems(entries);
    list->setSelectedItems(filter.c_str());
    list->setHighlightList(nullptr);
}

// The edit lists hold the engine's names once each, and keep what was selected.
template <typename List>
void FillEditList(List* list, CMyStringList* entries) {
    if (list == nullptr) return;
    const std::string selected = list->getSelectedItems();
    list->clearItems();
    if (entries != nullptr) list->addMultipleItems(entries);
    list->setSelectedItems(selected.c_str());
}

}  // namespace

// ---- The library ----

CPresetManager* BaseViewController::getPresetManager() const { return services().presets; }

std::string BaseViewController::getDefaultPreset() const {
    char name[256] = {};
    CMidiSynthEngine::GetDefaultPreset(name);
    return name;
}

// ---- Commands ----

bool BaseViewController::runPresetCommand(int tag, float value) {
    if (tag >= CommandTag::kInstrumentTypeFilter && tag <= CommandTag::kBankFilter) {
        // A filter list's selection becomes its filter.
        const std::pair<const char*, std::string*> filters[] = {
            {"_instrumentTypeFilterListbox", &_presetCategoryFilter},
            {"_styleFilterListbox", &_presetStyleFilter},
            {kAttributeFilterList, &_presetAttributesFilter},
            {"_authorNameFilterListbox", &_presetAuthorFilter},
            {"_bankNameFilterListbox", &_presetBankFilter}};
        const auto& [name, filter] = filters[tag - CommandTag::kInstrumentTypeFilter];
        if (auto* tree = Named<UITreeView>(*this, name))
            *filter = tree->getSelectedItems();
        else if (auto* list = Named<UIListbox>(*this, name))
            *filter = list->getSelectedItems();
        initializePresetBrowser();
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
        post([done, result](BaseViewController& c) { done(c, result); });
    });
}

void BaseViewController::failPresetLoad() {
    // The list, previous and next take the next tap again.
    synthpresetchanging = false;
    hideBusyIndicator();
    displaySimpleAlert(kOpenPresetFailedTitle, kOpenPresetFailedMessage);
}

void BaseViewController::finishPresetLoad(int result, bool refresh) {
    if (result != 0) {
        // A failed load sends no notice: nothing else would clear the loading mark.
        failPresetLoad();
        return;
    }
    if (refresh) onAfterPresetLoaded();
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
    SPresetMetadata* record = library != nullptr ? library->FindPresetByHash(key, _presetLocalFilter) : nullptr;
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
    // The refresh comes with the preset's loaded notice.
    startPresetLoad(*record, true, [](BaseViewController& c, int result) { c.finishPresetLoad(result, false); });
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
    _currentPresetMetadata = record;
    startPresetLoad(*record, false, [](BaseViewController& c, int result) { c.finishPresetLoad(result, true); });
}

int BaseViewController::findCurrentPresetIndex() const {
    for (const PresetMetadata& element : _presetsList) {
        if (element.metadata() == _currentPresetMetadata) return element.index();
    }
    return -1;
}

void BaseViewController::loadNeighbourPreset(int step) {
    std::lock_guard<std::mutex> guard(_loadLock);
    const int count = static_cast<int>(_presetsList.size());
    if (count == 0) {
        // An empty list loads nothing and says nothing.
        synthpresetchanging = false;
        return;
    }
    const int current = findCurrentPresetIndex();
    const int next = step > 0 ? (current + 1 < count ? current + 1 : 0) : (current <= 0 ? count : current) - 1;
    SPresetMetadata* record = _presetsList[static_cast<size_t>(next)].metadata();
    if (record == nullptr) {
        failPresetLoad();
        return;
    }
    _currentPresetMetadata = record;
    showBusyIndicator();
    startPresetLoad(*record, false, [](BaseViewController& c, int result) { c.finishPresetLoad(result, true); });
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
    _currentPresetMetadata = nullptr;
    if (auto* save = dynamic_cast<UIPresetSaveDropdown*>(_saveButton.get())) save->setCurrentPreset(nullptr);
    if (auto* menu = dynamic_cast<UIPresetDropdown*>(_presetNameDropdown.get())) menu->setCurrentPreset(nullptr);
    showBusyIndicator();
    std::shared_ptr<MirovelAUv3AudioUnit> unit = _audioUnit;
    CMidiChannel* synth = getSynth();
    MainPoster post = mainPoster();
    // A chunk the channel refuses leaves the sound as it was; the user learns which file it was.
    const std::string shown = fileName.empty() ? std::string("The dropped file") : "The file \"" + fileName + "\"";
    DispatchGlobalQueue::global().async([unit, synth, bytes, post, shown]() {
        const int result = synth != nullptr ? synth->LoadPreset(bytes->data(), static_cast<int>(bytes->size())) : -1;
        post([result, shown](BaseViewController& c) {
            c.hideBusyIndicator();
            if (result != 0)
                c.displayAlertWithTitle(kOpenPresetFailedTitle,
                                        shown + " is damaged or holds no preset; the current sound stays.", 0, {}, {},
                                        {});
        });
    });
}

void BaseViewController::initPreset() {
    CComplexMidiSynthPreset* preset = getPreset();
    CMidiChannel* synth = getSynth();
    if (preset == nullptr || synth == nullptr) return;
    showBusyIndicator();
    std::shared_ptr<MirovelAUv3AudioUnit> unit = _audioUnit;
    const bool isEffect = _audioUnit && _audioUnit->isEffect();
    MainPoster post = mainPoster();
    DispatchGlobalQueue::global().async([unit, synth, preset, isEffect, post]() {
        {
            // The render thread reads the parameters and the matrix in every block.
            CLockScope<CMidiChannel> lock(synth);
            preset->ResetParameters(false);
            preset->ResetControllers();
            preset->ResetModulations(true);
            preset->UpdateModulationSources();
            if (isEffect) {
                preset->SetParameterFloatValue(kEffectParameterA, kEffectValueA, false);
                preset->SetParameterFloatValue(kEffectParameterB, kEffectValueB, false);
            }
        }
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
            CMidiSynthEngine* engine = c.getEngine();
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
            if (CMidiChannel* channel = c.getSynth()) channel->SetEffectOrderingChanged();
            c.onAfterPresetLoaded();
            c.hideBusyIndicator();
        });
    });
}

// ---- The refresh after a load ----

void BaseViewController::onAfterPresetLoaded() {
    if (_currentMenu != nullptr) hideMenu(_currentMenu);
    _commandManager.clear();
    updateEditButtons();
    CComplexMidiSynthPreset* preset = getPreset();
    if (preset == nullptr) return;
    const char* name = preset->GetName();
    CPresetManager* library = getPresetManager();
    SPresetMetadata* found = library != nullptr ? library->FindPresetByName(name, _presetLocalFilter) : nullptr;
    if (found != nullptr) {
        // The key as the list rows carry it.
        _currentPresetIndex = static_cast<int32_t>(found->m_nKeyHash);
        _currentPresetMetadata = library->FindPresetByHash(_currentPresetIndex, _presetLocalFilter);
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
    showPresetInBrowser(*preset);
    setParameter(CommandTag::kPresetScale, static_cast<float>(preset->GetPresetScale()));
    initializeModulationMatrix();
    if (CMidiChannel* synth = getSynth()) synth->SetEffectOrderingChanged();
    if (auto* header = dynamic_cast<UIMultiview*>(_multiViewHeader.get())) header->setSelectedIndex(0);
    if (auto* banks = Named<UIListbox>(*this, "_midiBanksListbox")) {
        CMidiChannel* synth = getSynth();
        if (synth != nullptr) {
            // The bank that MIDI bank select chose last, with its programs.
            banks->setSelectedIndex(synth->GetBankSelectLSB());
            setCurrentMIDIBank(synth->GetBankSelectLSB());
        }
    }
}

// ---- The browser ----

void BaseViewController::showPresetInBrowser(const CComplexMidiSynthPreset& preset) {
    if (auto* list = dynamic_cast<UIPresetListbox*>(_presetsListbox.get())) {
        const int row = list->getItemIndexByName(preset.GetName());
        if (row >= 0) list->setSelectedIndex(row);
    }
    const char* author = preset.GetPresetAuthor();
    const char* bank = preset.GetPresetBank();
    const char* categories = preset.GetPresetCategory(0);
    const char* styles = preset.GetPresetCategory(1);
    const char* attributes = preset.GetPresetAttributes();
    if (auto* box = Named<UITextboxControl>(*this, "_authorNameTextbox")) box->setCText(author);
    if (auto* filter = Named<UIListbox>(*this, "_authorNameFilterListbox")) filter->setHighlightList(author);
    if (auto* box = Named<UITextboxControl>(*this, "_bankNameTextbox")) box->setCText(bank);
    if (auto* filter = Named<UIListbox>(*this, "_bankNameFilterListbox")) filter->setHighlightList(bank);
    if (auto* edit = Named<UIListbox>(*this, "_stylesListbox")) edit->setSelectedItems(styles);
    if (auto* filter = Named<UIListbox>(*this, "_styleFilterListbox")) filter->setHighlightList(styles);
    if (auto* edit = Named<UIListbox>(*this, "_attributesListbox")) edit->setSelectedItems(attributes);
    if (auto* filter = Named<UIListbox>(*this, kAttributeFilterList)) filter->setHighlightList(attributes);
    if (auto* edit = Named<UITreeView>(*this, "_instrumentTypeListbox")) edit->setSelectedItems(categories);
    if (auto* filter = Named<UITreeView>(*this, "_instrumentTypeFilterListbox")) filter->setHighlightList(categories);
    if (auto* box = Named<UITextboxControl>(*this, "_companyNameTextbox")) box->setCText(preset.GetPresetCopyright());
    if (auto* box = Named<UITextboxControl>(*this, "_presetDescriptionTextbox"))
        box->setCText(preset.GetPresetDescription());
}

bool BaseViewController::holdsPresetViews(const UIDialogContainer& dialog) {
    static const char* const kNames[] = {
        "_presetsListbox",          "_instrumentTypeFilterListbox", "_styleFilterListbox",    kAttributeFilterList,
        "_authorNameFilterListbox", "_bankNameFilterListbox",       "_instrumentTypeListbox", "_stylesListbox",
        "_attributesListbox",       "_authorNameTextbox",           "_bankNameTextbox",       "_companyNameTextbox",
        "_presetDescriptionTextbox"};
    for (const char* name : kNames)
        if (dialog.getViewWithName(name)) return true;
    return false;
}

void BaseViewController::initializePresetDialog() {
    initializePresetViews();
    if (CComplexMidiSynthPreset* preset = getPreset()) showPresetInBrowser(*preset);
}

void BaseViewController::initializePresetBrowser() {
    CPresetManager* library = getPresetManager();
    if (library != nullptr) {
        library->GetPresets(_presetsList, _presetCategoryFilter.c_str(), _presetStyleFilter.c_str(),
                            _presetAttributesFilter.c_str(), _presetAuthorFilter.c_str(), _presetBankFilter.c_str(),
                            _presetNameFilter.c_str(), static_cast<ePresetDateFilter>(_presetDateFilter),
                            _presetLocalFilter);
    } else {
        _presetsList.clear();
    }
    auto* list = dynamic_cast<UIPresetListbox*>(_presetsListbox.get());
    for (UIPresetListbox* rows : {list, Named<UIPresetListbox>(*this, "_presetsListboxMIDI")}) {
        if (rows == nullptr) continue;
        rows->clearItems();
        rows->clearSelectedIndex();
        for (const PresetMetadata& element : _presetsList)
            rows->addItem(element.name().c_str(), element.hashValue(), element.isFavourite(), element.isLocal());
        rows->setNeedsDisplay();
    }
    if (auto* menu = dynamic_cast<UIPresetDropdown*>(_presetNameDropdown.get())) menu->setPresetsList(_presetsList);
    if (list != nullptr && _currentPresetIndex != -1) {
        const int row = list->getItemIndexByValue(_currentPresetIndex);
        if (row >= 0) list->setSelectedIndex(row);
    }
    if (auto* search = Named<UITextboxControl>(*this, "_presetSearchTextbox"))
        search->setCText(_presetNameFilter.c_str());
}

void BaseViewController::fillFilterList(const char* name, CMyStringList& (CPresetManager::*entries)(bool),
                                        const std::string& filter) {
    CPresetManager* library = getPresetManager();
    CMyStringList* list = library != nullptr ? &(library->*entries)(_presetLocalFilter) : nullptr;
    if (auto* tree = Named<UITreeView>(*this, name))
        FillFilter(tree, list, filter);
    else if (auto* rows = Named<UIListbox>(*this, name))
        FillFilter(rows, list, filter);
}

void BaseViewController::initializeBrowserCategoryFilter() {
    fillFilterList("_instrumentTypeFilterListbox", &CPresetManager::GetCategories, _presetCategoryFilter);
}

void BaseViewController::initializeBrowserStyleFilter() {
    fillFilterList("_styleFilterListbox", &CPresetManager::GetStyles, _presetStyleFilter);
}

void BaseViewController::initializeBrowserAttributesFilter() {
    fillFilterList(kAttributeFilterList, &CPresetManager::GetAttributes, _presetAttributesFilter);
}

void BaseViewController::initializeBrowserAuthorFilter() {
    fillFilterList("_authorNameFilterListbox", &CPresetManager::GetAuthors, _presetAuthorFilter);
}

void BaseViewController::initializeBrowserBankFilter() {
    fillFilterList("_bankNameFilterListbox", &CPresetManager::GetBanks, _presetBankFilter);
}

void BaseViewController::initializePresetCategoriesListbox() {
    CMidiSynthEngine* engine = getEngine();
    FillEditList(Named<UITreeView>(*this, "_instrumentTypeListbox"), engine ? engine->GetPresetCategories() : nullptr);
}

void BaseViewController::initializePresetStylesListbox() {
    CMidiSynthEngine* engine = getEngine();
    FillEditList(Named<UIListbox>(*this, "_stylesListbox"), engine ? engine->GetPresetStyles() : nullptr);
}

void BaseViewController::initializePresetAttributesListbox() {
    CMidiSynthEngine* engine = getEngine();
    FillEditList(Named<UIListbox>(*this, "_attributesListbox"), engine ? engine->GetPresetAttributes() : nullptr);
}

void BaseViewController::setPresetLocalFilter(bool local) {
    if (local == _presetLocalFilter) return;
    _presetLocalFilter = local;
    CPresetManager* library = getPresetManager();
    if (!local && library != nullptr && library->GetNumberOfOnlinePresets() <= 0) downloadOnlineLibraryFromCloud();
    initializeBrowserAuthorFilter();
    initializeBrowserStyleFilter();
    initializeBrowserAttributesFilter();
    initializeBrowserCategoryFilter();
    initializeBrowserBankFilter();
    initializePresetBrowser();
}

void BaseViewController::searchPreset() {
    auto* search = Named<UITextboxControl>(*this, "_presetSearchTextbox");
    if (search == nullptr) return;
    _presetNameFilter = search->getText();
    initializePresetBrowser();
}

void BaseViewController::clearSearchFilters() {
    _presetCategoryFilter = _presetStyleFilter = _presetAttributesFilter = _presetAuthorFilter = _presetBankFilter =
        kAllFilter;
    _presetNameFilter.clear();
    _presetDateFilter = 0;
    initializeBrowserAuthorFilter();
    initializeBrowserBankFilter();
    initializeBrowserCategoryFilter();
    initializeBrowserStyleFilter();
    initializeBrowserAttributesFilter();
    initializePresetBrowser();
}

void BaseViewController::addNewPresetName(const char* textbox, bool (CMidiSynthEngine::*add)(const char*),
                                          CMyStringList* (CMidiSynthEngine::*names)() const, const char* listbox) {
    auto* box = Named<UITextboxControl>(*this, textbox);
    CMidiSynthEngine* engine = getEngine();
    if (box == nullptr || engine == nullptr) return;
    char name[kMaxNewNameLength + 1] = {};
    box->getCText(name, kMaxNewNameLength);
    (engine->*add)(name);
    // The engine keeps its lists of names in its configuration.
    engine->SaveConfig();
    FillEditList(Named<UIListbox>(*this, listbox), (engine->*names)());
}

void BaseViewController::addNewPresetAttribute() {
    addNewPresetName("_attributeTextbox", &CMidiSynthEngine::AddPresetAttribute, &CMidiSynthEngine::GetPresetAttributes,
                     "_attributesListbox");
}

void BaseViewController::addNewPresetStyle() {
    addNewPresetName("_styleTextbox", &CMidiSynthEngine::AddPresetStyle, &CMidiSynthEngine::GetPresetStyles,
                     "_stylesListbox");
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

void BaseViewController::initializePresetViews() {
    initializePresetStylesListbox();
    initializePresetAttributesListbox();
    initializePresetCategoriesListbox();
    initializePresetBrowser();
    initializeBrowserAuthorFilter();
    initializeBrowserStyleFilter();
    initializeBrowserAttributesFilter();
    initializeBrowserCategoryFilter();
    initializeBrowserBankFilter();
}
