// A pop-up button that opens a named dialog of the skin with a parameter group of the live
// preset: a modal one on every touch, a non-modal one on the first touch and closed on the next.
#pragma once

#include <memory>
#include <string>

#include "ui/framework/UIPopupButton.h"

class UIPopupDialogButton : public UIPopupButton {
public:
    // popupLeft and popupTop -1 centre the dialog. The button binds to no parameter.
    UIPopupDialogButton(CGRect frame, UIImageListPtr backgroundImage, UIEditorInterface* editor, std::string viewName,
                        const std::string& parameterGroup, std::string dialogName, int popupLeft, int popupTop,
                        std::string buttonText, UIStylePtr buttonOnStyle, UIStylePtr buttonOffStyle, bool isModal);

    const char* className() const override { return "UIPopupDialogButton"; }
    bool isTypeOf(const std::string& name) const override { return name == "PopupDialogButton"; }

    const std::string& getDialogName() const { return _dialogName; }
    CChunkInstance* getParameterGroup() const { return _parameterGroup; }
    // The dialog it opened while that dialog lives, else null.
    UIView* getDialog() const { return _dialog.lock().get(); }

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;

private:
    std::string _dialogName;
    int32_t _popupLeft;
    int32_t _popupTop;
    bool _isModal;
    CChunkInstance* _parameterGroup;
    // Weak: the dialog may close and go by its own close box.
    std::weak_ptr<UIView> _dialog;
};
