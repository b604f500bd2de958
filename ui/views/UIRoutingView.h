// The voice's signal path as a diagram of small module boxes (sub-oscillators, oscillators and
// their combination, filters, amplitude envelopes) joined by the filter routing, each box a live
// miniature of its module. A tap switches a module on or off; a long press and drag edits two
// of its parameters. While any control edits one module's parameter, that module is shown large,
// the oscillators' phase, tone and wave index as an oblique stack of waveforms.
#pragma once

#include <array>
#include <string>

#include "platform/uikit/UIColor.h"
#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UIHelpers.h"
#include "ui/framework/UIStyle.h"

class UIGestureRecognizer;

struct SRoutingLook {
    UIStylePtr backgroundStyle, moduleOffStyle, moduleOnStyle;
    int moduleHeight = 40, moduleWidth = 60, moduleSpacing = 10, lineWidth = 1;
    UIColorPtr lineColor;
    int waveform3DYMin = 0, waveform3DYMax = 0, waveform3DXAngle = 30, waveform3DZAngle = 60;
};

class UIRoutingView : public UIBaseControl {
public:
    static constexpr int kNumberOfTags = 65;
    static const char* const kTags[kNumberOfTags];
    static constexpr int kMaxPoints = 2048;
    // What the view shows.
    enum eDisplay {
        kDiagram,
        kOsc1,
        kOsc1Phase,
        kOsc1Tone,
        kOsc1Index,
        kSub1,
        kOsc2,
        kOsc2Phase,
        kOsc2Tone,
        kOsc2Index,
        kSub2,
        kFilter1,
        kFilter2,
        kAmpEnv1,
        kAmpEnv2,
        kModEnv1,
        kModEnv2
    };

    UIRoutingView(CGRect frame, UIImageListPtr backgroundImage, UIEditorInterface* editor, std::string viewName,
                  SRoutingLook look);

    const char* className() const override { return "UIRoutingView"; }
    bool isTypeOf(const std::string& name) const override { return name == "RoutingView" || name == "Control"; }

    void drawRect(CGRect rect) override;
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    eDisplay getDisplay() const;
    void calculateRects();
    void handleSingleTap(CGPoint p);
    void handleLongPress(int state, CGPoint p);
    void getParameterIndexesFromPoint(CGPoint p);
    void positionChanged(CGPoint p);

    // The module drawings (graph ranges per module kind).
    void drawSub(CGRect rect, const UIStylePtr& style, const std::string& text, int waveType, int waveform);
    void drawOsc(CGRect rect, const UIStylePtr& style, const std::string& text, float waveIndex, float tone,
                 float phase, float dcOffset, int algorithm, int waveType, int waveform);
    // The oblique views vary the wave index, the phase or the tone (0, 1, 2) from back to front;
    // they answer the number of background layers drawn.
    int drawOsc3D(int varied, CGRect rect, const UIStylePtr& style, const std::string& text, float waveIndex,
                  float tone, float phase, float dcOffset, int algorithm, int waveType, int waveform);
    void drawFilter(CGRect rect, const UIStylePtr& style, const std::string& text, int type, bool boost, float cutoff,
                    float resonance, float gain);
    void drawEnvelope(CGRect rect, const UIStylePtr& style, const std::string& text, const float* values);
    // The caption of an oscillator display: the text, the wave type's shape or kind, and the
    // name of the noise model, waveform or wavetable numbered `number` when it has one.
    static std::string getOscText(const std::string& text, int waveType, int number);
    C3DTransform getObliqueTransform(CGRect frame) const;

    CGRect getOscRect(int osc) const { return osc == 1 ? _osc1Rect : _osc2Rect; }
    CGRect getSubRect(int osc) const { return osc == 1 ? _sub1Rect : _sub2Rect; }
    CGRect getFilterRect(int filter) const { return filter == 1 ? _filter1Rect : _filter2Rect; }
    CGRect getAmpRect(int box) const { return box == 1 ? _adsr1Rect : _adsr2Rect; }
    bool isAmpVisible(int box) const { return box == 1 ? _adsr1Visible : _adsr2Visible; }
    // The texts of the boxes of the last diagram drawn, in drawing order.
    const std::vector<std::string>& getDrawnBoxes() const { return _drawnBoxes; }
    // The depths and intensities of the last oblique view's background layers.
    const std::vector<std::pair<float, float>>& getObliqueLayers() const { return _obliqueLayers; }
    float getFrontDepth() const { return _frontDepth; }

private:
    float value(int position) const { return _controlValues[static_cast<size_t>(position)]; }
    int whole(int position) const { return static_cast<int>(value(position)); }
    void selectPosition(int position);
    int points(CGRect rect, const UIStylePtr& style) const;
    void drawRouting();
    void drawLarge(eDisplay display);
    void drawOscillator(int osc, bool large, int varied);
    void drawLine(double x0, double y0, double x1, double y1) const;

    SRoutingLook _look;
    int _padX = 0, _padY = 0;
    CGRect _sub1Rect{}, _sub2Rect{}, _osc1FmRect{}, _osc2FmRect{}, _osc1Rect{}, _osc2Rect{}, _osc1RmRect{},
        _osc2RmRect{}, _filter1Rect{}, _filter2Rect{}, _adsr1Rect{}, _adsr2Rect{};
    bool _osc1Fm = false, _osc2Fm = false;
    bool _adsr1Visible = true, _adsr2Visible = true, _adsr1Bypassed = false, _adsr2Bypassed = false;
    int _xPosition = -1, _yPosition = -1;
    float _xStart = -1.0f, _yStart = -1.0f;
    CGPoint _touchDownPoint{};
    std::vector<std::string> _drawnBoxes;
    std::vector<std::pair<float, float>> _obliqueLayers;
    float _frontDepth = 0.0f;
};
