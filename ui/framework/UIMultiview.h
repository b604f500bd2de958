// A tab view: pages of which one is shown, switched by the page buttons that register with it,
// by the controller, or by a sideways swipe that slides the next page in.
#pragma once

#include <string>
#include <vector>

#include "ui/framework/UIBaseView.h"
#include "ui/framework/UIViewContainer.h"

class UIBaseControl;

struct SMultiViewButtonInfo {
    UIBaseControl* pButton = nullptr;
    int32_t buttonIndex = 0;  // the button value that stands for the page
    int32_t viewIndex = 0;    // the page
};

class UIMultiview : public UIBaseView {
public:
    static constexpr int kMaximumButtons = 64;
    static constexpr float kSlideSeconds = 0.3f;

    // The id names the tab view in the skin; the view does not use it.
    UIMultiview(CGRect frame, std::string id, UIEditorInterface* editor, std::string viewName = "",
                bool allowSwipe = false);

    const char* className() const override { return "UIMultiview"; }

    void addChildView(const std::shared_ptr<UIViewContainer>& page);
    void addButton(UIBaseControl* button, int buttonIndex, int viewIndex);
    void updateButton(UIBaseControl* button, int buttonIndex, int viewIndex);
    // A page button changed its value.
    void onButtonValueChanged(UIBaseControl* button);
    // Shows a page without a slide; -1 shows none.
    void setSelectedIndex(int index);
    // Shows the page of the page button with that view name; no such button changes nothing.
    void setSelectedIndexWithButtonName(const std::string& name);
    int getSelectedIndex() const { return _selectedIndex; }
    UIBaseControl* getSelectedButton() const { return _selectedButton; }
    const std::vector<std::shared_ptr<UIViewContainer>>& getChildViews() const { return _childViews; }
    // The controls registered to show pages, each with its button value and page.
    const std::vector<SMultiViewButtonInfo>& getButtons() const { return _buttonsInfo; }

    void swipeLeftAction();
    void swipeRightAction();
    bool animate() override;

    UIView* hitTest(CGPoint point, UIEvent* event) override;

private:
    const SMultiViewButtonInfo* firstEntryForPage(int page) const;
    void startSlide(int next, int type, double x);
    // The page buttons follow a page change: the old one released, the new one marked.
    UIBaseControl* markButtonOfPage(int page);

    int32_t _nextIndex = -1;
    int32_t _selectedIndex = -1;
    bool _callingSetSelectedIndex = false;
    bool _callingControlValueChanged = false;
    bool _allowSwipe;
    UIBaseControl* _selectedButton = nullptr;
    std::vector<SMultiViewButtonInfo> _buttonsInfo;
    std::vector<std::shared_ptr<UIViewContainer>> _childViews;
    std::shared_ptr<UIViewContainer> _currentView;
    std::shared_ptr<UIViewContainer> _nextView;
    float _animationTime = kSlideSeconds;
    int32_t _animationType = 0;
};
