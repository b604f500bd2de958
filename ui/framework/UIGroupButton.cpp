// One button of a radio group, also a tab view's page button: a tap gives the group's parameter
// this button's value; it shows itself selected while the value is its own.
#include "ui/framework/UIGroupButton.h"

#include "platform/uikit/UITapGestureRecognizer.h"
#include "ui/framework/UIButtonHelpers.h"
#include "ui/framework/UIEditorInterface.h"
#include "ui/framework/UIMultiview.h"

namespace {

bool HasTwoFrames(const UIImageListPtr& strip) { return strip && strip->getNumberOfImages() == 2; }

}  // namespace

UIGroupButton::UIGroupButton(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                             UIEditorInterface* editor, std::string viewName, float buttonValue, UIStylePtr offStyle,
                             UIStylePtr onStyle, std::string buttonText, UIMultiview* multiView, int multiViewIndex)
    : UIBaseControl(frame, backgroundImage, group, tag, editor, std::move(viewName)),
      _buttonValue(buttonValue),
      _offStyle(std::move(offStyle)),
      _onStyle(std::move(onStyle)),
      _multiViewIndex(multiViewIndex),
      _buttonText(std::move(buttonText)),
      _noText(HasTwoFrames(backgroundImage)) {
    setOpaque(false);
    setMultiView(multiView);
    createGestureHandlers();
}

UIGroupButton::UIGroupButton(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                             UIEditorInterface* editor, std::string viewName, float buttonValue, UIMultiview* multiView,
                             int multiViewIndex)
    : UIGroupButton(frame, std::move(backgroundImage), group, tag, editor, std::move(viewName), buttonValue, nullptr,
                    nullptr, "", multiView, multiViewIndex) {
    _noText = true;
}

UIGroupButton::UIGroupButton(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                             UIEditorInterface* editor, std::string viewName, float buttonValue, UIStylePtr offStyle,
                             UIStylePtr onStyle, std::string buttonText)
    : UIGroupButton(frame, std::move(backgroundImage), group, tag, editor, std::move(viewName), buttonValue,
                    std::move(offStyle), std::move(onStyle), std::move(buttonText), nullptr,
                    static_cast<int>(buttonValue)) {}

UIGroupButton::UIGroupButton(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                             UIEditorInterface* editor, std::string viewName, float buttonValue)
    : UIGroupButton(frame, std::move(backgroundImage), group, tag, editor, std::move(viewName), buttonValue, nullptr,
                    nullptr, "", nullptr, static_cast<int>(buttonValue)) {}

void UIGroupButton::createGestureHandlers() {
    auto tap = std::make_shared<UITapGestureRecognizer>([this](UIGestureRecognizer* recognizer) {
        if (recognizer->state() == UIGestureRecognizerStateEnded) handleSingleTap(recognizer->locationInView(this));
    });
    addGestureRecognizer(tap);
}

void UIGroupButton::setMultiView(UIMultiview* multiView) {
    _multiView = multiView;
    if (_multiView != nullptr) _multiView->addButton(this, static_cast<int>(_buttonValue), _multiViewIndex);
}

void UIGroupButton::setControlValue(float value) {
    const bool becomesOwn = value != _controlValue && value == _buttonValue;
    UIBaseControl::setControlValue(value);
    if (becomesOwn && _multiView != nullptr) _multiView->onButtonValueChanged(this);
}

void UIGroupButton::handleSingleTap(CGPoint) {
    beginEdit();
    setControlValue(_buttonValue);
    if (_controller != nullptr) _controller->onControlValueChanged(this);
    endEdit();
}

void UIGroupButton::drawRect(CGRect rect) {
    const bool selected = isSelectedButton();
    if (_backgroundImage) {
        drawBackgroundFrame(rect, _noText && selected ? 1 : 0);
        if (_noText) return;
    }
    UIButtonHelpers::DrawText(_buttonText, bounds(), _onStyle, _offStyle, selected);
}
