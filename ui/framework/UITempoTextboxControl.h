// The tempo of the standalone app: shown with one decimal, changed by dragging up and down, and
// typed into a small field that a tap opens; the editor disables it while the tempo comes from
// elsewhere.
#pragma once

#include <memory>
#include <string>

#include "platform/uikit/UITextField.h"
#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UIStyle.h"

class UITempoTextboxControl : public UIBaseControl {
public:
    static constexpr double kMinimumTempo = 10.0;
    static constexpr double kMaximumTempo = 240.0;

    UITempoTextboxControl(CGRect frame, UIEditorInterface* editor, const char* tag, std::string viewName,
                          UIStylePtr backgroundStyle, UIStylePtr disabledStyle);

    const char* className() const override { return "UITempoTextboxControl"; }

    // Held within 10 to 240 beats per minute.
    void setTempo(double tempo);
    double getTempo() const { return _tempo; }
    const std::string& getTempoText() const { return _tempoText; }
    void setDisabled(bool disabled);
    bool getDisabled() const { return _disabled; }
    // Kept for the editor, not drawn.
    const std::string& getText() const { return _text; }
    void setText(const std::string& text) { _text = text; }
    // The typing field while it is open, else null.
    UITextField* getTextField() const { return _textField.get(); }

    void createTextfield();
    void removeTextfield();
    // The typed number, when above 0, becomes the tempo and is reported; the field closes.
    void returnPressed();

    void drawRect(CGRect rect) override;
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;

private:
    std::shared_ptr<UITextField> _textField;
    std::string _tempoText;
    UIStylePtr _backgroundStyle;
    UIStylePtr _disabledStyle;
    bool _disabled = false;
    bool _editingTextbox = false;
    double _tempo = 0.0;
    CGPoint _touchOrigin{};
    double _initialTempo = 0.0;
    double _initialTouchTime = 0.0;
    std::string _text;
};
