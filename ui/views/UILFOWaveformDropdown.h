// One LFO's shape as a graph: a tap opens the menu of single-cycle waveforms, a horizontal drag
// moves its phase and a vertical drag its level, and while it runs a marker rides the curve
// where the last voice's LFO stands.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIColor.h"
#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UIStyle.h"

class UIKWMenu;

class UILFOWaveformDropdown : public UIBaseControl {
public:
    static constexpr int kNumberOfTags = 6;
    // Tag positions: waveform, polarity, level, randomness, steps, phase.
    enum { kWaveform = 0, kPolarity = 1, kLevel = 2, kRandomness = 3, kSteps = 4, kPhase = 5 };
    static constexpr int kMaxGraphPoints = 512;

    UILFOWaveformDropdown(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* const* tags,
                          int numberOfTags, UIEditorInterface* editor, std::string viewName, UIStylePtr textStyle);
    ~UILFOWaveformDropdown() override;

    const char* className() const override { return "UILFOWaveformDropdown"; }
    bool isTypeOf(const std::string& name) const override { return name == "LFOWaveformDropdown"; }

    bool animate() override;
    float getWaveformY(int x, float top, float bottom) const;
    void populateMenuItems();
    UIKWMenu* getMenu() const { return _menu.get(); }
    int markedMenuId() const;
    void handleSingleTap();
    bool updateValueFromMenu(UIView* menu) override;
    void menuClosing(UIView* menu) override;
    void drawRect(CGRect rect) override;
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

    int getRealtimeXPosition() const { return _realtimeXPosition; }

private:
    float value(int position) const { return _controlValues[static_cast<size_t>(position)]; }
    CGRect graphRect() const;
    void render();

    UIStylePtr _backgroundStyle;
    std::shared_ptr<UIKWMenu> _menu;
    CGPoint _initialTouchPoint{}, _lastTouchPoint{};
    double _initialTouchTime = 0.0, _lastTouchTime = 0.0;
    float _initialValueX = 0.0f, _initialValueY = 0.0f;
    int _realtimeXPosition = -1;
    int _modulationRectSize = 5;
    int _modulationSourceIndex = -1;
    UIColorPtr _modulatorFillColor, _modulatorFrameColor;
    float _renderBuffer[2 * (kMaxGraphPoints + 1)] = {};
    int _renderedPoints = 0;
    std::vector<int> m_menuIds;
};
