// The "Edit" button of a parameter group's panel: its menu resets, copies, pastes and locks the
// group, turns the changes since the last copy into modulation from a chosen source and loads the
// group's partial presets; a lock strip shows the lock.
#include "ui/views/UIPresetEditButton.h"

#include <cmath>
#include <filesystem>

#include "foundation/CChunkInstance.h"
#include "foundation/CLivePresetInterface.h"
#include "foundation/CParameterChunk.h"
#include "library/CPresetManager.h"
#include "ui/framework/UIButtonHelpers.h"
#include "ui/framework/UIEditorInterface.h"
#include "ui/framework/UIKWMenu.h"

namespace {

// One menu row: the text shown and the number of the modulation source. The number travels inside
// the item id, as kModulationSource + source, and is taken out again in updateValueFromMenu.
struct SSourceRow {
    const char* text;
    int source;
};
// The numbers have gaps and do not follow from a row's position, so rows can be moved or renamed
// as long as each keeps its number.
const SSourceRow kMidiSources[] = {
    {"Channel Aftertouch", 0}, {"Pitch Wheel", 1}, {"Modulation Wheel", 2}, {"Velocity", 10}, {"Poly Aftertouch", 11}};
const SSourceRow kLfoSources[] = {{"LFO 1", 12}, {"LFO 2", 13}, {"Vibrato LFO", 23}};
const SSourceRow kEnvelopeSources[] = {{"Amp Env1", 14}, {"Amp Env2", 15}, {"Mod Env1", 16}, {"Mod Env2", 17}};

template <size_t N>
std::shared_ptr<UIKWMenu> SourceMenu(UIKWMenu* parent, const SMenuLooks& looks, const char* title,
                                     const SSourceRow (&rows)[N]) {
    // Builds a filled submenu that is not yet attached; the caller has to add it to the parent.
    // The row count N comes from the array itself, so a table can grow without a change here.
    auto menu = UIKWMenu::initWithParent(parent, looks, std::string(title));
    for (const SSourceRow& row : rows) menu->addMenuItem(row.text, UIPresetEditButton::kModulationSource + row.source);
    return menu;
}

}  // namespace

// Works from its arguments alone, because the constructor calls it before the base class and the
// members exist. A null editor, or an editor without a preset, gives a null group, which the other
// methods check for.
CChunkInstance* UIPresetEditButton::FindGroup(UIEditorInterface* editor, const char* groupName) {
    CLivePresetInterface* preset = editor != nullptr ? LivePresetInterface(editor->getPreset()) : nullptr;
    return preset != nullptr ? preset->GetChunkInstance(groupName) : nullptr;
}

// The other constructors all delegate to this one. The popup styles and text go to the base class,
// while the lock image, button text and on/off styles stay here for drawRect, which copes with any
// of them being absent.
UIPresetEditButton::UIPresetEditButton(CGRect frame, UIImageListPtr backgroundImage, const char* groupName,
                                       UIEditorInterface* editor, UIStylePtr popupOffStyle, UIStylePtr popupOnStyle,
                                       std::string popupText, UIImageListPtr lockImage, UIStylePtr offStyle,
                                       UIStylePtr onStyle, std::string buttonText, int)
    : UIPopupButton(frame, std::move(backgroundImage), FindGroup(editor, groupName), nullptr, editor, "",
                    std::move(popupOffStyle), std::move(popupOnStyle), std::move(popupText)),
      _lockImage(std::move(lockImage)),
      _parameterGroup(FindGroup(editor, groupName)),
      _buttonText(std::move(buttonText)),
      _onStyle(std::move(onStyle)),
      _offStyle(std::move(offStyle)) {
    CPresetManager* library = editor != nullptr ? editor->getPresetManager() : nullptr;
    if (library != nullptr && _parameterGroup != nullptr) {
        // The list is kept as a pointer, not copied, and is null when the library has none under
        // that name. A list under the group's own full name wins over the shared one looked up
        // below.
        _presetsList = library->FindPartialPresets(groupFullName().c_str());
        // The library files partial presets by the group's definition, which every instance of
        // it shares ("Oscillator" for "Oscillator 1" and "Oscillator 2"): a numbered instance
        // finds its list under that name.
        const CParameterChunk* definition = _parameterGroup->GetChunkDefinition();
        if (_presetsList == nullptr && definition != nullptr)
            _presetsList = library->FindPartialPresets(definition->GetName());
    }
}

// Uses one style for both popup states. With no lock image and no on/off styles, drawRect is left
// with the background image alone.
UIPresetEditButton::UIPresetEditButton(CGRect frame, UIImageListPtr backgroundImage, const char* groupName,
                                       UIEditorInterface* editor, UIStylePtr backgroundStyle)
    : UIPresetEditButton(frame, std::move(backgroundImage), groupName, editor, backgroundStyle, backgroundStyle, "&fv|",
                         nullptr, nullptr, nullptr, "", 0) {}

// The styles and the text are needed twice, by the popup base and by this class, so they are
// passed as copies; moving them at first use could leave the second one empty.
UIPresetEditButton::UIPresetEditButton(CGRect frame, UIImageListPtr backgroundImage, UIImageListPtr lockImage,
                                       const char* groupName, UIEditorInterface* editor, UIStylePtr offStyle,
                                       UIStylePtr onStyle, std::string buttonText)
    : UIPresetEditButton(frame, std::move(backgroundImage), groupName, editor, offStyle, onStyle, buttonText,
                         std::move(lockImage), offStyle, onStyle, buttonText, 0) {}

// Styles and text go only to the popup base here, so they are used once and can be moved.
UIPresetEditButton::UIPresetEditButton(CGRect frame, UIImageListPtr backgroundImage, const char* groupName,
                                       UIEditorInterface* editor, UIStylePtr offStyle, UIStylePtr onStyle,
                                       std::string buttonText)
    : UIPresetEditButton(frame, std::move(backgroundImage), groupName, editor, std::move(offStyle), std::move(onStyle),
                         std::move(buttonText), nullptr, nullptr, nullptr, "", 0) {}

UIPresetEditButton::~UIPresetEditButton() { UIKWMenu::release(_menu, _controller); }

std::string UIPresetEditButton::groupFullName() const {
    if (_parameterGroup == nullptr) return "";
    // The array starts zeroed and 31 is passed as the limit for its 32 bytes, which leaves the
    // last one as the terminator. The resulting name serves as library key, as menu title and in
    // the load request.
    char name[32] = {};
    _parameterGroup->GetName(name, nullptr, 31, ':');
    return name;
}

void UIPresetEditButton::populateMenuItems() {
    // The menu is built anew for each opening, because the lock row and the modulation submenu
    // depend on the group's state at that moment.
    UIKWMenu::release(_menu, _controller);
    SMenuLooks looks = SMenuLooks::ofEditor(_controller, nullptr);
    looks.scrollbarWidth = 20;
    _menu = UIKWMenu::initWithControl(this, _controller, looks, "Edit " + groupFullName());
    _menu->addMenuItem("Reset to default", kReset);
    _menu->addMenuItem("Copy settings", kCopy);
    _menu->addMenuItem("Paste settings", kPaste);
    const bool locked = _parameterGroup != nullptr && _parameterGroup->IsLocked();
    if (locked) {
        _menu->addMenuItem("Unlock settings", kUnlock);
    } else {
        _menu->addMenuItem("Lock settings", kLock);
    }
    // Stays false without an editor or a group, and the modulation submenu is then left out.
    bool changed = false;
    if (_controller != nullptr && _parameterGroup != nullptr) {
        CChunkInstance* group = _parameterGroup;
        // The callback writes to a local captured by reference, and the result is read right after
        // the call, so readPreset has to run it before returning.
        _controller->readPreset([&](const CLivePresetInterface& preset) {
            changed = preset.IsParameterGroupParametersChanged(group) != 0;
        });
    }
    if (changed) {
        auto sources = UIKWMenu::initWithParent(_menu.get(), looks, std::string("Sources"));
        sources->addSubMenu(SourceMenu(sources.get(), looks, "MIDI", kMidiSources), "MIDI");
        sources->addSubMenu(SourceMenu(sources.get(), looks, "LFOs", kLfoSources), "LFOs");
        sources->addSubMenu(SourceMenu(sources.get(), looks, "Envelopes", kEnvelopeSources), "Envelopes");
        _menu->addMenuSeparator();
        _menu->addSubMenu(sources, "Modulate changed parameters with");
    }
    if (_presetsList != nullptr && !_presetsList->empty()) {
        auto presets = UIKWMenu::initWithParent(_menu.get(), looks, std::string("Presets"));
        // Sub-folders beyond the last one the menu distinguishes list their presets at the top.
        std::vector<std::string> folders;
        for (size_t i = 0; i < _presetsList->size(); ++i) {
            const std::string& entry = (*_presetsList)[i];
            // An entry is a file path, optionally followed by '?' and a folder name.
            // "Warm.ext?Pads" shows "Warm" inside the folder "Pads". Without a mark, find gives
            // npos and substr takes the whole entry as the path.
            const size_t mark = entry.find('?');
            const std::string text = std::filesystem::path(entry.substr(0, mark)).stem().string();
            // The id counts positions in the whole list, not within a folder, so a choice finds
            // its entry whichever submenu holds the row.
            const int id = kPartialPreset + static_cast<int>(i);
            UIKWMenu* holder = presets.get();
            if (mark != std::string::npos) {
                const std::string folder = entry.substr(mark + 1);
                // Entries of one folder need not follow each other: a later one finds the submenu
                // by the name it was added under.
                if (UIKWMenu* known = presets->findSubMenu(folder)) {
                    holder = known;
                } else if (static_cast<int>(folders.size()) < kMaximumPresetFolders) {
                    // Only the number of folders collected here matters; it is what the limit is
                    // compared with.
                    folders.push_back(folder);
                    auto sub = UIKWMenu::initWithParent(presets.get(), looks, folder);
                    holder = sub.get();
                    // The local pointer to the submenu ends with this block while holder is still
                    // used below, so the parent menu has to keep the submenu alive from here on.
                    presets->addSubMenu(sub, folder);
                }
            }
            holder->addMenuItem(text, id);
        }
        _menu->addMenuSeparator();
        _menu->addSubMenu(presets, "Load Preset");
    }
}

void UIPresetEditButton::touchesBegan(const UITouchSet& touches, UIEvent*) {
    if (UITouch* touch = touches.anyObject()) _touchOrigin = touch->locationInView(this);
    // A second tap closes the menu and has to return here, or the code below would open a new one
    // at once. The menu can be released and not just hidden, since each opening builds its own.
    if (_menu && _menu->isVisible()) {
        setPressed(false);
        setNeedsDisplay();
        UIKWMenu::release(_menu, _controller);
        return;
    }
    populateMenuItems();
    setPressed(true);
    setNeedsDisplay();
    if (_controller != nullptr) _controller->showMenu(_menu.get(), -1);
}

bool UIPresetEditButton::updateValueFromMenu(UIView* view) {
    const auto* menu = dynamic_cast<UIKWMenu*>(view);
    const SMenuItem* item = menu != nullptr ? menu->selectedItem() : nullptr;
    // The button comes up before the checks, so it does not stay pressed when nothing was selected
    // or there is no preset to act on.
    setPressed(false);
    setNeedsDisplay();
    if (item == nullptr || _preset == nullptr || _controller == nullptr || _parameterGroup == nullptr) return true;
    const int id = item->id;
    CChunkInstance* group = _parameterGroup;
    // The group's values change where the render changes them and a restore rewrites them: each
    // choice reads and writes them through the editor, under the preset lock.
    switch (id) {
        case kReset:
            _controller->writePreset([group](CLivePresetInterface& p) { p.ResetParameterGroup(group); });
            break;
        case kCopy: _controller->writePreset([group](CLivePresetInterface& p) { p.CopyParameterGroup(group); }); break;
        case kPaste:
            _controller->writePreset([group](CLivePresetInterface& p) { p.PasteParameterGroup(group); });
            break;
        case kLock: _parameterGroup->SetLocked(true); break;
        case kUnlock: _parameterGroup->SetLocked(false); break;
        default:
            // This range has no upper limit and is tested first, so the id of a partial preset
            // must stay below kModulationSource to reach the next test. Subtracting the base
            // restores the table's number: "Mod Env1" gives 16.
            if (id >= kModulationSource) {
                _controller->writePreset([group, id](CLivePresetInterface& p) {
                    p.AssignChangedParameterGroupParametersToModulationSource(group, id - kModulationSource);
                });
            } else if (id >= kPartialPreset && _presetsList != nullptr &&
                       static_cast<size_t>(id - kPartialPreset) < _presetsList->size()) {
                // Passes the whole entry, folder part included; loadPartialPreset cuts that off.
                loadPartialPreset((*_presetsList)[static_cast<size_t>(id - kPartialPreset)]);
            }
            break;
    }
    return true;
}

// Uses the editor without a check, so callers have to make sure there is one, as
// updateValueFromMenu does. Only the path is handed on: "Warm.ext?Pads" becomes "Warm.ext", and an
// entry without a mark stays whole.
void UIPresetEditButton::loadPartialPreset(const std::string& entry) {
    // One load of the sound among the others (a program change, a host's restore), in turn with
    // them: it waits for the loads asked before it and for the render's next block, so the
    // controller runs it off this thread and tells its outcome once it is known.
    _controller->loadPartialPreset(entry.substr(0, entry.find('?')), _parameterGroup, groupFullName());
}

void UIPresetEditButton::drawRect(CGRect) {
    const bool locked = _parameterGroup != nullptr && _parameterGroup->IsLocked();
    const CGRect b = bounds();
    // Picks the frame right before drawing, because the selected index is state of the strip
    // itself and does not belong to one draw.
    auto drawFrame = [](const UIImageListPtr& strip, int frame, CGRect rect) {
        strip->setSelectedIndex(frame);
        if (UIImagePtr image = strip->getSelectedImage()) image->drawInRect(rect);
    };
    const int pressedFrame = _backgroundImage ? UIButtonHelpers::PressedFrame(_backgroundImage, getPressed()) : 0;
    if (_backgroundImage && _lockImage) {
        const int bw = _backgroundImage->getImageWidth(), bh = _backgroundImage->getImageHeight();
        const int lw = _lockImage->getImageWidth(), lh = _lockImage->getImageHeight();
        const double x = b.origin.x, y = b.origin.y;
        // The layout follows from the widths. A 16-wide lock and a 44-wide button in bounds 60.5
        // wide give 60 == 60, so the lock sits at the left and the button starts at x + 16. In
        // bounds 44 wide the lock goes below the button instead.
        const bool sideBySide = lw + bw == static_cast<int>(std::trunc(b.size.width));
        drawFrame(_backgroundImage, pressedFrame,
                  sideBySide ? CGRectMake(x + lw, y, bw, bh) : CGRectMake(x, y, bw, bh));
        // Only the lock depends on the state: the button keeps its place when the group is
        // unlocked, and the lock's area is left undrawn.
        if (locked) drawFrame(_lockImage, 1, sideBySide ? CGRectMake(x, y, lw, lh) : CGRectMake(x, y + bh, lw, lh));
        return;
    }
    // Reached only when the background or the lock image is missing. The text needs both styles,
    // so the constructors that pass none draw no text here.
    if (_onStyle && _offStyle) UIButtonHelpers::DrawText(_buttonText, b, _onStyle, _offStyle, getPressed());
    if (_backgroundImage) drawFrame(_backgroundImage, pressedFrame, b);
    // With a background image the method has already returned above, so here the lock stands alone
    // and fills the whole bounds.
    if (_lockImage && locked) drawFrame(_lockImage, 1, b);
}
