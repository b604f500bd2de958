// One slot of the layer's insert-effect chain: the effect's name in capitals, lit while the effect
// runs and dark when it is bypassed or the slot is empty.
#include "ui/framework/UIInsertDropdown.h"

#include <cmath>

#include "foundation/CLivePresetInterface.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "ui/framework/UIEditorInterface.h"
#include "ui/framework/UIHelpers.h"
#include "ui/framework/UIKWMenu.h"
#include "ui/framework/UIMultiview.h"

// Holds two parameters behind one control: the slot's own, whose value is the effect's number, and
// the bypass parameter of that effect. setControlTag chooses which of the two the control stands
// for and setControlValue then stores on that side, so the tag has to be set before the value. A
// new effect number drops the old bypass link, links the bypass found through this table and
// updates the multiview's button. Drawing reads the two stored values, so it does not depend on
// which tag is current.
const char* const UIInsertDropdown::kBypassTags[kNumberOfEffects] = {"dtbp", "lfbp", "enbp", "phbp", "eqbp", "vobp",
                                                                     "ecbp", "chbp", "trbp", "rvbp", "cmbp"};

UIInsertDropdown::UIInsertDropdown(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                                   UIEditorInterface* editor, std::string viewName, UIStylePtr offStyle,
                                   UIStylePtr onStyle, UIMultiview* multiView)
    : UIDropdown(frame, std::move(backgroundImage), group, tag, editor, std::move(viewName), std::move(offStyle)),
      _insertParameterIndex(getControlTag()),
      _selectedStyle(std::move(onStyle)) {
    const float effect = std::trunc(_controlValue);  // read before the tag shows the slot's state
    // This call overwrites _controlValue with _insertParameterValue, still -1 here, which is why
    // the effect was read first.
    setControlTag(_insertParameterIndex);
    setControlValue(effect);
    // The off look until the slot's value is next set, which links the bypass again; the link
    // made just now is let go, so that it is never registered twice.
    releaseBypass();
    _bypassParameterValue = 1.0f;
    _multiView = multiView;
    const int page = static_cast<int>(_insertParameterValue);
    if (_multiView != nullptr) _multiView->addButton(this, page, page);
    _highlightColor = UIColor::colorWithRed(0.8, 0.8, 0.8, 0.5);
    setOpaque(false);
}

// The controller was handed this object's pointer for the bypass index, so that link must go
// before the object does.
UIInsertDropdown::~UIInsertDropdown() { releaseBypass(); }

// Index 0 stands for no link, so a second call removes nothing. The value 0 left here does not
// read as a running effect, because isActive also asks for an index above 0.
void UIInsertDropdown::releaseBypass() {
    if (_bypassParameterIndex > 0 && _controller != nullptr) _controller->removeEditor(this, _bypassParameterIndex);
    _bypassParameterIndex = 0;
    _bypassParameterValue = 0.0f;
}

// Loads the value stored for the chosen side, so that tag and value agree. A tag that is neither
// the slot's nor the linked bypass leaves _controlValue as it is here.
void UIInsertDropdown::setControlTag(int tag) {
    UIBaseControl::setControlTag(tag);
    if (tag == _insertParameterIndex) {
        _controlValue = _insertParameterValue;
    } else if (_bypassParameterIndex > 0 && tag == _bypassParameterIndex) {
        _controlValue = _bypassParameterValue;
    }
}

void UIInsertDropdown::setControlValue(float value) {
    _controlValue = value;
    if (_controlTag == _insertParameterIndex) {
        // A repeated effect is skipped only while its bypass is linked. After construction there
        // is no link, so setting the same number again still gets through and makes it.
        if (value == _insertParameterValue && _bypassParameterIndex > 0) return;
        setNeedsDisplay();
        _insertParameterValue = value;
        // The old link goes while _bypassParameterIndex still names it; the lookup below
        // overwrites that index.
        releaseBypass();
        // The table starts at effect 1: a value of 3.7 becomes 3 and picks entry 2, "enbp".
        // Numbers below 1 or above 11 link nothing and leave the slot dark.
        const int effect = static_cast<int>(std::floor(value));
        if (effect >= 1 && effect <= kNumberOfEffects && _preset != nullptr) {
            const int bypass = _preset->GetParameterIndex(kBypassTags[effect - 1]);
            // Every effect has a bypass parameter; one the definitions lack links nothing.
            if (bypass > 0) {
                _bypassParameterIndex = bypass;
                _bypassParameterValue = valueOf(bypass);
                if (_controller != nullptr) _controller->addEditor(this, bypass);
            }
        }
        if (_multiView != nullptr) {
            _multiView->updateButton(this, effect, effect);
            // The page shown follows its slot's effect, also when the effect comes from outside.
            if (_multiView->getSelectedButton() == this) _multiView->onButtonValueChanged(this);
        }
    } else if (_bypassParameterIndex > 0 && _controlTag == _bypassParameterIndex) {
        // Only the whole part counts: 0.6 becomes 0 and the effect is shown as running, 1.0 stays
        // 1 and it is shown as bypassed.
        const float bypass = std::trunc(value);
        if (bypass != _bypassParameterValue) setNeedsDisplay();
        _bypassParameterValue = bypass;
    }
}

void UIInsertDropdown::handleSingleTap(UIGestureRecognizer*) {
    if (_menu && _menu->isVisible()) {
        if (_controller != nullptr) _controller->hideMenu(_menu.get());
        return;
    }
    // The bypass tag may still be current from an earlier update, so the slot's parameter is made
    // current again before the multiview is told.
    setControlTag(_insertParameterIndex);
    if (_multiView != nullptr) _multiView->onButtonValueChanged(this);
}

void UIInsertDropdown::handleLongPress(UIGestureRecognizer* recognizer) {
    // The recognizer goes on reporting states while the finger stays down; reacting to the first
    // one alone fills and opens the menu once per press.
    if (recognizer->state() != UIGestureRecognizerStateBegan) return;
    setControlTag(_insertParameterIndex);
    populateMenuItems();
    if (_controller != nullptr && _menu && !_menu->isVisible()) {
        _popupMenuShown = true;
        _controller->showMenu(_menu.get(), static_cast<int>(_insertParameterValue));
    }
}

bool UIInsertDropdown::updateValueFromMenu(UIView* view) {
    const auto* menu = dynamic_cast<UIKWMenu*>(view);
    const SMenuItem* item = menu != nullptr ? menu->selectedItem() : nullptr;
    // False makes UIKWMenu::menuSelected leave the menu open, as happens for an entry that
    // handleMidiMenuItem takes.
    if (item == nullptr || handleMidiMenuItem(item->id)) return false;
    beginEdit();
    // This lands on the slot's side because handleLongPress made its tag current before the menu
    // opened.
    setControlValue(static_cast<float>(item->id));
    if (_controller != nullptr) _controller->onControlValueChanged(this);
    endEdit();
    if (_multiView != nullptr) _multiView->onButtonValueChanged(this);
    setNeedsDisplay();
    return true;
}

void UIInsertDropdown::drawRect(CGRect) {
    const bool active = isActive();
    const UIStylePtr& style = active ? _selectedStyle : _backgroundStyle;
    drawStripFrame(active ? 1 : 0);
    drawElementText(static_cast<int>(std::floor(_insertParameterValue)), style, true);
    // Bit 0 of the state puts the highlight on last, over both the strip frame and the text.
    if ((_controlState & 1) != 0) {
        UIHelpers::drawRectangle(bounds(), _backgroundStyle ? _backgroundStyle->getRoundedRectRadius() : 0,
                                 _highlightColor);
    }
}
