// A pop-up button that opens a named dialog of the skin with a parameter group of the live preset:
// a modal one on every touch, a non-modal one on the first touch and closed on the next.
#include "ui/framework/UIPopupDialogButton.h"

#include "foundation/CLivePresetInterface.h"
#include "ui/framework/UIEditorInterface.h"

namespace {

CChunkInstance* GroupOfLivePreset(UIEditorInterface* editor, const std::string& name) {
    CLivePresetInterface* preset = editor != nullptr ? LivePresetInterface(editor->getPreset()) : nullptr;
    return preset != nullptr ? preset->GetChunkInstance(name.empty() ? nullptr : name.c_str()) : nullptr;
}

}  // namespace

UIPopupDialogButton::UIPopupDialogButton(CGRect frame, UIImageListPtr backgroundImage, UIEditorInterface* editor,
                                         std::string viewName, const std::string& parameterGroup,
                                         std::string dialogName, int popupLeft, int popupTop, std::string buttonText,
                                         UIStylePtr buttonOnStyle, UIStylePtr buttonOffStyle, bool isModal)
    : UIPopupButton(frame, std::move(backgroundImage), GroupOfLivePreset(editor, parameterGroup), nullptr, editor,
                    std::move(viewName), std::move(buttonOffStyle), std::move(buttonOnStyle), std::move(buttonText)),
      _dialogName(std::move(dialogName)),
      _popupLeft(popupLeft),
      _popupTop(popupTop),
      _isModal(isModal),
      _parameterGroup(GroupOfLivePreset(editor, parameterGroup)) {}

void UIPopupDialogButton::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    UIPopupButton::touchesBegan(touches, event);
    if (_controller == nullptr) return;
    // A dialog that left by its own close box leaves the button released, so that the next
    // touch opens it again instead of closing what is no longer there.
    if (_pressed) {
        std::shared_ptr<UIView> dialog = _dialog.lock();
        if (!dialog || dialog->superview() == nullptr) _pressed = false;
    }
    if (_isModal || !_pressed) {
        setPressed(true);
        setNeedsDisplay();
        UIView* dialog = _controller->showDialog(
            _dialogName, _parameterGroup, CGPointMake(static_cast<double>(_popupLeft), static_cast<double>(_popupTop)),
            _isModal, this, false);
        _dialog = dialog != nullptr ? dialog->weak_from_this() : std::weak_ptr<UIView>();
        return;
    }
    setPressed(false);
    setNeedsDisplay();
    if (std::shared_ptr<UIView> dialog = _dialog.lock()) _controller->closeDialog(dialog.get());
    _dialog.reset();
}
