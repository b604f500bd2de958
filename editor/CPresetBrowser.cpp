// The preset browser: its filters (category, style, attributes, author, bank, name, date, local or
// online library), the result they select from the library, the filter lists, the edit lists and
// the live preset's texts and highlights in them.
#include "editor/CPresetBrowser.h"

#include <iterator>
#include <string>
#include <utility>

#include "editor/EditorContext.h"
#include "engine/CEngineInterface.h"
#include "foundation/CLivePresetInterface.h"
#include "foundation/CMyStringList.h"
#include "foundation/generated/CommandTags.h"
#include "library/CPresetManager.h"
#include "library/SPresetMetadata.h"
#include "ui/framework/UIDialogContainer.h"
#include "ui/framework/UIEditorInterface.h"
#include "ui/framework/UIListbox.h"
#include "ui/framework/UITextboxControl.h"
#include "ui/framework/UITreeView.h"
#include "ui/views/UIPresetDropdown.h"
#include "ui/views/UIPresetListbox.h"

namespace {

// Limit passed when a new style or attribute name is read from its text box; addName's buffer adds
// one more character for the closing zero.
constexpr int kMaxNewNameLength = 31;

// The attribute filter list as every skin names it.
constexpr const char* kAttributeFilterList = "_attributeFilterListbox";

// A list of names in a list box or a tree: "(All)" first, then the entries valued 1, 2, 3...
template <typename List>
void FillFilter(List* list, CMyStringList* entries, const std::string& filter) {
    // The rows are rebuilt from nothing on each call. Without entries the list still gets its
    // first row, so the user can go on choosing "(All)".
    list->clearItems();
    list->addItem(CPresetBrowser::kAllFilter, 0);
    if (entries != nullptr) list->addMultipleItems(entries);
    // The selection went with the old rows and is set again by text from the stored filter, not
    // from what the list showed before.
    list->setSelectedItems(filter.c_str());
    // The highlights are dropped here, so a caller that wants to keep them must read them before
    // the refill and set them afterwards, as followLibrary does.
    list->setHighlightList(nullptr);
}

// The edit lists hold the engine's names once each, and keep what was selected.
template <typename List>
void FillEditList(List* list, CMyStringList* entries) {
    // A skin need not have the list; the callers pass on whatever the lookup by name found.
    if (list == nullptr) return;
    // Read before the rows are cleared, because it is put back by name once the new rows are in.
    // Row numbers would not do, since an added name can shift them.
    const std::string selected = list->getSelectedItems();
    list->clearItems();
    if (entries != nullptr) list->addMultipleItems(entries);
    list->setSelectedItems(selected.c_str());
}

}  // namespace

// Changes the stored filters only: no list is refilled and no result is read, so the caller has to
// refresh the views. Unlike clearFilters, it also goes back to the local library.
void CPresetBrowser::reset() {
    _localFilter = true;
    _dateFilter = 0;
    _categoryFilter = _styleFilter = _attributesFilter = _authorFilter = _bankFilter = kAllFilter;
    _nameFilter.clear();
}

void CPresetBrowser::takeFilterSelection(int tag) {
    // The rows must stand in the order of the command tags, since the tag's distance from
    // kInstrumentTypeFilter is the index: a distance of 0 picks the category filter, 4 the bank
    // filter. The caller must pass a tag from that range.
    const std::pair<const char*, std::string*> filters[] = {{"_instrumentTypeFilterListbox", &_categoryFilter},
                                                            {"_styleFilterListbox", &_styleFilter},
                                                            {kAttributeFilterList, &_attributesFilter},
                                                            {"_authorNameFilterListbox", &_authorFilter},
                                                            {"_bankNameFilterListbox", &_bankFilter}};
    const auto& [name, filter] = filters[tag - CommandTag::kInstrumentTypeFilter];
    // A skin may build the filter as a tree or as a list box, so both types are tried. If neither
    // is there the stored filter keeps its value, and the result is still read again.
    if (auto* tree = Named<UITreeView>(_context, name))
        *filter = tree->getSelectedItems();
    else if (auto* list = Named<UIListbox>(_context, name))
        *filter = list->getSelectedItems();
    refreshResult();
}

// Works from the stored filters, not from the selections on screen, so a changed filter must be
// stored before this is called. The same result then goes to the two preset lists and the preset
// menu.
void CPresetBrowser::refreshResult() {
    CPresetManager* library = _context.presetManager();
    if (library != nullptr) {
        library->GetPresets(_results, _categoryFilter.c_str(), _styleFilter.c_str(), _attributesFilter.c_str(),
                            _authorFilter.c_str(), _bankFilter.c_str(), _nameFilter.c_str(),
                            static_cast<ePresetDateFilter>(_dateFilter), _localFilter);
    } else {
        // Without a library the lists are emptied rather than left with rows of an earlier result.
        _results.clear();
    }
    // The controller's pointer is looked at anew on each call, because the view bound to it can
    // change. The cast gives null when there is no view or one of another type.
    auto* list = dynamic_cast<UIPresetListbox*>(_list.get());
    for (UIPresetListbox* rows : {list, Named<UIPresetListbox>(_context, "_presetsListboxMIDI")}) {
        if (rows == nullptr) continue;
        rows->clearItems();
        // The old index counted rows of the previous result and could now point at another preset.
        rows->clearSelectedIndex();
        // The hash value becomes the row's value, which is how the current preset is found again
        // below.
        for (const PresetMetadata& element : _results)
            rows->addItem(element.name().c_str(), element.hashValue(), element.isFavourite(), element.isLocal());
        rows->setNeedsDisplay();
    }
    if (auto* menu = dynamic_cast<UIPresetDropdown*>(_menu.get())) menu->setPresetsList(_results);
    // A key of -1 means no current preset. Otherwise its row is selected again wherever it now
    // stands: a preset that moved from row 7 to row 2 gets row 2. If the filters leave it out,
    // nothing is selected. The MIDI list gets no selection here.
    if (list != nullptr && _currentKey != -1) {
        const int row = list->getItemIndexByValue(_currentKey);
        if (row >= 0) list->setSelectedIndex(row);
    }
    // The box shows the filter in force, so it empties when the filters are cleared, and text
    // typed but not yet searched for is replaced.
    if (auto* search = Named<UITextboxControl>(_context, "_presetSearchTextbox")) search->setCText(_nameFilter.c_str());
}

// The member pointer chooses which of the library's lists is read, so the five fill methods below
// differ only in view name, getter and stored filter.
void CPresetBrowser::fillFilterList(const char* name, CMyStringList& (CPresetManager::*entries)(bool),
                                    const std::string& filter) {
    CPresetManager* library = _context.presetManager();
    // The entries follow the local or online choice. Without a library the pointer is null, and
    // FillFilter shows "(All)" alone.
    CMyStringList* list = library != nullptr ? &(library->*entries)(_localFilter) : nullptr;
    if (auto* tree = Named<UITreeView>(_context, name))
        FillFilter(tree, list, filter);
    else if (auto* rows = Named<UIListbox>(_context, name))
        FillFilter(rows, list, filter);
}

// The view names used in these fill methods are repeated in takeFilterSelection, followLibrary and
// showPreset; a renamed view has to be changed in each of them.
void CPresetBrowser::fillCategoryFilter() {
    fillFilterList("_instrumentTypeFilterListbox", &CPresetManager::GetCategories, _categoryFilter);
}

void CPresetBrowser::fillStyleFilter() {
    fillFilterList("_styleFilterListbox", &CPresetManager::GetStyles, _styleFilter);
}

void CPresetBrowser::fillAttributesFilter() {
    fillFilterList(kAttributeFilterList, &CPresetManager::GetAttributes, _attributesFilter);
}

void CPresetBrowser::fillAuthorFilter() {
    fillFilterList("_authorNameFilterListbox", &CPresetManager::GetAuthors, _authorFilter);
}

void CPresetBrowser::fillBankFilter() {
    fillFilterList("_bankNameFilterListbox", &CPresetManager::GetBanks, _bankFilter);
}

void CPresetBrowser::refreshFiltersAndResult() {
    fillAuthorFilter();
    fillStyleFilter();
    fillAttributesFilter();
    fillCategoryFilter();
    fillBankFilter();
    refreshResult();
}

// Refilling clears the highlights, so they are saved by position in kFilters, the lists are
// refilled, and the highlights are set again from the same positions.
void CPresetBrowser::followLibrary() {
    const char* const kFilters[] = {"_instrumentTypeFilterListbox", "_styleFilterListbox", kAttributeFilterList,
                                    "_authorNameFilterListbox", "_bankNameFilterListbox"};
    std::string highlighted[std::size(kFilters)];
    for (size_t i = 0; i < std::size(kFilters); ++i) {
        // A filter the skin lacks leaves an empty string in its place, and the second loop passes
        // over it as well.
        if (auto* tree = Named<UITreeView>(_context, kFilters[i]))
            highlighted[i] = tree->getHighlightList();
        else if (auto* rows = Named<UIListbox>(_context, kFilters[i]))
            highlighted[i] = rows->getHighlightList();
    }
    refreshFiltersAndResult();
    for (size_t i = 0; i < std::size(kFilters); ++i) {
        if (auto* tree = Named<UITreeView>(_context, kFilters[i]))
            tree->setHighlightList(highlighted[i].c_str());
        else if (auto* rows = Named<UIListbox>(_context, kFilters[i]))
            rows->setHighlightList(highlighted[i].c_str());
    }
}

// The edit lists take their names from the engine, whereas the filter lists take theirs from the
// library. Without an engine the list is left empty.
void CPresetBrowser::fillCategoriesEditList() {
    CEngineInterface* engine = _context.engine();
    FillEditList(Named<UITreeView>(_context, "_instrumentTypeListbox"),
                 engine ? engine->GetPresetCategories() : nullptr);
}

void CPresetBrowser::fillStylesEditList() {
    CEngineInterface* engine = _context.engine();
    FillEditList(Named<UIListbox>(_context, "_stylesListbox"), engine ? engine->GetPresetStyles() : nullptr);
}

void CPresetBrowser::fillAttributesEditList() {
    CEngineInterface* engine = _context.engine();
    FillEditList(Named<UIListbox>(_context, "_attributesListbox"), engine ? engine->GetPresetAttributes() : nullptr);
}

// Only stores the choice. On true the caller still has to refresh the filter lists and the result,
// as both depend on it.
bool CPresetBrowser::setLocalFilter(bool local) {
    if (local == _localFilter) return false;
    _localFilter = local;
    return true;
}

void CPresetBrowser::search() {
    auto* search = Named<UITextboxControl>(_context, "_presetSearchTextbox");
    // Without a search box the name filter and the result stay as they were.
    if (search == nullptr) return;
    _nameFilter = search->getText();
    refreshResult();
}

void CPresetBrowser::clearFilters() {
    // The stored filters are reset before the lists are filled, because each fill selects the
    // stored value; in the other order the lists would show the old choices. The local or online
    // choice is kept.
    _categoryFilter = _styleFilter = _attributesFilter = _authorFilter = _bankFilter = kAllFilter;
    _nameFilter.clear();
    _dateFilter = 0;
    fillAuthorFilter();
    fillBankFilter();
    fillCategoryFilter();
    fillStyleFilter();
    fillAttributesFilter();
    refreshResult();
}

// Shared by styles and attributes: the member pointers say which of the engine's lists receives
// the name and which list is shown afterwards.
void CPresetBrowser::addName(const char* textbox, bool (CEngineInterface::*add)(const char*),
                             CMyStringList* (CEngineInterface::*names)() const, const char* listbox) {
    auto* box = Named<UITextboxControl>(_context, textbox);
    CEngineInterface* engine = _context.engine();
    if (box == nullptr || engine == nullptr) return;
    // The buffer is zeroed and one longer than the limit passed on, so a name of the full 31
    // characters still ends in a zero.
    char name[kMaxNewNameLength + 1] = {};
    box->getCText(name, kMaxNewNameLength);
    (engine->*add)(name);
    // The engine keeps its lists of names in its configuration.
    engine->SaveConfig();
    // The refill keeps the entries already selected and does not select the new name. If the skin
    // lacks the list, the name has still been added and the configuration saved.
    FillEditList(Named<UIListbox>(_context, listbox), (engine->*names)());
}

void CPresetBrowser::addAttribute() {
    addName("_attributeTextbox", &CEngineInterface::AddPresetAttribute, &CEngineInterface::GetPresetAttributes,
            "_attributesListbox");
}

void CPresetBrowser::addStyle() {
    addName("_styleTextbox", &CEngineInterface::AddPresetStyle, &CEngineInterface::GetPresetStyles, "_stylesListbox");
}

void CPresetBrowser::initializeViews() {
    fillStylesEditList();
    fillAttributesEditList();
    fillCategoriesEditList();
    // The result can be read before the filter lists are filled, since it depends on the stored
    // filters and not on what the lists show.
    refreshResult();
    fillAuthorFilter();
    fillStyleFilter();
    fillAttributesFilter();
    fillCategoryFilter();
    fillBankFilter();
}

bool SPresetTexts::Read(const UIEditorInterface& editor) {
    bool read = false;
    editor.readPreset([&](const CLivePresetInterface& preset) {
        // Returning here leaves this object as it was and read false, so a half-written set of
        // texts is not taken.
        if (preset.AreTextsLoading()) return;
        read = true;
        SPresetTexts& texts = *this;
        // The strings are copied inside the callback, so they can be used after it has returned,
        // whatever then happens to the live preset.
        texts.name = preset.GetName();
        texts.author = preset.GetPresetAuthor();
        texts.bank = preset.GetPresetBank();
        // Category index 0 holds the instrument types and index 1 the styles.
        texts.categories = preset.GetPresetCategory(0);
        texts.styles = preset.GetPresetCategory(1);
        texts.attributes = preset.GetPresetAttributes();
        texts.copyright = preset.GetPresetCopyright();
        texts.description = preset.GetPresetDescription();
        texts.scale = preset.GetPresetScale();
    });
    return read;
}

void CPresetBrowser::showPreset(const SPresetTexts& preset) {
    if (auto* list = dynamic_cast<UIPresetListbox*>(_list.get())) {
        // Looked up by name, unlike in refreshResult, which goes by key. A name that the current
        // result does not list leaves the selection alone.
        const int row = list->getItemIndexByName(preset.name.c_str());
        if (row >= 0) list->setSelectedIndex(row);
    }
    // These pointers reach into the caller's strings, which stay unchanged for the length of this
    // call.
    const char* author = preset.author.c_str();
    const char* bank = preset.bank.c_str();
    const char* categories = preset.categories.c_str();
    const char* styles = preset.styles.c_str();
    const char* attributes = preset.attributes.c_str();
    if (auto* box = Named<UITextboxControl>(_context, "_authorNameTextbox")) box->setCText(author);
    // Filter lists are only highlighted here: the stored filters do not change and the result is
    // not read again, so showing a preset does not alter what the browser lists.
    if (auto* filter = Named<UIListbox>(_context, "_authorNameFilterListbox")) filter->setHighlightList(author);
    if (auto* box = Named<UITextboxControl>(_context, "_bankNameTextbox")) box->setCText(bank);
    if (auto* filter = Named<UIListbox>(_context, "_bankNameFilterListbox")) filter->setHighlightList(bank);
    if (auto* edit = Named<UIListbox>(_context, "_stylesListbox")) edit->setSelectedItems(styles);
    if (auto* filter = Named<UIListbox>(_context, "_styleFilterListbox")) filter->setHighlightList(styles);
    if (auto* edit = Named<UIListbox>(_context, "_attributesListbox")) edit->setSelectedItems(attributes);
    if (auto* filter = Named<UIListbox>(_context, kAttributeFilterList)) filter->setHighlightList(attributes);
    if (auto* edit = Named<UITreeView>(_context, "_instrumentTypeListbox")) edit->setSelectedItems(categories);
    if (auto* filter = Named<UITreeView>(_context, "_instrumentTypeFilterListbox"))
        filter->setHighlightList(categories);
    if (auto* box = Named<UITextboxControl>(_context, "_companyNameTextbox")) box->setCText(preset.copyright.c_str());
    if (auto* box = Named<UITextboxControl>(_context, "_presetDescriptionTextbox"))
        box->setCText(preset.description.c_str());
}

// One matching view is enough. The search box and the MIDI preset list are not among the names, so
// a dialog holding just those gives false.
bool CPresetBrowser::holdsViews(const UIDialogContainer& dialog) {
    static const char* const kNames[] = {
        "_presetsListbox",          "_instrumentTypeFilterListbox", "_styleFilterListbox",    kAttributeFilterList,
        "_authorNameFilterListbox", "_bankNameFilterListbox",       "_instrumentTypeListbox", "_stylesListbox",
        "_attributesListbox",       "_authorNameTextbox",           "_bankNameTextbox",       "_companyNameTextbox",
        "_presetDescriptionTextbox"};
    for (const char* name : kNames)
        if (dialog.getViewWithName(name)) return true;
    return false;
}

// Replaces only the stored result: the lists on screen are not refilled and the filters stay. The
// next refreshResult overwrites it.
void CPresetBrowser::replaceResults(const std::vector<SPresetMetadata*>& records) {
    _results.clear();
    // Each entry is built from its record and its position, so the third record given gets 2.
    for (size_t i = 0; i < records.size(); ++i) _results.emplace_back(records[i], static_cast<int>(i));
}
