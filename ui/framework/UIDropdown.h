// Shows and edits a discrete parameter from its value list: the value as text or as a frame of
// its strip, an orange frame while a MIDI controller is linked, a pop-up menu of the values
// (grouped into sub-menus by their menu names, then the MIDI-learn items) on a tap, stepping
// through the values on a press-and-hold and a vertical drag; it can drive a tab view whose
// pages are its values. The base of the semitone, octave and insert-effect dropdowns and of the
// skin chooser.
#pragma once

#include <memory>
#include <optional>

#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UIStyle.h"

class CParameterValueList;
class UIGestureRecognizer;
class UIKWMenu;
class UIMultiview;
struct SMenuLooks;
struct SParameterValueListElement;

class UIDropdown : public UIBaseControl {
public:
    // The menu ids of the MIDI-learn rows.
    static constexpr int kLearnForPreset = 3001;
    static constexpr int kLearnGlobally = 3002;
    static constexpr int kRemoveMidiLink = 3003;
    static constexpr int kMaximumSubMenus = 64;
    static constexpr double kLongPressSeconds = 0.5;

    UIDropdown(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
               UIEditorInterface* editor, std::string viewName, UIStylePtr backgroundStyle,
               UIMultiview* multiView = nullptr);
    ~UIDropdown() override;

    const char* className() const override { return "UIDropdown"; }
    bool isTypeOf(const std::string& name) const override {
        return name == "Dropdown" || UIBaseControl::isTypeOf(name);
    }

    // The base behaviour, then the tab view shows the page of the value.
    void setControlValue(float value) override;

    // Builds the menu unless there is one.
    virtual void populateMenuItems();
    void clearMenu();
    UIKWMenu* getMenu() const { return _menu.get(); }
    void menuClosing(UIView* menu) override;
    bool updateValueFromMenu(UIView* menu) override;

    virtual void handleSingleTap(UIGestureRecognizer* recognizer);
    virtual void handleLongPress(UIGestureRecognizer* recognizer);
    // A step of the press-and-hold drag: one value per control height, up raises, wrapping.
    virtual void positionChanged(CGPoint point);

    void drawRect(CGRect rect) override;
    std::optional<int> inspectedImageFrame() const override;

    const CParameterValueList* getValueList() const { return _valueList; }
    bool getNoText() const { return _noText; }

protected:
    // The value the menu, the drag and the drawing work on: the list index for the dropdown.
    virtual int valueIndex() const;
    virtual void setValueIndex(int index);
    // The list element drawn, before clamping to the list.
    virtual int elementIndex() const { return valueIndex(); }
    // The orange frame of a linked controller.
    virtual bool drawsMidiFrame() const { return true; }
    // That frame over the bounds while a MIDI controller is linked to the tag.
    void drawMidiFrame();
    // Sets the list and the value range 0 to N - 1; _noText follows.
    virtual void setValueList(CParameterValueList* list);
    int numberOfElements() const;
    const SParameterValueListElement* element(int index) const;
    // The learn and link rows of the menu; answers whether the id was one of them.
    bool handleMidiMenuItem(int id);
    // Wraps a value into [_minValue, _maxValue]; the value itself when the range is empty.
    int wrapIntoRange(int value) const;
    // A frame of the strip over the bounds, clamped to the strip; none below 0.
    void drawStripFrame(int frame);
    // The element's display text, or its short text where that does not fit, over the bounds.
    void drawElementText(int index, const UIStylePtr& style, bool upperCase);
    // The strip frame of the element (or frame 0 under the text) and the text.
    void drawValue(int index);
    void createGestureHandlers();
    // The menu looks from the editor's registry, the control's style where one is missing; the
    // scrollbar width of a sub-menu.
    SMenuLooks menuLooks() const;
    // An empty menu with the top menu's looks, titled with the tag's parameter name.
    void createMenu();
    // What the menu holds besides the values: the scrollbar of the top menu, how many sub-menus
    // at most, and the MIDI-learn rows at its end.
    virtual int rootScrollbarWidth() const { return 22; }
    virtual int maximumSubMenus() const { return kMaximumSubMenus; }
    virtual bool hasMidiMenuItems() const { return true; }
    // Whether a tap has a menu to open: none for an empty list.
    virtual bool hasMenuEntries() const { return numberOfElements() > 0; }

    CParameterValueList* _valueList = nullptr;
    UIStylePtr _backgroundStyle;
    std::shared_ptr<UIKWMenu> _menu;
    UIMultiview* _multiView = nullptr;  // not owned
    CGPoint _touchOrigin;
    double _lastTouchTime = 0.0;
    int32_t _lastValue = 0;
    bool _noText = false;
    float _minValue = 0.0f;
    float _maxValue = 0.0f;
    UIColorPtr _midiCCColor;
    int m_nDrawnFrame = -1;
};
