// One LFO's shape as a graph: a tap opens the menu of single-cycle waveforms, a horizontal drag
// moves its phase and a vertical drag its level, and while it runs a marker rides the curve where
// the last voice's LFO stands.
#include "ui/views/UILFOWaveformDropdown.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/CChunkInstance.h"
#include "foundation/CLivePresetInterface.h"
#include "platform/coregraphics/CGContext.h"
#include "platform/uikit/MediaClock.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UITouch.h"
#include "ui/framework/UIEditorInterface.h"
#include "ui/framework/UIHelpers.h"
#include "ui/framework/UIKWMenu.h"
#include "ui/views/CDSPDisplayHelpers.h"

namespace {

// Draws the curve from six control values: render() fills _renderBuffer with two floats per
// column, drawRect() paints them, and getWaveformY() reads the same buffer to put the marker on
// the line, so it depends on a render() having run. animate() only tracks the marker's column. A
// touch opens an edit in touchesBegan(); a drag closes it in touchesEnded(), while a click hands
// over to the menu. The menu is built on demand and dropped when it closes, with m_menuIds turning
// its item ids into waveform numbers.
constexpr int kWaveforms = 6;

}  // namespace

// Tags past the sixth are ignored. value() indexes _controlValues without a bounds check, so
// positions 0 to 5 must exist there before anything is drawn or touched.
UILFOWaveformDropdown::UILFOWaveformDropdown(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group,
                                             const char* const* tags, int numberOfTags, UIEditorInterface* editor,
                                             std::string viewName, UIStylePtr textStyle)
    : UIBaseControl(frame, std::move(backgroundImage), group, tags, std::min(numberOfTags, kNumberOfTags), editor,
                    std::move(viewName)),
      _backgroundStyle(std::move(textStyle)) {
    // The LFO's group is named by the first tag's two-letter prefix.
    if (_preset != nullptr && numberOfTags > 0 && tags[0] != nullptr && std::strlen(tags[0]) >= 2) {
        const std::string prefix(tags[0], 2);
        // If no chunk has this name, the source index keeps its initial -1, and animate() passes
        // that on to the controller.
        if (CChunkInstance* chunk = _preset->GetChunkInstance(prefix.c_str())) {
            _modulationSourceIndex = chunk->GetModulationSourceIndex();
        }
    }
    UIColorPtr base;
    if (UIColorPtr color = _controller != nullptr ? _controller->getColorLook("ModulatorColor") : nullptr) {
        base = UIHelpers::GetColor(color, 1.0f, 0.7f);
    }
    _modulatorFillColor = UIHelpers::GetColor(base, 1.1f, 0.75f);
    _modulatorFrameColor = UIHelpers::GetColor(base, 0.9f, 0.5f);
    setOpaque(false);
    startAnimation();
}

// The controller works with a raw pointer to the menu, so a menu still on show is hidden before
// _menu releases it. The comparison keeps this view from closing a menu that belongs to another
// control.
UILFOWaveformDropdown::~UILFOWaveformDropdown() {
    if (_menu && _controller != nullptr && _controller->getCurrentMenu() == _menu.get())
        _controller->hideMenu(_menu.get());
}

// The inset is twice the line width on each side: a view 100 wide with a line of 1 leaves 96.
// Rendering, marker and drags all measure by this rectangle, so they must keep sharing it.
CGRect UILFOWaveformDropdown::graphRect() const {
    const float line = _backgroundStyle ? _backgroundStyle->getLineWidth() : 0.0f;
    return CGRectInset(bounds(), 2.0 * line, 2.0 * line);
}

void UILFOWaveformDropdown::render() {
    const CGRect r = graphRect();
    // A width of 96 gives 97 points, both edges included. The upper clamp keeps the pairs inside
    // _renderBuffer, and the lower one leaves a point to read even when the rectangle is empty.
    _renderedPoints = std::clamp(static_cast<int>(r.size.width) + 1, 1, kMaxGraphPoints);
    CDSPDisplayHelpers::RenderLFOResponse(_renderBuffer, _renderedPoints, static_cast<int>(value(kWaveform)),
                                          value(kPolarity) > 0, value(kLevel), value(kRandomness), value(kSteps),
                                          value(kPhase));
}

// Maps the second float of a column's pair to a y coordinate, which grows downwards. With top 1
// and bottom 101, a value of 0 lands at 51 when the polarity is on (range -1 to 1) and at 101 when
// it is off (range 0 to 1). Columns outside the rendered ones take the nearest end.
float UILFOWaveformDropdown::getWaveformY(int x, float top, float bottom) const {
    const int column = std::clamp(x, 0, std::max(0, _renderedPoints - 1));
    const float v = _renderBuffer[2 * column + 1];
    const float minimum = value(kPolarity) > 0 ? -1.0f : 0.0f;
    return bottom - (v - minimum) / (1.0f - minimum) * (bottom - top);
}

bool UILFOWaveformDropdown::animate() {
    const float position =
        _controller != nullptr ? _controller->getLastVoiceLfoPosition(_modulationSourceIndex) : -1.0f;
    // The sign is tested before the cast, because truncation would turn a small negative position
    // into column 0. At width 96, position 0.25 is column 24. Comparing whole columns avoids a
    // redraw when the marker would not move.
    const int x = position < 0.0f ? -1 : static_cast<int>(position * static_cast<int>(graphRect().size.width));
    if (x != _realtimeXPosition) {
        _realtimeXPosition = x;
        setNeedsDisplay();
    }
    return true;
}

void UILFOWaveformDropdown::drawRect(CGRect) {
    const CGRect b = bounds(), r = graphRect();
    if (_backgroundImage && _backgroundImage->getNumberOfImages() > 0) {
        if (UIImagePtr image = _backgroundImage->getSelectedImage()) image->drawInRect(b);
    }
    if (!_backgroundStyle) return;
    // The curve is computed anew on each draw, so it follows the control values without a cache to
    // invalidate.
    render();
    // The lower end of this scale must match the minimum in getWaveformY(), or the marker leaves
    // the curve.
    _backgroundStyle->drawGraph(_renderBuffer, b, value(kPolarity) > 0 ? -1.0f : 0.0f, 1.0f, 0.0f, "");
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (_realtimeXPosition < 0 || c == nullptr) return;
    const float y = getWaveformY(_realtimeXPosition, static_cast<float>(r.origin.y + 1),
                                 static_cast<float>(r.origin.y + r.size.height - 1));
    // _modulationRectSize serves as a radius, so its 5 makes a dot 10 across.
    const double radius = _modulationRectSize;
    const CGRect dot = CGRectMake(r.origin.x + 1 + _realtimeXPosition - radius, y - radius, 2 * radius, 2 * radius);
    CGContextSetFillColorWithColor(c, _modulatorFillColor->CGColor());
    CGContextFillEllipseInRect(c, dot);
    CGContextSetStrokeColorWithColor(c, _modulatorFrameColor->CGColor());
    CGContextSetLineWidth(c, 1);
    CGContextStrokeEllipseInRect(c, dot);
}

void UILFOWaveformDropdown::populateMenuItems() {
    if (_menu) return;
    m_menuIds.clear();
    SMenuLooks looks = SMenuLooks::ofEditor(_controller, _backgroundStyle);
    looks.lineHeight = std::max(20, looks.lineHeight);
    looks.scrollbarWidth = 20;
    const char* name = _preset != nullptr ? _preset->GetParameterName(_controlTags[kWaveform]) : nullptr;
    _menu = UIKWMenu::initWithControl(this, _controller, looks, std::string(name != nullptr ? name : ""));
    if (_controller == nullptr) return;
    int id = 0;
    for (const UIEditorInterface::SWaveformMenuEntry& e : _controller->getWaveformMenuEntries(kWaveforms)) {
        // Ids count up from 0 in step with m_menuIds, across all sub-menus: if the fourth entry
        // has the value 17, its id is 3 and m_menuIds[3] is 17.
        UIKWMenu::subMenuOfPath(*_menu, e.path).addMenuItem(e.name, id++);
        m_menuIds.push_back(e.value);
    }
}

int UILFOWaveformDropdown::markedMenuId() const {
    const auto waveform = static_cast<int>(value(kWaveform));
    for (size_t id = 0; id < m_menuIds.size(); ++id) {
        if (m_menuIds[id] == waveform) return static_cast<int>(id);
    }
    // No entry carries the current waveform, so there is no id to mark.
    return -1;
}

void UILFOWaveformDropdown::handleSingleTap() {
    populateMenuItems();
    if (_controller == nullptr) return;
    if (_menu->isVisible()) {
        // menuClosing() drops _menu, so nothing here may use it after the hide.
        _controller->hideMenu(_menu.get());
        return;
    }
    _popupMenuShown = true;
    _controller->showMenu(_menu.get(), markedMenuId());
}

bool UILFOWaveformDropdown::updateValueFromMenu(UIView* menu) {
    const auto* kwMenu = dynamic_cast<UIKWMenu*>(menu);
    const SMenuItem* item = kwMenu != nullptr ? kwMenu->selectedItem() : nullptr;
    if (item == nullptr || item->id < 0 || item->id >= static_cast<int>(m_menuIds.size())) return false;
    const int waveform = m_menuIds[static_cast<size_t>(item->id)];
    // touchesBegan() left the phase as the current tag; without this switch the waveform number
    // would be written to the phase.
    setControlTag(_controlTags[kWaveform]);
    beginEdit();
    // The waveform is loaded before its number is set and announced.
    if (_controller != nullptr) _controller->loadWaveform(kWaveforms, waveform);
    setControlValue(static_cast<float>(waveform));
    if (_controller != nullptr) _controller->onControlValueChanged(this);
    endEdit();
    setNeedsDisplay();
    return false;
}

void UILFOWaveformDropdown::menuClosing(UIView* menu) {
    // Other menus are ignored. Dropping its own makes the next tap build a new one with the
    // controller's current entries.
    if (menu != _menu.get()) return;
    _popupMenuShown = false;
    _menu.reset();
}

void UILFOWaveformDropdown::touchesBegan(const UITouchSet& touches, UIEvent*) {
    UITouch* touch = touches.anyObject();
    if (touch == nullptr) return;
    _initialTouchPoint = _lastTouchPoint = touch->locationInView(this);
    _initialTouchTime = _lastTouchTime = CACurrentMediaTime();
    // Drags are measured from these starting values.
    _initialValueX = value(kPhase);
    _initialValueY = value(kLevel);
    setControlTag(_controlTags[kPhase]);
    beginEdit();
}

void UILFOWaveformDropdown::touchesMoved(const UITouchSet& touches, UIEvent*) {
    UITouch* touch = touches.anyObject();
    if (touch == nullptr) return;
    const CGPoint p = touch->locationInView(this);
    const CGRect r = graphRect();
    // Distances run from the first touch, not the previous one, so rounding does not add up, and a
    // finger that overshoots the top finds the old level again on its way back.
    const double dx = p.x - _initialTouchPoint.x, dy = p.y - _initialTouchPoint.y;
    // Dragging right moves the curve right, which is an earlier phase; a drag of a whole width
    // is one whole cycle.
    double phase = r.size.width > 0 ? _initialValueX - dx / r.size.width : _initialValueX;
    // Wraps the phase into one cycle: from 0.1, a drag right by 0.3 of the width gives -0.2, which
    // becomes 0.8.
    phase -= std::floor(phase);
    // Moving up makes dy negative and so raises the level: 10 up in a height of 50 takes 0.5 to
    // 0.7. Unlike the phase, the level stops at its ends.
    const double level = std::clamp(r.size.height > 0 ? _initialValueY - dy / r.size.height : _initialValueY, 0.0, 1.0);
    setControlTag(_controlTags[kPhase]);
    setControlValue(static_cast<float>(phase));
    if (_controller != nullptr) _controller->onControlValueChanged(this);
    // The tag selects which parameter the next value goes to, so it is set again before the level.
    setControlTag(_controlTags[kLevel]);
    setControlValue(static_cast<float>(level));
    if (_controller != nullptr) _controller->onControlValueChanged(this);
    _lastTouchPoint = p;
    _lastTouchTime = CACurrentMediaTime();
}

void UILFOWaveformDropdown::touchesEnded(const UITouchSet& touches, UIEvent*) {
    if (UITouch* touch = touches.anyObject()) _lastTouchPoint = touch->locationInView(this);
    _lastTouchTime = CACurrentMediaTime();
    if (UIHelpers::IsClick(_lastTouchTime - _initialTouchTime, _initialTouchPoint, _lastTouchPoint)) {
        // The edit stays open until a choice in the menu ends it.
        handleSingleTap();
    } else {
        endEdit();
        setNeedsDisplay();
    }
}

void UILFOWaveformDropdown::touchesCancelled(const UITouchSet&, UIEvent*) {
    cancelEdit();
    setNeedsDisplay();
}
