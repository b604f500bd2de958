// A view bound to one preset parameter or to several, through tags resolved inside a parameter
// group of the live preset: its value, the edit protocol with the controller, and the state of
// a modulation source dragged onto it and of its pop-up menu.
#pragma once

#include <string>
#include <vector>

#include "ui/framework/UIBaseView.h"
#include "ui/framework/UIInspectable.h"

class CChunkInstance;
class CLivePresetInterface;

class UIBaseControl : public UIBaseView, public UIInspectable {
public:
    static constexpr int kStateSelected = 1;   // the selected page button of a tab container
    static constexpr int kStateDragHover = 2;  // a dragged item hovers over the control

    // One parameter: a null group is the preset's root group; a null tag binds to index 0.
    UIBaseControl(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                  UIEditorInterface* editor, std::string viewName = "");
    // Several parameters of one group, none of the tags null.
    UIBaseControl(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* const* tags,
                  int numberOfTags, UIEditorInterface* editor, std::string viewName = "");
    ~UIBaseControl() override;

    const char* className() const override { return "UIBaseControl"; }
    // The class's own name for callers that test what kind of control they hold.
    virtual bool isTypeOf(const std::string& name) const { return name == "Control"; }

    int getControlTag() const { return _controlTag; }
    // With several tags, a tag among them makes its entry the current one.
    virtual void setControlTag(int tag);
    float getControlValue() const { return _controlValue; }
    // An equal value changes nothing. Controls that show the value their own way replace it.
    virtual void setControlValue(float value);
    float getDefaultValue() const { return _defaultValue; }
    int getControlState() const { return _controlState; }
    void setControlState(int state);
    int getModulationSource() const { return _modulationSource; }
    virtual void setModulationSource(int source);
    bool getPopupMenuShown() const { return _popupMenuShown; }
    void setPopupMenuShown(bool shown) { _popupMenuShown = shown; }
    virtual void menuClosing(UIView* /*menu*/) { _popupMenuShown = false; }
    // An item of the control's menu was chosen; answers whether the menu may close.
    virtual bool updateValueFromMenu(UIView* /*menu*/) { return false; }
    bool getCanBeDragged() const { return _canBeDragged; }
    void setCanBeDragged(bool canBeDragged) { _canBeDragged = canBeDragged; }
    virtual bool canDragFrom(UIBaseControl* /*control*/) { return false; }
    virtual void dragBegan(UIBaseControl* control, CGPoint point);
    // Null when the hover ended, the dragged control when it was dropped here.
    virtual void dragEnded(UIBaseControl* control);
    // The row a control drags (the preset list's); -1 for a control that drags no rows.
    virtual int getDraggedItemIndex() const { return -1; }

    void beginEdit();
    void endEdit();
    void cancelEdit();
    bool isEditing() const { return _isEditing; }
    // Every bound parameter back to its default, as one edit.
    void resetToDefaultValue();

    bool isMidiListener() const { return _isMidiListener; }
    const std::vector<int>& getControlTags() const { return _controlTags; }
    const std::vector<float>& getControlValues() const { return _controlValues; }
    int getNumberOfTags() const { return _numberOfTags; }
    CLivePresetInterface* getPreset() const { return _preset; }

    void getTooltipName(char* name, char* value) override;
    void drawRect(CGRect rect) override;

    // The frame of a strip of `frames` frames that shows a value: the value is taken as 0 to 1
    // whatever it is, since automation, undo or an old preset can push anything.
    static int FrameForValue(float value, int frames);

    std::optional<double> inspectedValue() const override { return _controlValue; }
    std::optional<int> inspectedImageFrame() const override;

protected:
    // Frame `frame` of the background strip over the bounds (clamped to the strip); nothing
    // without a strip.
    void drawBackgroundFrame(CGRect rect, int frame);

    int32_t _controlTag = 0;
    float _controlValue = 0.0f;
    float _defaultValue = 0.0f;
    int32_t _controlState = 0;
    int32_t _modulationSource = 0;
    bool _isMidiListener = false;
    bool _isEditing = false;
    bool _canBeDragged = true;
    bool _popupMenuShown = false;
    std::vector<int> _controlTags;
    std::vector<float> _controlValues;
    int32_t _numberOfTags = 1;
    CLivePresetInterface* _preset = nullptr;
    int32_t _currentParameterIndex = 0;

    // The value the preset holds at the index (0 for one that is no preset value), read through
    // the editor (UIEditorInterface::readPreset): a render or a restore writes the cells meanwhile.
    float valueOf(int index) const;

private:
    CChunkInstance* resolveGroup(CChunkInstance* group) const;
    int resolveTag(CChunkInstance* group, const char* tag) const;
    float defaultOf(int index) const;

    int m_nDrawnFrame = -1;
};
