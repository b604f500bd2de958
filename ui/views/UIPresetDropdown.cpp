// The preset name field: the current preset's name, a star that marks it as a favourite, and on a
// tap the "Load Preset" menu of preset commands with the favourites, templates and recent presets.
#include "ui/views/UIPresetDropdown.h"

#include <cmath>
#include <cstring>

#include "foundation/FourCC.h"
#include "foundation/KWChunkDataParser.h"
#include "foundation/SPlugInChunk.h"
#include "library/CPresetManager.h"
#include "library/DropPresetFile.h"
#include "library/PresetMetadata.h"
#include "library/SPresetMetadata.h"
#include "platform/foundation/CUIHelpers.h"
#include "platform/uikit/UIDropSession.h"
#include "ui/framework/UIEditorInterface.h"
#include "ui/framework/UIKWMenu.h"

namespace {

// Whether the bytes are a whole preset chunk (not a partial preset) whose entries decode.
bool IsReadablePreset(const std::vector<uint8_t>& bytes) {
    // Both limits are checked before a byte is copied. Fewer bytes than a header would leave no
    // complete chunk type to read below, and more than INT32_MAX would not fit the int32_t size
    // that the codec takes. An empty file fails here too.
    if (bytes.size() < static_cast<size_t>(SPlugInChunk::kHeaderSize) || bytes.size() > INT32_MAX) return false;
    KWChunkDataParser codec;
    if (!codec.ReserveChunkBuffer(static_cast<int32_t>(bytes.size()))) return false;
    // The codec decodes its own copy, so the caller's bytes stay as they were and the same file
    // object can still go to the editor.
    std::memcpy(codec.GetChunkBuffer(), bytes.data(), bytes.size());
    const SPlugInChunk* chunk = codec.GetChunkBuffer();
    if (chunk->m_nChunkType != MakeFourCC("tv1t")) return false;
    // Zero counts as success; any other result makes the file unreadable. The codec is local, so
    // what it decoded is dropped on return and only the verdict is kept.
    return codec.LoadChunk(chunk, true, static_cast<int32_t>(bytes.size())) == 0;
}

}  // namespace

UIPresetDropdown::UIPresetDropdown(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                                   UIEditorInterface* editor, std::string viewName, UIStylePtr backgroundStyle,
                                   UIImageListPtr favouriteImage)
    : UIBaseControl(frame, std::move(backgroundImage), group, tag, editor, std::move(viewName)),
      _backgroundStyle(std::move(backgroundStyle)),
      _favouriteImage(std::move(favouriteImage)),
      _random(std::random_device{}()),
      _dropInteraction(std::make_shared<UIDropInteraction>(this)) {
    // The bounds are split once, here: the star takes its image's size at the left and the name
    // gets the rest. With bounds at x 0, 200 wide, and a star 24 wide, the text starts at 24 and
    // is 176 wide. Without a star image the name has the whole field.
    const CGRect b = bounds();
    if (_favouriteImage) {
        const double w = _favouriteImage->getImageWidth();
        _imageRect = CGRectMake(b.origin.x, b.origin.y, w, _favouriteImage->getImageHeight());
        _textRect = CGRectMake(std::floor(b.origin.x + w), b.origin.y, std::floor(b.size.width - w), b.size.height);
    } else {
        _textRect = b;
    }
    // The interaction was given this control as its delegate, which is how drops reach
    // canHandleSession and performDrop.
    addInteraction(_dropInteraction);
}

UIPresetDropdown::~UIPresetDropdown() { UIKWMenu::release(_menu, _controller); }

// Changes the text alone. The current record stays, so the star still shows and toggles that
// record, and no value is reported.
void UIPresetDropdown::setPresetName(std::string name) {
    _presetName = std::move(name);
    setNeedsDisplay();
}

// Updates what is shown without reporting a value, so it asks for no load; choose adds that step.
// The record is kept as a bare pointer that drawing and the star read later, so it has to stay
// valid for as long as it is current.
void UIPresetDropdown::setCurrentPreset(SPresetMetadata* record) {
    _pMetadata = record;
    _presetName = record != nullptr ? record->m_szName : "New Preset";
    setNeedsDisplay();
}

// Keeps pointers to the records and not the PresetMetadata objects, so the records must outlive
// this list. The menu does not show the list, so it needs no refresh here.
void UIPresetDropdown::setPresetsList(const std::vector<PresetMetadata>& presets) {
    _presetsList.clear();
    for (const PresetMetadata& preset : presets) _presetsList.push_back(preset.metadata());
}

void UIPresetDropdown::populateMenuItems() {
    // The menu and the three lists below are renewed together or not at all. A row's id is a
    // position in its list, so fetching new lists under an old menu would make a row choose a
    // different record.
    if (!_menuItemsNeedRefresh && _menu) return;
    UIKWMenu::release(_menu, _controller);
    SMenuLooks looks = SMenuLooks::ofEditor(_controller, _backgroundStyle);
    looks.scrollbarWidth = 20;
    _menu = UIKWMenu::initWithControl(this, _controller, looks, std::string("Load Preset"));
    _menu->setCanSelectSameMenuItem(true);
    CPresetManager* library = _controller != nullptr ? _controller->getPresetManager() : nullptr;
    // Without a library the three lists are empty, which leaves out their submenus below while the
    // commands remain.
    _favouritesList = library != nullptr ? library->GetFavouritePresets() : std::vector<SPresetMetadata*>();
    _templatesList = library != nullptr ? library->GetTemplatePresets() : std::vector<SPresetMetadata*>();
    _recentList = library != nullptr ? library->GetRecentPresets() : std::vector<SPresetMetadata*>();
    _menu->addMenuItem("Init Preset", kInitPreset);
    _menu->addMenuItem("Load Default", kLoadDefault);
    _menu->addMenuItem("Load Random", kLoadRandom);
    _menu->addMenuSeparator();
    _menu->addMenuItem("Download Public Presets from Cloud", kDownloadPublicPresets);
    _menu->addMenuItem("Sync My Presets with Cloud", kSyncWithCloud);
    _menu->addMenuSeparator();
    _menu->addMenuItem("Save Midi Log", kSaveMidiLog);
    _menu->addMenuSeparator();
    _menu->addMenuItem("Export Midi Mappings", kExportMidiMappings);
    _menu->addMenuItem("Import Midi Mappings", kImportMidiMappings);
    _menu->addMenuItem("Save Settings", kSaveSettings);
    // Ties each list to its title and id base; the order of the rows is the order in the menu. The
    // lists are held by reference, so nothing is copied.
    const struct {
        const std::vector<SPresetMetadata*>& list;
        const char* title;
        int base;
    } lists[] = {{_favouritesList, "My Favourites", kFavouritePresets},
                 {_templatesList, "Templates", kTemplatePresets},
                 {_recentList, "Recent Presets", kRecentPresets}};
    for (const auto& l : lists) {
        if (l.list.empty()) continue;
        _menu->addMenuSeparator();
        auto sub = UIKWMenu::initWithParent(_menu.get(), looks, std::string(l.title));
        // Each list tells apart as many records as its id range holds.
        for (size_t i = 0; i < l.list.size() && i < static_cast<size_t>(kListIdRange); ++i) {
            // The fifth template has i = 4 and gets id 3004. The limit keeps the ranges apart: a
            // recent preset at position 1000 would get id 2000, which belongs to the first
            // favourite.
            sub->addMenuItem(l.list[i]->m_szName, l.base + static_cast<int>(i));
        }
        _menu->addSubMenu(sub, l.title);
    }
    // From here on calls return early until setMenuItemNeedsRefresh raises the mark again, so a
    // change to the library's lists shows up only after that.
    _menuItemsNeedRefresh = false;
}

bool UIPresetDropdown::beginTrackingWithTouch(UITouch* touch, UIEvent*) {
    _touchOrigin = touch != nullptr ? touch->locationInView(this) : CGPoint();
    // The star reacts only when there is an image and a current record. With "New Preset" and no
    // record, a tap on the star's place goes on to the menu.
    if (_favouriteImage && _pMetadata != nullptr && CGRectContainsPoint(_imageRect, _touchOrigin)) {
        CPresetManager* library = _controller != nullptr ? _controller->getPresetManager() : nullptr;
        if (library != nullptr) {
            if (_pMetadata->m_bIsFavourite) {
                library->RemoveFavouritePreset(_pMetadata);
            } else {
                library->AddFavouritePreset(_pMetadata);
            }
            // Saving comes after the change so that the stored favourites include it; then the
            // editor is told which record changed and that this control did it.
            library->SaveFavouritePresets();
            _controller->onPresetMetadataChanged(_pMetadata, this);
        }
        setNeedsDisplay();
        return false;
    }
    // Has to come before the visibility test: until the first tap _menu is null, and this call
    // creates it.
    populateMenuItems();
    if (_controller == nullptr) return false;
    if (_menu->isVisible()) {
        _controller->hideMenu(_menu.get());
    } else {
        _controller->showMenu(_menu.get(), -1);
    }
    return false;
}

void UIPresetDropdown::report(float value) {
    // The value is set first because the callback gets only the control and has to find the new
    // value in it.
    setControlValue(value);
    if (_controller != nullptr) _controller->onControlValueChanged(this);
}

// Shows the record first, then requests it. A record with index 42 reports 42.0; null shows "New
// Preset" and reports -1.
void UIPresetDropdown::choose(SPresetMetadata* record) {
    setCurrentPreset(record);
    report(record != nullptr ? static_cast<float>(record->m_nIndex) : -1.0f);
}

bool UIPresetDropdown::updateValueFromMenu(UIView* view) {
    const auto* menu = dynamic_cast<UIKWMenu*>(view);
    const SMenuItem* item = menu != nullptr ? menu->selectedItem() : nullptr;
    if (item == nullptr) return false;
    const int id = item->id;
    CPresetManager* library = _controller != nullptr ? _controller->getPresetManager() : nullptr;
    // Turns an id back into a record: id 2003 with base 2000 is position 3. A position outside the
    // list gives null, which choose treats as no preset.
    auto fromList = [id](const std::vector<SPresetMetadata*>& list, int base) -> SPresetMetadata* {
        const int i = id - base;
        return i >= 0 && i < static_cast<int>(list.size()) ? list[static_cast<size_t>(i)] : nullptr;
    };
    switch (id) {
        case kInitPreset: report(-1.0f); break;
        case kLoadDefault: {
            const std::string name = _controller != nullptr ? _controller->getDefaultPreset() : std::string();
            // A missing library, an empty default name or a failed search all end in
            // choose(nullptr).
            choose(library != nullptr && !name.empty() ? library->FindPresetByName(name.c_str(), true) : nullptr);
            break;
        }
        case kLoadRandom:
            if (!_presetsList.empty()) {
                // The remainder keeps the position inside the list: a draw of 17 with 5 presets
                // gives 2. An empty list is skipped above, as the remainder by zero is undefined.
                setCurrentPreset(_presetsList[static_cast<size_t>(_random() % _presetsList.size())]);
                report(_pMetadata != nullptr ? static_cast<float>(_pMetadata->m_nIndex) : -1.0f);
                if (_controller != nullptr) _controller->hideMenu(_menu.get());
            }
            return false;
        case kSyncWithCloud:
            if (_controller != nullptr) _controller->syncUserFilesWithCloud();
            break;
        case kDownloadPublicPresets:
            if (_controller != nullptr) _controller->downloadOnlineLibraryFromCloud();
            break;
        case kSaveSettings:
            if (_controller != nullptr) {
                _controller->SaveSettings();
                _controller->hideMenu(_menu.get());
            }
            break;
        case kImportMidiMappings:
            if (_controller != nullptr) _controller->importMidiLearnFile();
            break;
        case kExportMidiMappings:
            if (_controller != nullptr) _controller->exportMidiLearnFile();
            break;
        case kSaveMidiLog:
            if (_controller != nullptr) _controller->saveMidiLog();
            break;
        default:
            // The three ranges are half-open and do not overlap, so the order of the tests does
            // not matter. An id in none of them, such as 500, does nothing.
            if (id >= kTemplatePresets && id < kTemplatePresets + kListIdRange) {
                choose(fromList(_templatesList, kTemplatePresets));
            } else if (id >= kFavouritePresets && id < kFavouritePresets + kListIdRange) {
                choose(fromList(_favouritesList, kFavouritePresets));
            } else if (id >= kRecentPresets && id < kRecentPresets + kListIdRange) {
                choose(fromList(_recentList, kRecentPresets));
            }
            break;
    }
    setNeedsDisplay();
    return false;
}

void UIPresetDropdown::drawRect(CGRect) {
    if (_favouriteImage) {
        // Frame 1 is the star of a favourite, frame 0 that of any other preset or of no record.
        _favouriteImage->setSelectedIndex(_pMetadata != nullptr && _pMetadata->m_bIsFavourite ? 1 : 0);
        if (UIImagePtr star = _favouriteImage->getSelectedImage()) star->drawInRect(_imageRect);
    }
    if (_backgroundStyle) _backgroundStyle->drawText(_presetName, _textRect);
}

bool UIPresetDropdown::canHandleSession(const std::shared_ptr<UIDropSession>& session) {
    return session->hasItemsConformingToTypeIdentifiers(DropPresetFile::readableTypeIdentifiersForItemProvider());
}

void UIPresetDropdown::performDrop(const std::shared_ptr<UIDropSession>& session) {
    // The callback may run after this control is gone, so it holds only a weak pointer and does
    // nothing if the lock fails. This needs the control to be owned by a shared_ptr.
    std::weak_ptr<UIView> weak = weak_from_this();
    session->loadObjectsOfClass<DropPresetFile>([weak](const std::vector<std::shared_ptr<DropPresetFile>>& files) {
        if (auto self = std::dynamic_pointer_cast<UIPresetDropdown>(weak.lock())) self->loadDroppedPresets(files);
    });
}

void UIPresetDropdown::loadDroppedPresets(const std::vector<std::shared_ptr<DropPresetFile>>& files) {
    // Only the first file of a drop is used; an empty list or a null first file ends without a
    // message.
    if (files.empty() || !files.front()) return;
    if (!IsReadablePreset(files.front()->getData())) {
        CUIHelpers::DisplayMessage(nullptr, "Load Preset",
                                   "The dropped file is no preset that can be read: it is damaged.",
                                   eMessageBoxButtonsOK, eMessageBoxTypeError);
        return;
    }
    if (_controller != nullptr) _controller->loadDroppedPreset(files.front());
}
