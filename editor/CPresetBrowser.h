// The preset browser: its filters (category, style, attributes, author, bank, name, date, local or
// online library), the result they select from the library, the filter lists, the edit lists and
// the live preset's texts and highlights in them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "library/PresetMetadata.h"

class CLivePresetInterface;
class CEngineInterface;
class CMyStringList;
class CPresetManager;
class IEditorContext;
class UIDialogContainer;
class UIEditorInterface;
class UIView;
struct SPresetMetadata;

// The live preset's name, texts and scale as one instant holds them: copied under the preset lock,
// since a restore or a load on another thread rewrites them while the editor shows them.
struct SPresetTexts {
    std::string name, author, bank, categories, styles, attributes, copyright, description;
    int scale = 0;
    // False, with nothing read, without a preset or while a load writes them (its notice
    // follows once it is applied).
    bool Read(const UIEditorInterface& editor);
};

class CPresetBrowser {
public:
    // The filters' "everything" entry.
    static constexpr const char* kAllFilter = "(All)";

    // The preset list and the preset menu are the controller's bound views, the current key the
    // row of the controller's current record; all three live as long as the controller.
    CPresetBrowser(IEditorContext& context, const std::shared_ptr<UIView>& list, const std::shared_ptr<UIView>& menu,
                   const int64_t& currentKey)
        : _context(context), _list(list), _menu(menu), _currentKey(currentKey) {}
    CPresetBrowser(const CPresetBrowser&) = delete;
    CPresetBrowser& operator=(const CPresetBrowser&) = delete;

    // Every filter "(All)", no name, any date, the local library.
    void reset();
    // The filter list of the tag (kInstrumentTypeFilter to kBankFilter): its selection becomes its
    // filter and the result is read again.
    void takeFilterSelection(int tag);
    // The result from the filters, in the list, the MIDI list and the preset menu.
    void refreshResult();
    void fillCategoryFilter();
    void fillStyleFilter();
    void fillAttributesFilter();
    void fillAuthorFilter();
    void fillBankFilter();
    // The five filter lists, then the result.
    void refreshFiltersAndResult();
    // The same once records left the library or came back into it: each filter list keeps the
    // live preset's entries it highlights.
    void followLibrary();
    // The lists in which a preset's category, styles and attributes are edited.
    void fillCategoriesEditList();
    void fillStylesEditList();
    void fillAttributesEditList();
    // False when the library shown does not change.
    bool setLocalFilter(bool local);
    bool localFilter() const { return _localFilter; }
    void setDateFilter(int filter) { _dateFilter = filter; }
    int dateFilter() const { return _dateFilter; }
    // The search box's text becomes the name filter.
    void search();
    void clearFilters();
    void addAttribute();
    void addStyle();
    // The edit lists, the filter lists and the result, for a skin just built.
    void initializeViews();
    // The live preset: its name selected in the preset list, its texts in the boxes, its lists
    // selected in the edit lists and highlighted in the filter lists.
    void showPreset(const SPresetTexts& preset);
    // A dialog that brings the browser's lists or the preset's fields.
    static bool holdsViews(const UIDialogContainer& dialog);

    const std::vector<PresetMetadata>& results() const { return _results; }
    // The result replaced by the records given, in their order (an upload offered from outside).
    void replaceResults(const std::vector<SPresetMetadata*>& records);
    const std::string& categoryFilter() const { return _categoryFilter; }
    const std::string& styleFilter() const { return _styleFilter; }
    const std::string& attributesFilter() const { return _attributesFilter; }
    const std::string& authorFilter() const { return _authorFilter; }
    const std::string& bankFilter() const { return _bankFilter; }
    const std::string& nameFilter() const { return _nameFilter; }

private:
    // A filter list: "(All)", then the library's entries of that kind; the stored filter selected.
    void fillFilterList(const char* name, CMyStringList& (CPresetManager::*entries)(bool), const std::string& filter);
    // Reads a new name from the text box, adds it to the engine's names and shows them in the list.
    void addName(const char* textbox, bool (CEngineInterface::*add)(const char*),
                 CMyStringList* (CEngineInterface::*names)() const, const char* listbox);

    IEditorContext& _context;
    const std::shared_ptr<UIView>& _list;
    const std::shared_ptr<UIView>& _menu;
    const int64_t& _currentKey;
    std::string _categoryFilter = kAllFilter, _styleFilter = kAllFilter, _attributesFilter = kAllFilter,
                _authorFilter = kAllFilter, _bankFilter = kAllFilter, _nameFilter;
    int _dateFilter = 0;
    bool _localFilter = true;
    std::vector<PresetMetadata> _results;
};
