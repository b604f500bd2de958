// Saving the live preset and managing the current one (save, save as, rename, delete,
// favourites, default, share), and the file dialog they pick names in. Every name the user types
// is checked before it becomes a path, and every write is checked before the library is told
// about it: a file that was not written leaves no record behind.
#include "editor/CPresetSaving.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "editor/CDialogTable.h"
#include "editor/CImportExport.h"
#include "editor/CPresetBrowser.h"
#include "editor/CUserFileName.h"
#include "editor/EditorContext.h"
#include "engine/CChannelInterface.h"
#include "engine/CEngineGlobals.h"
#include "engine/CEngineInterface.h"
#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/CFileHelpers.h"
#include "foundation/CLivePresetInterface.h"
#include "foundation/CStringHelpers.h"
#include "foundation/KWChunkDataParser.h"
#include "foundation/eSettingTypes.h"
#include "foundation/generated/CommandTags.h"
#include "library/CPresetManager.h"
#include "library/SPresetMetadata.h"
#include "platform/foundation/CUIHelpers.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"
#include "ui/framework/UIDialogContainer.h"
#include "ui/framework/UIEditorInterface.h"
#include "ui/framework/UIFileFolderListbox.h"
#include "ui/framework/UIFolderDropdown.h"
#include "ui/framework/UIListbox.h"
#include "ui/framework/UITextboxControl.h"
#include "ui/framework/UITreeView.h"
#include "ui/views/UIPresetDropdown.h"
#include "ui/views/UIPresetListbox.h"
#include "ui/views/UIPresetSaveDropdown.h"

namespace {

constexpr int kChunkVersion = 61;
constexpr int kDialogTypeSave = 1;
constexpr int kDialogTypeSaveAs = 2;
constexpr int kDialogTypeRename = 3;
constexpr const char* kExtension = ".tvpr";
constexpr int kTextLength = 63;
constexpr int kListTextLength = 1023;
constexpr int kDescriptionLength = 4095;
constexpr int kAuthorLength = 31;
// The longest message of a file that could not be renamed or deleted.
constexpr size_t kFileMessageLength = 255;
constexpr const char* kFactoryAttribute = "Factory";
constexpr const char* kFactoryDeleteMessage = "Factory presets can not be deleted!";
constexpr const char* kFactoryRenameMessage = "Factory presets can not be renamed!";
constexpr const char* kSoundChangedTitle = "Sound Changed";
// What was open while the sound changed, as the alert tells it.
constexpr const char* kDuringTheQuestion = "the question was open";
constexpr const char* kDuringTheDialog = "the dialog was open";
constexpr const char* kDuringTheSave = "it was being saved";

// Whether the live preset holds another sound than the one counted when the user was asked: a
// load was under way then, one writes the texts now, or one was applied since. The caller holds
// the preset lock, under which a load marks its texts and applies its values.
bool ChangedSince(const CComplexMidiSynthPreset& preset, uint32_t changes, bool loadingWhenAsked) {
    return loadingWhenAsked || preset.AreTextsLoading() || preset.GetSoundChangeCount() != changes;
}

std::string UserPresetsFolder() {
    char buffer[512] = {};
    CEngineGlobals::GetPath(buffer, 511, eSettingAppGroupFolder);
    return std::string(buffer) + "/Presets";
}

// A preset file of the user's own folders, not one of a bank file.
bool IsUsersOwnPreset(const SPresetMetadata& record) {
    const std::string folder = UserPresetsFolder() + "/";
    return record.m_szBankFile[0] == '\0' && std::strncmp(record.m_szPath, folder.c_str(), folder.size()) == 0;
}

// The attributes a saved preset carries: never "Factory", which would list the user's file among
// the factory presets.
std::string WithoutFactoryAttribute(const std::string& attributes) {
    std::string kept;
    size_t start = 0;
    while (start < attributes.size()) {
        size_t end = attributes.find('%', start);
        if (end == std::string::npos) end = attributes.size();
        const std::string entry = attributes.substr(start, end - start);
        if (entry != kFactoryAttribute) kept += entry + (end < attributes.size() ? "%" : "");
        start = end + 1;
    }
    return kept;
}

// A preset file always ends with its extension; a folder or name merely holding the letters
// does not count.
std::string WithPresetExtension(const std::string& path) {
    const size_t length = std::strlen(kExtension);
    if (path.size() >= length && path.compare(path.size() - length, length, kExtension) == 0) return path;
    return path + kExtension;
}

std::string FileNameWithoutExtension(const std::string& path) {
    char name[512] = {};
    CFileHelpers::GetFileName(path.c_str(), name, false, sizeof name);
    return name;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string TextOf(const UITextboxControl& box, int maxLength) {
    std::string text(static_cast<size_t>(maxLength) + 1, '\0');
    box.getCText(text.data(), maxLength);
    text.resize(std::strlen(text.c_str()));
    return text;
}

template <typename List>
std::string SelectedText(const List& list) {
    std::string text(kListTextLength + 1, '\0');
    list.getSelectedItemsText(text.data(), kListTextLength);
    text.resize(std::strlen(text.c_str()));
    return text;
}

// Whichever of a list box or a tree the skin put under the name.
std::string SelectedTextOf(const IEditorContext& context, const char* name, const std::string& otherwise) {
    if (auto* tree = Named<UITreeView>(context, name)) return SelectedText(*tree);
    if (auto* list = Named<UIListbox>(context, name)) return SelectedText(*list);
    return otherwise;
}

// The live preset's texts, to change some and write them back together. A host's save on another
// thread reads them under the preset lock, and a load writes them outside it while it marks them
// loading: they are read and written through the editor, under the lock, and left to a load.
struct SPresetTextsCopy {
    std::string name, id, author, description, categories, styles, attributes, bank, scale, company;
    explicit SPresetTextsCopy(const CLivePresetInterface& preset)
        : name(preset.GetName()),
          id(preset.GetPresetId()),
          author(preset.GetPresetAuthor()),
          description(preset.GetPresetDescription()),
          categories(preset.GetPresetCategory(0)),
          styles(preset.GetPresetCategory(1)),
          attributes(preset.GetPresetAttributes()),
          bank(preset.GetPresetBank()),
          scale(preset.GetScaleName()),
          company(preset.GetPresetCopyright()) {}
    // The texts as one instant holds them; none while a load writes them.
    static std::optional<SPresetTextsCopy> Read(const UIEditorInterface& editor) {
        std::optional<SPresetTextsCopy> texts;
        editor.readPreset([&](const CLivePresetInterface& preset) {
            if (!preset.AreTextsLoading()) texts.emplace(preset);
        });
        return texts;
    }
    // Written into the live preset (of the editor), unless a load writes them meanwhile.
    void write(UIEditorInterface& editor, CComplexMidiSynthPreset& preset) const {
        editor.writePreset([&](CLivePresetInterface& live) {
            if (!live.AreTextsLoading()) applyTo(preset);
        });
    }
    // The caller holds the preset lock.
    void applyTo(CComplexMidiSynthPreset& preset) const {
        CComplexMidiSynthPreset::STexts texts;
        texts.name = name.c_str();
        texts.id = id.c_str();
        texts.author = author.c_str();
        texts.description = description.c_str();
        texts.categories = categories.c_str();
        texts.styles = styles.c_str();
        texts.attributes = attributes.c_str();
        texts.bank = bank.c_str();
        texts.scale = scale.c_str();
        texts.company = company.c_str();
        preset.SetPresetTexts(texts);
    }
};

}  // namespace

// ---- Saving ----

std::string CPresetSaving::proposedSaveAsName(const std::string& name) {
    std::string stem = name;
    stem.push_back('\0');
    const int number = CStringHelpers::GetFileSequenceNumber(stem.data());
    if (number <= 0) return std::string();
    stem.resize(std::strlen(stem.c_str()));
    return stem + " " + std::to_string(number + 1);
}

CPresetSaving::SAskedSound CPresetSaving::askedSound() const {
    SAskedSound asked;
    // A load the editor has heard of and not yet shown counts as under way: the screen shows
    // the sound before it.
    asked.loading = _links.loadingStarted;
    const CComplexMidiSynthPreset* preset = _context.preset();
    _editor.readPreset([&](const CLivePresetInterface& live) {
        asked.loading = asked.loading || live.AreTextsLoading();
        if (preset != nullptr) asked.changes = preset->GetSoundChangeCount();
    });
    return asked;
}

bool CPresetSaving::soundChanged(const SAskedSound& asked) const {
    const CComplexMidiSynthPreset* preset = _context.preset();
    bool changed = preset == nullptr;
    _editor.readPreset(
        [&](const CLivePresetInterface&) { changed = changed || ChangedSince(*preset, asked.changes, asked.loading); });
    return changed;
}

void CPresetSaving::alertSoundChanged(const std::string& during, const std::string& nothingDone) {
    _context.alert(kSoundChangedTitle, "Another sound was loaded while " + during + ": " + nothingDone + ".", 0, {},
                   {});
}

void CPresetSaving::startSavePreset(bool saveAs) {
    onBeforePresetSaved(false);
    CPresetManager* library = _context.presetManager();
    const char* last = library != nullptr ? library->GetLastUserPresetsFolder() : nullptr;
    std::string folder = last != nullptr && last[0] != '\0' ? std::string(last) : UserPresetsFolder();
    if (!CFileHelpers::FileExists(folder.c_str())) CFileHelpers::CreateFolder(folder.c_str());
    SPresetMetadata* record = _links.record;
    // A factory preset or one of a bank is saved as a copy of the user's own.
    if (record != nullptr && !saveAs && CPresetManager::IsChangeablePresetFile(record)) {
        savePreset(record->m_szPath);
        return;
    }
    if (record == nullptr) {
        showFileDialog("Save New Preset", folder, kDialogTypeSave);
        return;
    }
    const std::string proposed = proposedSaveAsName(record->m_szName);
    showFileDialog("Save Preset As", folder, kDialogTypeSave);
    if (auto* box = dynamic_cast<UITextboxControl*>(_links.fileName.get()); box != nullptr && !proposed.empty())
        box->setCText(proposed.c_str());
}

void CPresetSaving::savePreset(const std::string& given) { savePreset(given, askedSound(), kDuringTheSave); }

void CPresetSaving::savePreset(const std::string& given, const SAskedSound& asked, const char* during) {
    const std::string path = WithPresetExtension(given);
    // Nothing is written over or beside the factory presets: the user picks a name of their own.
    if (CPresetManager::IsFactoryPresetPath(path.c_str())) {
        startSavePreset(true);
        return;
    }
    if (path.size() > CUserFileName::kMaxPathLength) {
        // Cut short it would name another file.
        _context.alert(CUIHelpers::kMessageTitle, "The file name is too long!", 0, {}, {});
        return;
    }
    if (!CFileHelpers::FileExists(path.c_str())) {
        completeSavePreset(path, asked, during);
        return;
    }
    // The question is modal: only a load (a file handed to the app, a program change, a host's
    // restore) changes the sound under it.
    _context.alert(CUIHelpers::kMessageTitle, "Are you sure you want to overwrite this preset?", 4,
                   [this, path, asked]() { completeSavePreset(path, asked, kDuringTheQuestion); }, {});
}

bool CPresetSaving::completeSavePreset(const std::string& path) {
    return completeSavePreset(path, askedSound(), kDuringTheSave);
}

bool CPresetSaving::completeSavePreset(const std::string& path, const SAskedSound& asked, const char* during) {
    CComplexMidiSynthPreset* preset = _context.preset();
    CChannelInterface* synth = _context.synth();
    CPresetManager* library = _context.presetManager();
    if (preset == nullptr || synth == nullptr || library == nullptr) return false;
    const std::string name = FileNameWithoutExtension(path).substr(0, kTextLength);
    const std::string nothingSaved = "nothing was saved under \"" + name + "\"";
    if (soundChanged(asked)) {
        alertSoundChanged(during, nothingSaved);
        return false;
    }
    const std::optional<SPresetTextsCopy> before = SPresetTextsCopy::Read(_editor);
    // A sound being loaded is not saved under a name meanwhile.
    if (!before) {
        alertSaveFailed("the preset " + name);
        return false;
    }
    SPresetMetadata* existing = library->FindLocalPresetByPath(path.c_str());
    SPresetTextsCopy saved = *before;
    if (existing == nullptr) {
        char id[17] = {};
        preset->NewPresetId(id);
        saved.id = id;
        // A copy of a sound that was not the user's (a factory preset, one of a bank) is the
        // user's own: their author and no bank, so that it is listed among their presets.
        if (_links.record != nullptr && !IsUsersOwnPreset(*_links.record)) {
            CEngineInterface* engine = _context.engine();
            saved.author = engine != nullptr ? std::string(engine->GetDefaultPresetAuthor()).substr(0, kAuthorLength)
                                             : std::string();
            saved.bank.clear();
        }
    }
    if (saved.attributes.find(kFactoryAttribute) != std::string::npos)
        saved.attributes = WithoutFactoryAttribute(saved.attributes);
    saved.name = name;
    // The save's texts go in and the sound is copied at one instant, and only while it is the
    // sound asked about: a load on another thread between two looks would otherwise be written
    // under the user's name. The file is written from the copy after the lock.
    const auto values = std::make_unique<CComplexMidiSynthPreset::SSavedValues>();
    int64_t hash = 0;
    bool copied = false;
    _editor.writePreset([&](CLivePresetInterface&) {
        if (ChangedSince(*preset, asked.changes, asked.loading)) return;
        saved.applyTo(*preset);
        preset->CopySavedValues(*values);
        hash = preset->GetHashCode();
        copied = true;
    });
    if (!copied) {
        alertSoundChanged(during, nothingSaved);
        return false;
    }
    KWChunkDataParser codec;
    if (preset->SavePresetToFile(*values, true, codec, path.c_str()) != 0) {
        // The texts of before, unless a sound loaded since has its own.
        _editor.writePreset([&](CLivePresetInterface&) {
            if (!ChangedSince(*preset, asked.changes, asked.loading)) before->applyTo(*preset);
        });
        alertSaveFailed("the preset " + name);
        return false;
    }
    const int date = CFileHelpers::GetFileLastWriteTime(path.c_str());
    const char* categories = saved.categories.c_str();
    const char* styles = saved.styles.c_str();
    SPresetMetadata* record = existing;
    if (record != nullptr) {
        library->UpdatePreset(kChunkVersion, date, record->m_szPath, hash, categories, styles, saved.attributes.c_str(),
                              saved.author.c_str(), saved.company.c_str(), saved.bank.c_str());
    } else {
        record = library->AddPreset(kChunkVersion, date, true, path.c_str(), saved.id.c_str(), hash, categories, styles,
                                    saved.attributes.c_str(), saved.author.c_str(), saved.company.c_str(),
                                    saved.bank.c_str());
    }
    if (record == nullptr) return false;
    CStringHelpers::CopyBounded(record->m_szName, name.c_str(), sizeof record->m_szName - 1);
    _links.record = record;
    if (auto* menu = dynamic_cast<UIPresetDropdown*>(_links.presetMenu.get())) {
        menu->setCurrentPreset(record);
        menu->setMenuItemNeedsRefresh(true);
    }
    if (auto* save = dynamic_cast<UIPresetSaveDropdown*>(_links.saveButton.get())) {
        save->setCurrentPreset(record);
        save->setMenuItemNeedsRefresh(true);
    }
    library->SortPresets();
    if (library->SavePresetMetadata() == 0) alertSaveFailed("the preset library");
    _browser.fillAuthorFilter();
    _browser.fillBankFilter();
    _browser.fillCategoryFilter();
    _browser.fillStyleFilter();
    _browser.fillAttributesFilter();
    _browser.refreshResult();
    // The browser shows the local list, whose records the rows carry by key.
    _links.key = static_cast<int32_t>(record->m_nKeyHash);
    if (auto* list = dynamic_cast<UIPresetListbox*>(_links.presetList.get())) {
        const int row = list->getItemIndexByValue(_links.key);
        if (row >= 0) list->setSelectedIndex(row);
    }
    return true;
}

void CPresetSaving::onBeforePresetSaved(bool /*unused*/) {
    CComplexMidiSynthPreset* preset = _context.preset();
    if (preset == nullptr || _links.loadingStarted) return;
    std::optional<SPresetTextsCopy> read = SPresetTextsCopy::Read(_editor);
    if (!read) return;
    SPresetTextsCopy& texts = *read;
    auto* author = Named<UITextboxControl>(_context, "_authorNameTextbox");
    auto* bank = Named<UITextboxControl>(_context, "_bankNameTextbox");
    if (author != nullptr) texts.author = TextOf(*author, kTextLength);
    if (bank != nullptr) texts.bank = TextOf(*bank, kTextLength);
    if (author != nullptr && texts.author.empty()) {
        CEngineInterface* engine = _context.engine();
        texts.author = engine != nullptr ? std::string(engine->GetDefaultPresetAuthor()).substr(0, kAuthorLength) : "";
        author->setCText(texts.author.c_str());
    }
    std::string bankFile;
    _editor.readPreset([&](const CLivePresetInterface&) { bankFile = preset->GetBankFileName(); });
    if (!bankFile.empty() && texts.bank == bankFile) {
        texts.bank.clear();
        if (bank != nullptr) bank->setCText("");
    }
    if (auto* company = Named<UITextboxControl>(_context, "_companyNameTextbox"))
        texts.company = TextOf(*company, kTextLength);
    if (auto* description = Named<UITextboxControl>(_context, "_presetDescriptionTextbox"))
        texts.description = TextOf(*description, kDescriptionLength);
    texts.categories = SelectedTextOf(_context, "_instrumentTypeListbox", texts.categories);
    texts.styles = SelectedTextOf(_context, "_stylesListbox", texts.styles);
    texts.attributes = SelectedTextOf(_context, "_attributesListbox", texts.attributes);
    texts.write(_editor, *preset);
    _browser.fillBankFilter();
    _browser.fillStyleFilter();
    _browser.fillAttributesFilter();
    _browser.fillAuthorFilter();
    _browser.fillCategoryFilter();
}

// ---- Rename, delete, favourites, default, share ----

void CPresetSaving::startRenameCurrentPreset() {
    if (_links.record == nullptr) {
        _context.alert(CUIHelpers::kMessageTitle, "Preset deleted!", 0, {}, {});
        return;
    }
    if (CPresetManager::IsFactoryPresetPath(_links.record->m_szPath)) {
        _context.alert(CUIHelpers::kMessageTitle, kFactoryRenameMessage, 0, {}, {});
        return;
    }
    const std::string path = _links.record->m_szPath;
    showFileDialog("Rename Preset As", FolderOf(path), kDialogTypeRename);
    if (auto* box = dynamic_cast<UITextboxControl*>(_links.fileName.get()))
        box->setCText(FileNameWithoutExtension(path).c_str());
}

bool CPresetSaving::renameCurrentPreset(const std::string& given) {
    SPresetMetadata* record = _links.record;
    CPresetManager* library = _context.presetManager();
    if (record == nullptr || library == nullptr) {
        _context.alert(CUIHelpers::kMessageTitle, "Preset deleted!", 0, {}, {});
        return false;
    }
    const SAskedSound asked = askedSound();
    const std::string oldPath = record->m_szPath;
    const std::string path = WithPresetExtension(given);
    // Another preset's file under the new name would be lost to the move.
    const bool taken = path != oldPath && CFileHelpers::FileExists(path.c_str());
    if (taken || path.size() > CUserFileName::kMaxPathLength || library->RenamePreset(record, path.c_str()) == 0) {
        _context.alert(CUIHelpers::kMessageTitle,
                       ("Could not rename preset file: \n" + oldPath).substr(0, kFileMessageLength), 0, {}, {});
        return false;
    }
    const std::string name = FileNameWithoutExtension(path);
    // The renamed file's sound takes the name; a sound loaded meanwhile keeps its own.
    CComplexMidiSynthPreset* live = _context.preset();
    _editor.writePreset([&](CLivePresetInterface& preset) {
        if (live != nullptr && !ChangedSince(*live, asked.changes, asked.loading)) preset.SetName(name.c_str());
    });
    if (auto* menu = dynamic_cast<UIPresetDropdown*>(_links.presetMenu.get())) menu->setCurrentPreset(record);
    if (auto* save = dynamic_cast<UIPresetSaveDropdown*>(_links.saveButton.get())) save->setCurrentPreset(record);
    if (auto* list = dynamic_cast<UIPresetListbox*>(_links.presetList.get())) {
        const int row = list->getSelectedIndex();
        if (row >= 0) list->updateItemAtIndex(row, record->m_szName, static_cast<int32_t>(record->m_nKeyHash));
    }
    _links.key = static_cast<int32_t>(record->m_nKeyHash);
    if (library->SavePresetMetadata() == 0) alertSaveFailed("the preset library");
    return true;
}

void CPresetSaving::deleteCurrentPreset() {
    if (_links.record == nullptr) {
        _context.alert(CUIHelpers::kMessageTitle, "Preset deleted!", 0, {}, {});
        return;
    }
    if (CPresetManager::IsFactoryPresetPath(_links.record->m_szPath)) {
        _context.alert(CUIHelpers::kMessageTitle, kFactoryDeleteMessage, 0, {}, {});
        return;
    }
    const std::string path = _links.record->m_szPath;
    _context.alert(CUIHelpers::kMessageTitle, "Are you sure you want to delete this preset?", 4,
                   [this, path]() {
                       CPresetManager* library = _context.presetManager();
                       if (library == nullptr || library->DeletePreset(path.c_str()) == 0) {
                           _context.alert(CUIHelpers::kMessageTitle,
                                          ("Could not delete preset file: \n" + path).substr(0, kFileMessageLength), 0,
                                          {}, {});
                           return;
                       }
                       // The file is gone from the header and SAVE's menu; a preset loaded while
                       // the question was open stays the current one.
                       _context.followPresetLibrary();
                       _browser.refreshResult();
                   },
                   {});
}

void CPresetSaving::addCurrentPresetToFavourites() { changeCurrentPresetFavourite(true); }

void CPresetSaving::removeCurrentPresetFromFavourites() { changeCurrentPresetFavourite(false); }

void CPresetSaving::changeCurrentPresetFavourite(bool favourite) {
    CPresetManager* library = _context.presetManager();
    SPresetMetadata* record = _links.record;
    if (library == nullptr || record == nullptr) return;
    auto mark = [library, record](bool on) {
        if (on)
            library->AddFavouritePreset(record);
        else
            library->RemoveFavouritePreset(record);
    };
    mark(favourite);
    // The list on disk and the library agree: an unsaved change is taken back.
    if (library->SaveFavouritePresets() == 0) {
        mark(!favourite);
        alertSaveFailed("the favourite presets");
    }
}

void CPresetSaving::setCurrentPresetAsDefault() {
    if (_links.record == nullptr) {
        _context.alert(CUIHelpers::kMessageTitle, "Please Save the preset first!", 0, {}, {});
        return;
    }
    CEngineGlobals::SetDefaultPreset(std::string(_links.record->m_szName).substr(0, kTextLength).c_str());
}

// ---- The file dialog ----

void CPresetSaving::showFileDialog(const std::string& title, const std::string& initialPath, int type) {
    auto* dialog = dynamic_cast<UIDialogContainer*>(
        _editor.showDialog("FileDialog", nullptr, CGPointMake(-1, -1), true, nullptr, false));
    _dialogType = type;
    _dialogAsked = askedSound();
    if (dialog == nullptr) return;
    dialog->setDialogTitle(title);
    // The dialog lists the folder it was asked for; a bank of its folder menu is chosen there.
    std::string folder = initialPath;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (folder.empty()) return;
    if (auto* files = dynamic_cast<UIFileFolderListbox*>(_links.fileFolders.get())) files->setDirectory(folder);
    if (auto* banks = dynamic_cast<UIFolderDropdown*>(_links.fileBanks.get())) {
        const std::string& root = banks->getInitialFolderPath();
        if (FolderOf(folder) == root)
            banks->setSelectedFolderName(folder.substr(root.size() + 1));
        else
            banks->setSelectedFolderName(std::nullopt);
        banks->setNeedsDisplay();
    }
}

void CPresetSaving::fileDialogNewFolder() {
    auto alert =
        UIAlertController::alertControllerWithTitle("Create New Bank", "Enter bank name", UIAlertControllerStyleAlert);
    alert->addTextFieldWithConfigurationHandler(
        [](UITextField* field) { field->setBorderStyle(UITextBorderStyleRoundedRect); });
    alert->addAction(UIAlertAction::actionWithTitle("Cancel", UIAlertActionStyleCancel, nullptr));
    std::weak_ptr<UIAlertController> weakAlert = alert;
    alert->addAction(UIAlertAction::actionWithTitle("OK", UIAlertActionStyleDefault, [this, weakAlert](UIAlertAction*) {
        const auto answered = weakAlert.lock();
        if (!answered || answered->textFields().empty()) return;
        createFileDialogBank(answered->textFields().front()->text());
    }));
    _owner.presentViewController(alert, true, nullptr);
}

bool CPresetSaving::createFileDialogBank(const std::string& name) {
    auto* banks = dynamic_cast<UIFolderDropdown*>(_links.fileBanks.get());
    if (banks == nullptr) return false;
    std::string path;
    if (!CUserFileName::JoinPath(banks->getInitialFolderPath(), name, path)) {
        _context.alert(CUIHelpers::kMessageTitle, "The bank name \"" + name + "\" can not be used!", 0, {}, {});
        return false;
    }
    // A bank that exists already, or a folder that cannot be made, changes nothing.
    if (CFileHelpers::FileExists(path.c_str()) || !CFileHelpers::CreateFolder(path.c_str())) return false;
    banks->refreshMenuItems();
    banks->setSelectedFolderName(name);
    banks->setNeedsDisplay();
    if (auto* files = dynamic_cast<UIFileFolderListbox*>(_links.fileFolders.get())) files->setDirectory(path);
    return true;
}

void CPresetSaving::onCloseSaveFileDialog(int command) {
    auto* box = dynamic_cast<UITextboxControl*>(_links.fileName.get());
    auto* files = dynamic_cast<UIFileFolderListbox*>(_links.fileFolders.get());
    if (command == CommandTag::kAccept && box != nullptr && files != nullptr) {
        const std::string name = TextOf(*box, static_cast<int>(CUserFileName::kMaxPathLength));
        if (name.empty()) {
            _context.alert(CUIHelpers::kMessageTitle, "File name can not be blank!", 0, {}, {});
            return;
        }
        std::string path;
        // The name stays inside the folder the list shows, and is never cut to fit.
        if (!CUserFileName::JoinPath(files->getDirectory(), name, path) ||
            WithPresetExtension(path).size() > CUserFileName::kMaxPathLength) {
            _context.alert(CUIHelpers::kMessageTitle, "The file name \"" + name + "\" can not be used!", 0, {}, {});
            return;
        }
        const int type = _dialogType;
        UIDialogContainer* dialog = _dialogs.modal();
        // The dialog goes first: the save may ask a question that stays on screen.
        _editor.closeDialog(dialog);
        _links.fileName.reset();
        _links.fileFolders.reset();
        const bool renaming = type == kDialogTypeRename;
        // The name was chosen for the sound the dialog opened on, which only a load replaces.
        if ((renaming || type == kDialogTypeSave || type == kDialogTypeSaveAs) && soundChanged(_dialogAsked)) {
            alertSoundChanged(kDuringTheDialog,
                              renaming ? "nothing was renamed"
                                       : "nothing was saved under \"" + FileNameWithoutExtension(path) + "\"");
            return;
        }
        if (type == kDialogTypeSave || type == kDialogTypeSaveAs)
            savePreset(path, _dialogAsked, kDuringTheDialog);
        else if (renaming)
            renameCurrentPreset(path);
        return;
    }
    _editor.closeDialog(_dialogs.modal());
    _links.fileName.reset();
    _links.fileFolders.reset();
}

void CPresetSaving::fileDialogFolderChanged() {
    auto* files = dynamic_cast<UIFileFolderListbox*>(_links.fileFolders.get());
    auto* banks = dynamic_cast<UIFolderDropdown*>(_links.fileBanks.get());
    if (files == nullptr || banks == nullptr) return;
    if (const std::optional<std::string> folder = banks->getSelectedFolderPath()) files->setDirectory(*folder);
}

void CPresetSaving::fileDialogFileSelected() {
    auto* box = dynamic_cast<UITextboxControl*>(_links.fileName.get());
    auto* files = dynamic_cast<UIFileFolderListbox*>(_links.fileFolders.get());
    if (box == nullptr || files == nullptr) return;
    const int row = files->getSelectedIndex();
    if (row < 0) return;
    if (const char* text = files->getItemTextAtIndex(row)) box->setCText(text);
}

void CPresetSaving::alertSaveFailed(const std::string& what) {
    _context.alert(CUIHelpers::kMessageTitle, CImportExport::saveFailedMessage(what), 0, {}, {});
}
