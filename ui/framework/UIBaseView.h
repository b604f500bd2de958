// What every view of the editor has in common: an optional background strip, the editor
// controller, a registration under a view name, a share in the controller's animation tick,
// the tab container's page notifications and the tooltip and MIDI hooks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "platform/uikit/UIControl.h"
#include "ui/framework/UIImageList.h"

class UIEditorInterface;

class UIBaseView : public UIControl {
public:
    // initWithFrame:BackgroundImage:Editor:ViewName:. A frame of no width or height takes the
    // strip's; the size is then truncated to whole points. Make views with Create so that a
    // named view registers with the controller.
    UIBaseView(CGRect frame, UIImageListPtr backgroundImage, UIEditorInterface* editor, std::string viewName = "");

    // Makes a view and registers it under its view name, which needs the view's own pointer.
    template <typename T, typename... Args>
    static std::shared_ptr<T> Create(Args&&... args) {
        auto view = std::make_shared<T>(std::forward<Args>(args)...);
        view->registerViewName();
        view->relistAnimation();
        return view;
    }

    const char* className() const override { return "UIBaseView"; }

    // The frame a view of the strip takes: no width or height takes the strip frame's, and
    // the size is truncated to whole points.
    static CGRect SizedFrame(CGRect frame, const UIImageListPtr& strip);

    UIEditorInterface* getEditor() const { return _controller; }
    const UIImageListPtr& getBackgroundImage() const { return _backgroundImage; }
    // Does not redraw.
    void setBackgroundImage(UIImageListPtr image) { _backgroundImage = std::move(image); }
    const std::string& getViewName() const { return m_strViewName; }

    void startAnimation();
    void stopAnimation();
    // Stops the animation of the view and of every view below it: what leaves the screen (a
    // closing menu or dialog) leaves the controller's animation tick with it.
    static void StopAnimationsIn(UIView& view);
    bool getAnimating() const { return _isAnimating; }
    // One step of the controller's tick; answers whether the view stays animated.
    virtual bool animate() { return false; }

    // The view's tab page became visible or hidden.
    virtual void attachedToMultiview() {}
    virtual void detachedFromMultiview() {}

    void drawRect(CGRect rect) override;

    // Two caller buffers of 128 bytes.
    virtual void getTooltipName(char* name, char* value);
    // A MIDI event shown in the editor; answers whether the view used it.
    virtual bool processMidiMessage(int16_t message, int16_t channel, int16_t data1, int16_t data2, int16_t layerIndex,
                                    int16_t arpStep, float songPosition);

protected:
    void registerViewName();
    // A view that started animating in its constructor is listed again now that it has an
    // owner, so that the controller's tick can tell when that owner lets it go.
    void relistAnimation();

    double _firstAnimationTime = 0.0;
    double _lastAnimationTime = 0.0;
    bool _isAnimating = false;
    UIImageListPtr _backgroundImage;
    UIEditorInterface* _controller;

private:
    std::string m_strViewName;
};
