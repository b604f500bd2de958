// Shows and edits a discrete parameter from its value list: the value as text or as a frame of its
// strip, an orange frame while a MIDI controller is linked, a pop-up menu of the values (grouped
// into sub-menus by their menu names, then the MIDI-learn items) on a tap, stepping through the
// values on a press-and-hold and a vertical drag; it can drive a tab view whose pages are its
// values.
#include "ui/framework/UIDropdown.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/CLivePresetInterface.h"
#include "foundation/CParameterValueList.h"
#include "foundation/CStringHelpers.h"
#include "platform/uikit/MediaClock.h"
#include "platform/uikit/UILongPressGestureRecognizer.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "ui/framework/UIEditorInterface.h"
#include "ui/framework/UIHelpers.h"
#include "ui/framework/UIKWMenu.h"
#include "ui/framework/UIMultiview.h"

namespace {

// The cast to unsigned char is needed because toupper is undefined for negative values, which
// bytes above 127 become where char is signed.
std::string UpperCase(const char* text) {
    std::string s(text);
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Menu names are told apart by their first 31 characters.
bool SameMenu(const char* a, const char* b) { return std::strncmp(a, b, 31) == 0; }

}  // namespace

// Virtual calls made here run this class's versions, since a derived part does not exist yet. A
// derived class with its own setValueList or element count has to apply them in its own
// constructor.
UIDropdown::UIDropdown(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                       UIEditorInterface* editor, std::string viewName, UIStylePtr backgroundStyle,
                       UIMultiview* multiView)
    : UIBaseControl(frame, std::move(backgroundImage), group, tag, editor, std::move(viewName)),
      _backgroundStyle(std::move(backgroundStyle)),
      _multiView(multiView) {
    setValueList(_preset != nullptr ? _preset->GetParameterValueList(getControlTag()) : nullptr);
    _midiCCColor = UIHelpers::GetColor(UIColor::orangeColor(), 1.0f, 0.5f);
    createGestureHandlers();
    setOpaque(false);
    if (_multiView != nullptr) {
        const int n = numberOfElements();
        // An empty or missing list still registers one button, number 0, with the tab view.
        for (int i = 0; i < (n > 0 ? n : 1); ++i) _multiView->addButton(this, i, i);
    }
}

UIDropdown::~UIDropdown() {
    // The menu was made with this control as its owner and can still be open, so it is hidden
    // before the control goes.
    if (_menu) _menu->hideMenu();
}

// A missing or empty list gives the range 0 to -1, whose count of zero stops the stepping. The
// value is drawn as a picture without text when the strip has exactly one image per element, as
// with 12 images for 12 values.
void UIDropdown::setValueList(CParameterValueList* list) {
    _valueList = list;
    const int n = numberOfElements();
    _minValue = 0.0f;
    _maxValue = static_cast<float>(n - 1);
    _noText = _backgroundImage && list != nullptr && _backgroundImage->getNumberOfImages() == n;
}

int UIDropdown::numberOfElements() const { return _valueList != nullptr ? _valueList->GetNumberOfElements() : 0; }

// An index outside the list gives the nearest end: with 5 elements, -1 reads element 0 and 9 reads
// element 4. An empty list gives null, which callers must check.
const SParameterValueListElement* UIDropdown::element(int index) const {
    const int n = numberOfElements();
    if (n == 0) return nullptr;
    return _valueList->GetElement(index < 0 ? 0 : (index >= n ? n - 1 : index));
}

// The cast drops the fraction, so a control value of 2.9 is index 2.
int UIDropdown::valueIndex() const { return static_cast<int>(_controlValue); }

void UIDropdown::setValueIndex(int index) { setControlValue(static_cast<float>(index)); }

// setValueIndex comes through here too, so choices from the menu and steps of a drag also switch
// the tab page.
void UIDropdown::setControlValue(float value) {
    UIBaseControl::setControlValue(value);
    if (_multiView != nullptr) _multiView->setSelectedIndex(static_cast<int>(value));
}

// The handlers capture a plain pointer to this control, so the recognizers must not fire after it
// is destroyed.
void UIDropdown::createGestureHandlers() {
    auto tap = std::make_shared<UITapGestureRecognizer>([this](UIGestureRecognizer* r) { handleSingleTap(r); });
    tap->setNumberOfTapsRequired(1);
    addGestureRecognizer(tap);
    auto press = std::make_shared<UILongPressGestureRecognizer>([this](UIGestureRecognizer* r) { handleLongPress(r); });
    press->setMinimumPressDuration(kLongPressSeconds);
    addGestureRecognizer(press);
}

SMenuLooks UIDropdown::menuLooks() const {
    SMenuLooks looks = SMenuLooks::ofEditor(_controller, _backgroundStyle);
    looks.scrollbarWidth = 20;
    return looks;
}

void UIDropdown::createMenu() {
    SMenuLooks looks = menuLooks();
    looks.scrollbarWidth = rootScrollbarWidth();
    const char* name = _preset != nullptr ? _preset->GetParameterName(getControlTag()) : nullptr;
    _menu = UIKWMenu::initWithControl(this, _controller, looks, std::string(name != nullptr ? name : ""));
}

// Each named group becomes one sub-menu, placed where its first element stands and gathering its
// members from the whole list. For elements with the menu names A, A, none, B, A, the top level
// shows sub-menu A with elements 0, 1 and 4, then element 2, then sub-menu B.
void UIDropdown::populateMenuItems() {
    if (_menu) return;
    const int n = numberOfElements();
    const SMenuLooks subLooks = menuLooks();
    createMenu();

    std::vector<uint32_t> subMenus;
    auto addElement = [](UIKWMenu& menu, const SParameterValueListElement& e) {
        menu.addMenuItem(e.displayText, e.value);
        if (e.separatorAfter) menu.addMenuSeparator();
    };
    for (int i = 0; i < n; ++i) {
        const SParameterValueListElement& e = *_valueList->GetElement(i);
        if (e.menu[0] == '\0') {
            addElement(*_menu, e);
            continue;
        }
        if (i > 0 && SameMenu(e.menu, _valueList->GetElement(i - 1)->menu)) continue;
        const uint32_t hash = CStringHelpers::GetHashCode(e.menu);
        bool known = false;
        for (uint32_t h : subMenus) known = known || h == hash;
        if (known) continue;
        if (static_cast<int>(subMenus.size()) == maximumSubMenus()) {
            // Beyond the last sub-menu an element stays choosable at the top level.
            addElement(*_menu, e);
            continue;
        }
        subMenus.push_back(hash);
        auto sub = UIKWMenu::initWithParent(_menu.get(), subLooks, std::string(e.menu));
        // The search can start at i, because an earlier element of the same name would have made
        // the sub-menu already.
        for (int k = i; k < n; ++k) {
            const SParameterValueListElement& other = *_valueList->GetElement(k);
            if (SameMenu(other.menu, e.menu)) addElement(*sub, other);
        }
        _menu->addSubMenu(sub, e.menu);
    }
    // The rows depend on the link at the moment of building, so a menu kept across a change of the
    // link would show the old ones.
    if (!hasMidiMenuItems()) return;
    _menu->addMenuSeparator();
    if (const int controller = _controller != nullptr ? _controller->linkedController(getControlTag()) : -1;
        controller >= 0) {
        _menu->addMenuItem("Remove MIDI Link with CC " + std::to_string(controller), kRemoveMidiLink);
    } else {
        _menu->addMenuItem("MIDI Learn (Preset)", kLearnForPreset);
        _menu->addMenuItem("MIDI Learn (Global)", kLearnGlobally);
    }
}

void UIDropdown::clearMenu() { UIKWMenu::release(_menu, _controller); }

// A notice about another menu is ignored. Letting go of the control's own menu makes the next tap
// build a new one.
void UIDropdown::menuClosing(UIView* menu) {
    if (menu == nullptr || menu != _menu.get()) return;
    _menu.reset();
    _popupMenuShown = false;
}

// A MIDI row counts as handled even without a controller, so its id never goes on to be set as a
// parameter value.
bool UIDropdown::handleMidiMenuItem(int id) {
    const int parameter = getControlTag();
    if (id == kRemoveMidiLink) {
        if (_controller != nullptr) {
            _controller->removeControllerLink(parameter);
            _controller->removeGlobalMidiMapping(parameter);
        }
    } else if (id == kLearnForPreset || id == kLearnGlobally) {
        if (_controller != nullptr) _controller->learnMidiController(parameter, id == kLearnGlobally);
    } else {
        return false;
    }
    // Dropped with the menu, so that the next opening lists the rows that now apply.
    if (_controller != nullptr && _menu) _controller->hideMenu(_menu.get());
    return true;
}

// The MIDI ids are tested before the item is taken as a value, so list values must stay clear of
// 3001 to 3003. The answer is false on every path, also after a change.
bool UIDropdown::updateValueFromMenu(UIView* view) {
    const auto* menu = dynamic_cast<UIKWMenu*>(view);
    const SMenuItem* item = menu != nullptr ? menu->selectedItem() : nullptr;
    if (item == nullptr || handleMidiMenuItem(item->id)) return false;
    // Choosing the current value again opens no edit and sends no notice.
    if (static_cast<float>(item->id) != _controlValue) {
        beginEdit();
        setValueIndex(item->id);
        // The notice goes out between beginEdit and endEdit, so the controller gets the new value
        // while the edit is open.
        if (_controller != nullptr) _controller->onControlValueChanged(this);
        endEdit();
        setNeedsDisplay();
    }
    return false;
}

// A tap toggles the menu: a visible one is closed, otherwise one is built if needed and shown with
// the current element's id marked.
void UIDropdown::handleSingleTap(UIGestureRecognizer*) {
    if (_menu && _menu->isVisible()) {
        if (_controller != nullptr) _controller->hideMenu(_menu.get());
        return;
    }
    populateMenuItems();
    if (!hasMenuEntries() || _controller == nullptr) return;
    _popupMenuShown = true;
    _controller->showMenu(_menu.get(), elementIndex());
}

// The point and value at the start stay fixed for the whole press, and every move is measured from
// them. Cancelled and failed presses end the edit like a normal release, keeping the value
// reached.
void UIDropdown::handleLongPress(UIGestureRecognizer* recognizer) {
    const CGPoint p = recognizer->locationInView(this);
    switch (recognizer->state()) {
        case UIGestureRecognizerStateBegan:
            _touchOrigin = p;
            _lastValue = valueIndex();
            _lastTouchTime = CACurrentMediaTime();
            break;
        case UIGestureRecognizerStateChanged: positionChanged(p); break;
        case UIGestureRecognizerStateEnded:
        case UIGestureRecognizerStateCancelled:
        case UIGestureRecognizerStateFailed: endEdit(); break;
        default: break;
    }
}

// The remainder of a negative number is zero or negative in C++, hence the correction. In the
// range 0 to 4, -1 gives remainder -1 and becomes 4, while 7 becomes 2.
int UIDropdown::wrapIntoRange(int value) const {
    const int low = static_cast<int>(_minValue);
    const int count = static_cast<int>(_maxValue - _minValue + 1);
    if (count <= 0) return value;
    int offset = (value - low) % count;
    if (offset < 0) offset += count;
    return low + offset;
}

// Steps are whole control heights, cut toward zero, so less than one height either way changes
// nothing. With a height of 40 and a start value of 3 in a range of 0 to 7, a finger 90 points
// above the start gives -2 steps and the value 5.
void UIDropdown::positionChanged(CGPoint point) {
    const double height = bounds().size.height;
    // An empty list has nothing to step through.
    if (height <= 0 || static_cast<int>(_maxValue - _minValue + 1) <= 0) return;
    const int steps = static_cast<int>((point.y - _touchOrigin.y) / height);
    const int v = wrapIntoRange(_lastValue - steps);
    // No edit opens until a move reaches a value other than the starting one. Returning to the
    // starting value is still written by the next test, which compares with the current value.
    if (v != _lastValue) beginEdit();
    if (v != valueIndex()) {
        setValueIndex(v);
        setNeedsDisplay();
        if (_controller != nullptr) _controller->onControlValueChanged(this);
    }
}

void UIDropdown::drawStripFrame(int frame) {
    // Cleared first, so that inspectedImageFrame reports no frame when the function returns early.
    m_nDrawnFrame = -1;
    if (!_backgroundImage || _backgroundImage->getNumberOfImages() == 0 || frame < 0) return;
    // Clamped to the strip, as the text is to the list.
    const int last = _backgroundImage->getNumberOfImages() - 1;
    m_nDrawnFrame = frame > last ? last : frame;
    _backgroundImage->setSelectedIndex(m_nDrawnFrame);
    if (UIImagePtr image = _backgroundImage->getSelectedImage()) image->drawInRect(bounds());
}

void UIDropdown::drawElementText(int index, const UIStylePtr& style, bool upperCase) {
    const SParameterValueListElement* e = element(index);
    if (e == nullptr || !style) return;
    if (upperCase) {
        style->drawText(UpperCase(e->displayText), UpperCase(e->suffix), bounds(), false);
    } else {
        style->drawText(e->displayText, e->suffix, bounds(), false);
    }
}

// With one image per value the index picks the frame; otherwise frame 0 serves as the background
// and the text shows the value.
void UIDropdown::drawValue(int index) {
    drawStripFrame(_noText ? index : 0);
    if (!_noText) drawElementText(index, _backgroundStyle, false);
}

void UIDropdown::drawRect(CGRect) {
    drawValue(elementIndex());
    if (drawsMidiFrame()) drawMidiFrame();
}

void UIDropdown::drawMidiFrame() {
    if (_controller != nullptr && _controller->linkedController(getControlTag()) >= 0) {
        const int radius = _backgroundStyle ? _backgroundStyle->getRoundedRectRadius() : 0;
        // The frame is twice the style's line width, rounded down: 1.25 gives 2 and 1.5 gives 3.
        // Without a style it is 2.
        const int width =
            static_cast<int>(std::floor(2 * (_backgroundStyle ? _backgroundStyle->getLineWidth() : 1.0f)));
        UIHelpers::drawRectangle(bounds(), radius, _midiCCColor, width);
    }
}

std::optional<int> UIDropdown::inspectedImageFrame() const {
    if (m_nDrawnFrame < 0) return std::nullopt;
    return m_nDrawnFrame;
}
