// The voice's signal path as a diagram of small module boxes (sub-oscillators, oscillators and
// their combination, filters, amplitude envelopes) joined by the filter routing, each box a live
// miniature of its module.
#include "ui/views/UIRoutingView.h"

#include <algorithm>
#include <cmath>

#include "platform/coregraphics/CGContext.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UILongPressGestureRecognizer.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "ui/framework/UIEditorInterface.h"
#include "ui/views/CDSPDisplayHelpers.h"

namespace {

// Positions in the tag list.
constexpr int kO1bp = 0, kO1sm = 1, kO2bp = 2, kO2sm = 3, kVfst = 4, kF1bp = 5, kF2bp = 6;
// Where each oscillator's eight values begin: type, waveform, algorithm, phase, tone, index, sub
// type, sub waveform. (Named apart from the displays kOsc1 and kOsc2, which the class's members
// would otherwise find first.)
constexpr int kOsc1Values = 7, kOsc2Values = 15;
// The blocks follow each other without gaps: the second oscillator's eight values end at 22, five
// values a filter fill 23 to 32, and the envelopes start at 33. A value added to one block moves
// every block after it, here, in kTags and in the limits of getDisplay.
constexpr int kFilt1 = 23, kFilt2 = 28;  // type, boost, gain, cutoff, resonance
constexpr int kEnv1 = 33;                // eight values an envelope, four envelopes
// Offsets inside an oscillator's block, added to kOsc1Values or kOsc2Values. The second
// oscillator's tone is at 15 + 4 = 19, which is "o2n1" in kTags.
constexpr int kType = 0, kWaveform = 1, kAlgorithm = 2, kPhase = 3, kTone = 4, kIndex = 5, kSubType = 6,
              kSubWaveform = 7;
// The wave type that is rendered by RenderOscWavetable and whose vertical drag changes the index
// instead of the tone.
constexpr int kWavetable = 8;
// Indexed by the combination value 0 to 4; calculateRects treats 3 and 4, the last two, as the FM
// layout.
constexpr const char* kCombinations[5] = {"+", "X", "X", "PM", "FM"};
constexpr double kPi = 3.14159265358979323846;
// Min/max pairs of up to the most points, and the pair the graph reads past them when its
// style draws no frame.
constexpr int kCurveLength = 2 * (UIRoutingView::kMaxPoints + 2);

}  // namespace

// The order is a contract: the position constants above, the ranges in getDisplay and the eight
// consecutive floats handed to drawEnvelope all count on it. _controlTags and _controlValues are
// indexed by the same positions.
const char* const UIRoutingView::kTags[kNumberOfTags] = {
    "o1bp", "o1sm", "o2bp", "o2sm", "vfst", "f1bp", "f2bp", "o1t1", "o1w1", "o1g1", "o1p1", "o1n1", "o1id",
    "o1st", "o1sw", "o2t1", "o2w1", "o2g1", "o2p1", "o2n1", "o2id", "o2st", "o2sw", "f1ft", "f1bo", "f1gn",
    "f1cf", "f1re", "f2ft", "f2bo", "f2gn", "f2cf", "f2re", "e1at", "e1as", "e1dt", "e1ds", "e1sl", "e1rt",
    "e1rs", "e1et", "e2at", "e2as", "e2dt", "e2ds", "e2sl", "e2rt", "e2rs", "e2et", "e3at", "e3as", "e3dt",
    "e3ds", "e3sl", "e3rt", "e3rs", "e3et", "e4at", "e4as", "e4dt", "e4ds", "e4sl", "e4rt", "e4rs", "e4et"};

// The base control gets the whole tag list, so this one view reads and edits many parameters;
// selectPosition chooses which of them an edit concerns.
UIRoutingView::UIRoutingView(CGRect frame, UIImageListPtr backgroundImage, UIEditorInterface* editor,
                             std::string viewName, SRoutingLook look)
    : UIBaseControl(frame, std::move(backgroundImage), nullptr, kTags, kNumberOfTags, editor, std::move(viewName)),
      _look(std::move(look)) {
    auto tap = std::make_shared<UITapGestureRecognizer>(
        [this](UIGestureRecognizer* r) { handleSingleTap(r->locationInView(this)); });
    tap->setNumberOfTapsRequired(1);
    addGestureRecognizer(tap);
    // A hold of a tenth of a second turns a touch into a drag edit; a shorter touch is left to the
    // tap, which switches a module on or off.
    auto press = std::make_shared<UILongPressGestureRecognizer>(
        [this](UIGestureRecognizer* r) { handleLongPress(r->state(), r->locationInView(this)); });
    press->setMinimumPressDuration(0.1);
    addGestureRecognizer(press);
    setOpaque(false);
}

// Deliberately empty: the override stops UIBaseControl's handling of a touch, so that edits start
// from the two recognizers alone.
void UIRoutingView::touchesBegan(const UITouchSet&, UIEvent*) {}

// Makes a position's tag the control's current one, so that the setControlValue and
// onControlValueChanged that follow concern that parameter. The position is not checked and must
// lie within the tag list.
void UIRoutingView::selectPosition(int position) { setControlTag(_controlTags[static_cast<size_t>(position)]); }

// Chooses the picture from the control being edited elsewhere in the editor: its tag is looked up
// in this view's list and the position found there decides the display. With no edited control, or
// one whose tag is not in the list, the diagram is shown.
UIRoutingView::eDisplay UIRoutingView::getDisplay() const {
    const auto* edited = _controller != nullptr ? dynamic_cast<UIBaseControl*>(_controller->getEditControl()) : nullptr;
    // A tag of 0 or less is turned away before the search, since it names no parameter and could
    // match a position that has no tag either.
    if (edited == nullptr || edited->getControlTag() <= 0) return kDiagram;
    const auto it = std::find(_controlTags.begin(), _controlTags.end(), edited->getControlTag());
    if (it == _controlTags.end()) return kDiagram;
    const int p = static_cast<int>(it - _controlTags.begin());
    if (p <= 6) return kDiagram;
    if (p <= 9) return kOsc1;
    // Phase, tone and index lie at positions 10, 11 and 12, so the enumerators from kOsc1Phase
    // must keep that order. Position 11 gives kOsc1Phase + 1, the tone display.
    if (p <= 12) return static_cast<eDisplay>(kOsc1Phase + (p - 10));
    if (p <= 14) return kSub1;
    if (p <= 17) return kOsc2;
    if (p <= 20) return static_cast<eDisplay>(kOsc2Phase + (p - 18));
    if (p <= 22) return kSub2;
    if (p <= 27) return kFilter1;
    if (p <= 32) return kFilter2;
    // Eight positions an envelope: position 45 gives (45 - 33) / 8 = 1, the second envelope.
    return static_cast<eDisplay>(kAmpEnv1 + (p - kEnv1) / 8);
}

// ---- layout ----

void UIRoutingView::calculateRects() {
    // Places every box from the look's sizes and the current values, because the combinations, the
    // routing and the bypasses all move or hide boxes. Drawing and both gestures call it first, so
    // a touch is tested against the layout that belongs to the present values.
    const CGRect b = bounds();
    const int W = _look.moduleWidth, Hm = _look.moduleHeight, S = _look.moduleSpacing, hw = W / 2, hs = S / 2;
    _osc1Fm = whole(kO1sm) == 3 || whole(kO1sm) == 4;
    _osc2Fm = whole(kO2sm) == 3 || whole(kO2sm) == 4;
    // The height holds two rows and three spacings: one between the rows, and one above and one
    // below for the brackets. With modules 40 by 30, spacing 10 and bounds 320 by 120, _padY is
    // (120 - 90) / 2 = 15 and _padX is (320 - 290) / 2 = 15, so the rows start at y 25 and 65.
    _padY = static_cast<int>((b.size.height - (3 * S + 2 * Hm)) / 2);
    _padX = static_cast<int>((b.size.width - (5 * S + 6 * W)) / 2);
    const int x0 = _padX + static_cast<int>(b.origin.x);
    const int y1 = _padY + static_cast<int>(b.origin.y) + S, y2 = y1 + Hm + S;
    _sub1Rect = CGRectMake(x0, y1, W, Hm);
    _sub2Rect = CGRectMake(x0, y2, W, Hm);
    const int fmX = x0 + W + hs;
    _osc1FmRect = CGRectMake(fmX, y1, hw, Hm);
    _osc2FmRect = CGRectMake(fmX, y2, hw, Hm);
    // Either oscillator in FM moves both to the right by half a module, which keeps the columns
    // aligned and leaves room for the symbol before the oscillator. In the example x goes from 65
    // to 85.
    const int oscX = fmX + hs + (_osc1Fm || _osc2Fm ? hw : 0);
    _osc1Rect = CGRectMake(oscX, y1, W, Hm);
    _osc2Rect = CGRectMake(oscX, y2, W, Hm);
    const int combX = oscX + W + hs;
    _osc1RmRect = CGRectMake(combX, y1, hw, Hm);
    _osc2RmRect = CGRectMake(combX, y2, hw, Hm);
    const int routing = whole(kVfst);
    // When both rows use FM, the half module for the symbol after the oscillators is not needed.
    // In the example the filters start at 110 + 5 + 10 + 20 = 145 without FM and at 130 + 5 + 10 =
    // 145 with FM in both rows; with FM in one row alone they start at 165. Routing 1 adds half a
    // spacing for its crossing lines.
    const int fx = combX + hs + S + (_osc1Fm && _osc2Fm ? 0 : hw) + (routing == 1 ? hs : 0);
    const int middle = (y1 + y2) / 2;
    // Routing 2 puts the filters one after the other, halfway between the rows, and gives both
    // envelopes the same box; the visibility flags below decide which of them is drawn in it.
    if (routing == 2) {
        _filter1Rect = CGRectMake(fx, middle, W, Hm);
        _filter2Rect = CGRectMake(fx + W + S, middle, W, Hm);
        _adsr1Rect = _adsr2Rect = CGRectMake(fx + 2 * W + 2 * S, middle, W, Hm);
    } else {
        _filter1Rect = CGRectMake(fx, y1, W, Hm);
        _filter2Rect = CGRectMake(fx, y2, W, Hm);
        _adsr1Rect = CGRectMake(fx + W + S, y1, W, Hm);
        _adsr2Rect = CGRectMake(fx + W + S, y2, W, Hm);
    }
    const bool f1Off = value(kF1bp) > 0, f2Off = value(kF2bp) > 0;
    if (routing == 2) {
        // In series, one envelope is shown: the first when filter 2 is bypassed, otherwise the
        // second. It is drawn as active in both cases, while in the other routings each envelope
        // takes on the bypass of its own filter.
        _adsr1Visible = f2Off;
        _adsr2Visible = !f2Off;
        _adsr1Bypassed = _adsr2Bypassed = false;
    } else {
        _adsr1Visible = _adsr2Visible = true;
        _adsr1Bypassed = f1Off;
        _adsr2Bypassed = f2Off;
    }
}

// ---- drawing ----

void UIRoutingView::drawLine(double x0, double y0, double x1, double y1) const {
    UIHelpers::drawLineFrom(CGPointMake(x0, y0), CGPointMake(x1, y1), _look.lineColor, _look.lineWidth);
}

// The number of curve points for a box: its width less the line on both sides. The upper limit
// keeps the renderers within the kCurveLength buffers, and the lower one turns a box narrower than
// its lines into zero points.
int UIRoutingView::points(CGRect rect, const UIStylePtr& style) const {
    const float line = style ? style->getLineWidth() : 0.0f;
    return std::clamp(static_cast<int>(rect.size.width - 2 * line), 0, kMaxPoints);
}

void UIRoutingView::drawRect(CGRect) {
    // Each module drawing method appends its caption here, so the list holds the boxes of the
    // latest redraw in drawing order.
    _drawnBoxes.clear();
    const eDisplay display = getDisplay();
    if (display == kDiagram) {
        drawRouting();
    } else {
        drawLarge(display);
    }
}

// Draws one oscillator from its block of values, either in its diagram box or over the whole
// bounds. varied picks what the 3D picture sweeps: 0 the index, 1 the phase, 2 the tone; -1 draws
// the flat curve. The bypass changes the style of the small box but not of the large picture.
void UIRoutingView::drawOscillator(int osc, bool large, int varied) {
    const int base = osc == 1 ? kOsc1Values : kOsc2Values;
    const CGRect rect = large ? bounds() : getOscRect(osc);
    const UIStylePtr style = large ? _look.backgroundStyle
                                   : (value(osc == 1 ? kO1bp : kO2bp) > 0 ? _look.moduleOffStyle : _look.moduleOnStyle);
    const std::string text = osc == 1 ? "Osc1" : "Osc2";
    const float index = value(base + kIndex), tone = value(base + kTone), phase = value(base + kPhase);
    const int algorithm = whole(base + kAlgorithm), type = whole(base + kType), waveform = whole(base + kWaveform);
    if (varied >= 0) {
        drawOsc3D(varied, rect, style, text, index, tone, phase, 0, algorithm, type, waveform);
    } else {
        drawOsc(rect, style, text, index, tone, phase, 0, algorithm, type, waveform);
    }
}

void UIRoutingView::drawLarge(eDisplay display) {
    const CGRect b = bounds();
    const UIStylePtr& style = _look.backgroundStyle;
    switch (display) {
        case kOsc1: drawOscillator(1, true, -1); break;
        case kOsc2: drawOscillator(2, true, -1); break;
        case kOsc1Index: drawOscillator(1, true, 0); break;
        case kOsc1Phase: drawOscillator(1, true, 1); break;
        case kOsc1Tone: drawOscillator(1, true, 2); break;
        case kOsc2Index: drawOscillator(2, true, 0); break;
        case kOsc2Phase: drawOscillator(2, true, 1); break;
        case kOsc2Tone: drawOscillator(2, true, 2); break;
        case kSub1:
            // A sub-oscillator has only a type and a waveform of its own, so the other arguments
            // are fixed: index 0, tone 1, phase 0.
            drawOsc(b, style, "Sub1", 0, 1, 0, 0, 0, whole(kOsc1Values + kSubType), whole(kOsc1Values + kSubWaveform));
            break;
        case kSub2:
            drawOsc(b, style, "Sub2", 0, 1, 0, 0, 0, whole(kOsc2Values + kSubType), whole(kOsc2Values + kSubWaveform));
            break;
        case kFilter1:
        case kFilter2: {
            const int f = display == kFilter1 ? kFilt1 : kFilt2;
            // The values are stored as type, boost, gain, cutoff, resonance, while drawFilter
            // takes the gain last; hence the order f + 3, f + 4, f + 2.
            drawFilter(b, style, display == kFilter1 ? "Filter 1" : "Filter 2", whole(f), value(f + 1) > 0,
                       value(f + 3), value(f + 4), value(f + 2));
            break;
        }
        // What is left here is the four envelopes, since drawRect sends kDiagram to drawRouting.
        // Their enumerators must be consecutive from kAmpEnv1 for e to be a valid index into
        // kNames.
        default: {
            static constexpr const char* kNames[4] = {"Amp Env1", "Amp Env2", "Mod Env1", "Mod Env2"};
            const int e = display - kAmpEnv1;
            drawEnvelope(b, style, kNames[e], &_controlValues[static_cast<size_t>(kEnv1 + 8 * e)]);
            break;
        }
    }
}

void UIRoutingView::drawRouting() {
    // Must come before anything below reads a rectangle or an FM flag.
    calculateRects();
    const CGRect b = bounds();
    if (_look.backgroundStyle) _look.backgroundStyle->drawText("", b);
    const int S = _look.moduleSpacing, hs = S / 2;
    const UIStylePtr& on = _look.moduleOnStyle;
    const UIStylePtr& off = _look.moduleOffStyle;
    // Within each row the lines are drawn before the boxes, because they start at box centres and
    // run through them; the boxes then go on top.
    for (int osc = 1; osc <= 2; ++osc) {
        const bool fm = osc == 1 ? _osc1Fm : _osc2Fm;
        const CGRect sub = getSubRect(osc), oscRect = getOscRect(osc);
        const CGRect comb = osc == 1 ? _osc1RmRect : _osc2RmRect, fmRect = osc == 1 ? _osc1FmRect : _osc2FmRect;
        const UIStylePtr& style = value(osc == 1 ? kO1bp : kO2bp) > 0 ? off : on;
        const double cx = std::trunc(CGRectGetMidX(sub)), cy = std::trunc(CGRectGetMidY(sub));
        // The clamp keeps an unexpected value inside the five symbols.
        const int combination = std::clamp(whole(osc == 1 ? kO1sm : kO2sm), 0, 4);
        if (!fm) {
            // A bracket above row 1 and below row 2 joins the sub-oscillator to its combination.
            const double by = osc == 1 ? std::trunc(sub.origin.y) - S : std::trunc(CGRectGetMaxY(sub)) + S;
            const double mx = std::trunc(CGRectGetMidX(comb));
            const CGPoint bracket[4] = {CGPointMake(cx, cy), CGPointMake(cx, by), CGPointMake(mx, by),
                                        CGPointMake(mx, cy)};
            UIHelpers::drawLines(bracket, 4, _look.lineColor, _look.lineWidth);
            drawLine(std::trunc(CGRectGetMaxX(oscRect)), cy, CGRectGetMaxX(comb) + hs, cy);
            if (style) style->drawText(kCombinations[combination], comb, true);
        } else {
            // With PM or FM the sub-oscillator feeds the oscillator itself, so one straight line
            // runs through both and the symbol stands between them, in fmRect, instead of after
            // the oscillator.
            drawLine(cx, cy, CGRectGetMaxX(comb) + hs, cy);
            if (style) style->drawText(kCombinations[combination], fmRect, true);
        }
        const int base = osc == 1 ? kOsc1Values : kOsc2Values;
        drawSub(sub, style, osc == 1 ? "Sub1" : "Sub2", whole(base + kSubType), whole(base + kSubWaveform));
        drawOscillator(osc, false, -1);
    }
    const int routing = whole(kVfst);
    const double cf1 = std::trunc(CGRectGetMidY(_filter1Rect)), cf2 = std::trunc(CGRectGetMidY(_filter2Rect));
    // Halfway between the two filter rows, where the joined output leaves. In series both filters
    // have the same centre, so mid equals it.
    const double mid = std::trunc((cf1 + cf2) / 2);
    const double co1 = std::trunc(CGRectGetMidY(_osc1Rect)), co2 = std::trunc(CGRectGetMidY(_osc2Rect));
    const double right = std::trunc(b.origin.x + b.size.width - _padX);
    const double a1 = CGRectGetMaxX(_adsr1Rect) + S, a2 = CGRectGetMaxX(_adsr2Rect) + S;
    const double f1x = _filter1Rect.origin.x, f2x = _filter2Rect.origin.x;
    // Parallel: each row runs through its own filter and envelope, a vertical line joins the two
    // ends, and one line leads to the right edge. A routing value other than 0, 1 or 2 keeps the
    // two rows but draws no joining lines.
    if (routing == 0) {
        drawLine(CGRectGetMaxX(_osc1RmRect), cf1, a1, cf1);
        drawLine(CGRectGetMaxX(_osc2RmRect), cf2, a2, cf2);
        drawLine(a1, cf1, a2, cf2);
        drawLine(a1, mid, right, mid);
    } else if (routing == 1) {
        drawLine(f1x - hs, cf1, a1, cf1);
        drawLine(f2x - hs, cf2, a2, cf2);
        drawLine(a1, cf1, a2, cf2);
        drawLine(_adsr1Rect.origin.x + _look.moduleWidth + S, mid, right, mid);
        // The two diagonals swap the rows, so oscillator 1 reaches filter 2 and oscillator 2
        // reaches filter 1. In the example without FM they run from x 135, where the oscillator
        // lines end, to 145, where the filter lines begin.
        drawLine(f1x - S - hs, cf1, f1x - hs, co2);
        drawLine(f1x - S - hs, cf2, f1x - hs, co1);
    } else if (routing == 2) {
        // Series: a vertical line collects both oscillator rows one spacing before filter 1, and a
        // single line runs from there through both filters and the envelope to the right edge.
        drawLine(f1x - S, cf1, right, cf1);
        drawLine(f1x - S, co1, f1x - S, co2);
    }
    for (int f = 1; f <= 2; ++f) {
        const int base = f == 1 ? kFilt1 : kFilt2;
        drawFilter(getFilterRect(f), value(f == 1 ? kF1bp : kF2bp) > 0 ? off : on, f == 1 ? "Filt1" : "Filt2",
                   whole(base), value(base + 1) > 0, value(base + 3), value(base + 4), value(base + 2));
    }
    for (int e = 1; e <= 2; ++e) {
        // In series the two envelope boxes coincide, so drawing the hidden one would put two
        // envelopes on top of each other.
        if (!isAmpVisible(e)) continue;
        const bool bypassed = e == 1 ? _adsr1Bypassed : _adsr2Bypassed;
        drawEnvelope(getAmpRect(e), bypassed ? off : on, e == 1 ? "Amp1" : "Amp2",
                     &_controlValues[static_cast<size_t>(kEnv1 + 8 * (e - 1))]);
    }
}

// Builds the caption as a path with backslashes: "Osc1" with wave type 8 and a wavetable named
// "Pad" gives "Osc1: Wavetables\Pad\".
std::string UIRoutingView::getOscText(const std::string& text, int waveType, int number) {
    // Noise models, waveforms and wavetables are named by the engine; a caption without a
    // source of names, or for a number without a name, shows their kind alone.
    const CDisplayWaveformSource* source = CDSPDisplayHelpers::GetTables().waveforms;
    // The lookup may give null or an empty string; both count as unnamed, so a null pointer never
    // reaches the string building below.
    const char* name = source != nullptr ? source->GetName(waveType, number) : nullptr;
    const bool named = name != nullptr && name[0] != '\0';
    switch (waveType) {
        case 0: return text + ": Sine";
        case 1: return text + ": Triangle";
        case 2: return text + ": Square";
        case 3: return text + ": Sawtooth";
        case 4: return text + ": Pulse";
        case 5: return text + ": Noise\\" + (named ? name : "");
        case 6: return text + ": Waveforms\\" + (named ? std::string(name) + "\\" : "");
        case kWavetable: return text + ": Wavetables\\" + (named ? std::string(name) + "\\" : "");
        default: return text;
    }
}

void UIRoutingView::drawSub(CGRect rect, const UIStylePtr& style, const std::string& text, int waveType, int waveform) {
    drawOsc(rect, style, text, 0, 1, 0, 0, 0, waveType, waveform);
}

void UIRoutingView::drawOsc(CGRect rect, const UIStylePtr& style, const std::string& text, float waveIndex, float tone,
                            float phase, float dcOffset, int algorithm, int waveType, int waveform) {
    // Recorded before the style is tested, so a box without a style is still listed although
    // nothing is painted.
    _drawnBoxes.push_back(text);
    if (!style) return;
    // The audio inputs have no waveform to render, so the box shows a label instead of a curve.
    if (waveType == 9 || waveType == 10) {
        style->drawText(waveType == 10 ? "Audio In R" : "Audio In L", rect, false);
        return;
    }
    // Types 0 to 3 are single shapes and pass their own type as the number; from 4 on the chosen
    // waveform counts. Type 2 with waveform 17 renders number 2, type 6 with waveform 17 renders
    // number 17.
    const int number = waveType < 4 ? waveType : waveform;
    float curve[kCurveLength] = {};
    const int n = points(rect, style);
    if (waveType == kWavetable) {
        CDSPDisplayHelpers::RenderOscWavetable(curve, n, waveIndex, tone, phase, dcOffset, algorithm, kWavetable,
                                               number);
    } else {
        CDSPDisplayHelpers::RenderOscWaveform(curve, n, tone, phase, dcOffset, algorithm, waveType, number);
    }
    // A rectangle equal to the bounds marks the large picture. The graph then gets no caption, and
    // the full name is written in a strip 10 in from the edges, one font line high, or 12 when the
    // style has no font.
    if (CGRectEqualToRect(rect, bounds())) {
        style->drawGraph(curve, rect, -1.5f, 1.5f, 0.0f, "");
        const double line = style->getFont() ? style->getFont()->lineHeight() : 12.0;
        style->drawText(getOscText(text, waveType, waveform),
                        CGRectMake(rect.origin.x + 10, rect.origin.y + 10, rect.size.width - 20, line + 2), true);
    } else {
        style->drawGraph(curve, rect, -1.5f, 1.5f, 0.0f, text);
    }
}

// Fits an oblique coordinate system into the frame, inset by 4 on each side. One axis carries the
// samples, the other the depth, and the height of the wave is reserved at the top through
// waveform3DYMax.
C3DTransform UIRoutingView::getObliqueTransform(CGRect frame) const {
    const int l = static_cast<int>(frame.origin.x + 4), t = static_cast<int>(frame.origin.y + 4);
    const int r = static_cast<int>(frame.origin.x + frame.size.width - 4);
    const int b = static_cast<int>(frame.origin.y + frame.size.height - 4);
    const double a = _look.waveform3DXAngle * kPi / 180.0, z = (90.0 - _look.waveform3DZAngle) * kPi / 180.0;
    C3DTransform tr;
    tr.iOriginX = l;
    tr.i2 = r;
    tr.i3 = t + _look.waveform3DYMax;
    tr.iOriginY = b + _look.waveform3DYMin;
    tr.fStepX = static_cast<float>(std::cos(a));
    tr.fStepY = static_cast<float>(std::sin(a));
    tr.fDepthY = static_cast<float>(std::cos(z));
    tr.fDepthX = static_cast<float>(std::sin(z));
    // Solves two equations so that fSamples steps along the sample axis plus f6 steps along the
    // depth axis cover exactly the width and the span. With an x angle of 0, a z angle of 45,
    // width 200 and span 100 this gives 100 samples and a depth of about 141.4: 100 + 141.4 *
    // 0.707 = 200 across and 141.4 * 0.707 = 100 down. A d of zero means parallel axes and leaves
    // both at 0, on which drawOsc3D draws no curve.
    const double span = tr.iOriginY - tr.i3, d = std::cos(a) * std::cos(z) - std::sin(a) * std::sin(z);
    tr.fSamples = d != 0.0 ? static_cast<float>(((r - l) * std::cos(z) - span * std::sin(z)) / d) : 0.0f;
    tr.f6 = d != 0.0 ? static_cast<float>((span * std::cos(a) - (r - l) * std::sin(a)) / d) : 0.0f;
    tr.fScale = static_cast<float>(_look.waveform3DYMax);
    return tr;
}

// Draws the wave as a stack of curves, one parameter swept from 1 down to 0 along the depth, with
// the present setting on top. Returns the number of layers in the stack, without the highlighted
// curve, or 0 when there is no style or no sample to draw.
int UIRoutingView::drawOsc3D(int varied, CGRect rect, const UIStylePtr& style, const std::string& text, float waveIndex,
                             float tone, float phase, float dcOffset, int algorithm, int waveType, int waveform) {
    _obliqueLayers.clear();
    _drawnBoxes.push_back(text);
    C3DTransform tr = getObliqueTransform(rect);
    // The sample count comes from the geometry and could exceed the curve buffer, so it is limited
    // in the transform itself; the graph and the renderers then use the same count.
    tr.fSamples = std::clamp(tr.fSamples, 0.0f, static_cast<float>(kMaxPoints));
    const int n = static_cast<int>(tr.fSamples);
    const int depth = static_cast<int>(tr.f6);
    if (!style || n < 1) return 0;
    style->drawText("", rect);
    const int number = waveType < 4 ? waveType : waveform;
    float curve[kCurveLength] = {};
    auto render = [&](float index, float t, float p) {
        if (waveType == kWavetable) {
            CDSPDisplayHelpers::RenderOscWavetable(curve, n, index, t, p, dcOffset, algorithm, kWavetable, number);
        } else {
            CDSPDisplayHelpers::RenderOscWaveform(curve, n, t, p, dcOffset, algorithm, waveType, number);
        }
    };
    const float current = varied == 0 ? waveIndex : (varied == 1 ? phase : tone);
    float intensity = 0.4f;
    // Spreads a rise of just under 0.5 over the layers, which are 8 apart. At a depth of 80 there
    // are 10 steps of about 0.05, so the intensity goes from 0.4 to nearly 0.9. A depth of zero or
    // less would make the division meaningless and gets no growth.
    const float growth = tr.f6 > 0 ? 0.49999997f / (tr.f6 * 0.125f) : 0.0f;
    // Starts at the greatest depth so that later layers cover earlier ones. Each depth stands for
    // a value of the swept parameter: of 80, layer 40 shows 0.5. If the depth is no multiple of 8,
    // the last layer stops short of 0; a negative depth gives no layers.
    for (int z = depth; z >= 0; z -= 8) {
        const float v = depth > 0 ? static_cast<float>(z) / static_cast<float>(depth) : 0.0f;
        render(varied == 0 ? v : waveIndex, varied == 2 ? v : tone, varied == 1 ? v : phase);
        UIHelpers::draw3DGraph(curve, tr, static_cast<float>(z), 2,
                               UIHelpers::GetColor(style->getGraphLineColor(), intensity, 0.5f),
                               UIHelpers::GetColor(style->getGraphFillColor(), intensity, 0.5f));
        _obliqueLayers.emplace_back(static_cast<float>(z), intensity);
        intensity += growth;
    }
    // The present setting is rendered last, at the depth that matches its value, so it stays
    // visible over the stack: a phase of 0.25 at depth 80 lies at 20.
    render(waveIndex, tone, phase);
    _frontDepth = static_cast<float>(depth) * current;
    UIHelpers::draw3DGraph(curve, tr, _frontDepth, 3, UIHelpers::GetColor(style->getLineColor(), 1, 1),
                           UIHelpers::GetColor(style->getGraphFillColor(), 1, 0.5f));
    const double line = style->getFont() ? style->getFont()->lineHeight() : 12.0;
    style->drawText(getOscText(text, waveType, waveform), CGRectMake(10, 10, rect.size.width - 20, line + 2), true);
    return static_cast<int>(_obliqueLayers.size());
}

void UIRoutingView::drawFilter(CGRect rect, const UIStylePtr& style, const std::string& text, int type, bool boost,
                               float cutoff, float resonance, float gain) {
    _drawnBoxes.push_back(text);
    if (!style) return;
    float curve[kCurveLength] = {};
    // The renderer wants the type after the gain, and the boost as 1 or 0.
    CDSPDisplayHelpers::RenderFilterResponse(curve, points(rect, style), cutoff, resonance, gain, type, boost ? 1 : 0);
    style->drawGraph(curve, rect, -60.0f, 20.0f, -60.0f, text);
}

// v must point to eight consecutive values in the order of the envelope tags. The last one, the
// envelope's type, is passed first and as a whole number; the other seven follow in stored order.
void UIRoutingView::drawEnvelope(CGRect rect, const UIStylePtr& style, const std::string& text, const float* v) {
    _drawnBoxes.push_back(text);
    if (!style) return;
    float curve[kCurveLength] = {};
    CDSPDisplayHelpers::RenderADSREnvelope(curve, points(rect, style), static_cast<int>(v[7]), v[0], v[1], v[2], v[3],
                                           v[4], v[5], v[6]);
    style->drawGraph(curve, rect, 0.0f, 1.05f, 0.0f, text);
}

// ---- touch ----

void UIRoutingView::handleSingleTap(CGPoint p) {
    // The boxes are recomputed because a value may have changed since the last redraw. Only
    // oscillators and filters react to a tap; sub-oscillators and envelopes have no bypass
    // position here.
    calculateRects();
    const std::pair<CGRect, int> boxes[4] = {
        {_osc1Rect, kO1bp}, {_osc2Rect, kO2bp}, {_filter1Rect, kF1bp}, {_filter2Rect, kF2bp}};
    for (const auto& [rect, position] : boxes) {
        if (!CGRectContainsPoint(rect, p)) continue;
        // A module without a bypass parameter ignores the tap, and no edit is begun.
        if (_controlTags[static_cast<size_t>(position)] < 1) return;
        // The tag must be set before the edit begins, so that the begin, the new value and the end
        // all belong to the tapped module's bypass.
        selectPosition(position);
        beginEdit();
        setControlValue(value(position) > 0 ? 0.0f : 1.0f);
        setNeedsDisplay();
        if (_controller != nullptr) _controller->onControlValueChanged(this);
        endEdit();
        return;
    }
}

// Finds which two parameters a drag from this point changes, sideways and up or down, and notes
// their values at the start. A position of -1 means no parameter, which is how a press outside the
// oscillators and filters changes nothing.
void UIRoutingView::getParameterIndexesFromPoint(CGPoint p) {
    calculateRects();
    _xPosition = _yPosition = -1;
    _xStart = _yStart = -1.0f;
    if (CGRectContainsPoint(_osc1Rect, p) || CGRectContainsPoint(_osc2Rect, p)) {
        const int base = CGRectContainsPoint(_osc1Rect, p) ? kOsc1Values : kOsc2Values;
        _xPosition = base + kPhase;
        // A wavetable oscillator moves through its table with the vertical drag, the others change
        // their tone. For oscillator 2 that is position 20 or 19, with the phase at 18 for the
        // sideways drag.
        _yPosition = whole(base + kType) == kWavetable ? base + kIndex : base + kTone;
    } else if (CGRectContainsPoint(_filter1Rect, p) || CGRectContainsPoint(_filter2Rect, p)) {
        const int base = CGRectContainsPoint(_filter1Rect, p) ? kFilt1 : kFilt2;
        // Cutoff sideways and resonance vertically: positions 31 and 32 for filter 2.
        _xPosition = base + 3;
        _yPosition = base + 4;
    }
    if (_xPosition >= 0) _xStart = value(_xPosition);
    if (_yPosition >= 0) _yStart = value(_yPosition);
}

void UIRoutingView::handleLongPress(int state, CGPoint p) {
    if (state == UIGestureRecognizerStateBegan) {
        // The start point and the start values are taken once, here; every later change is
        // measured from them.
        _touchDownPoint = p;
        getParameterIndexesFromPoint(p);
        if (_xPosition >= 0 && _controlTags[static_cast<size_t>(_xPosition)] > 0) {
            selectPosition(_xPosition);
            beginEdit();
        }
    } else if (state == UIGestureRecognizerStateChanged) {
        positionChanged(p);
    } else if (state == UIGestureRecognizerStateEnded || state == UIGestureRecognizerStateCancelled ||
               state == UIGestureRecognizerStateFailed) {
        endEdit();
    }
}

// Computes both values from the start of the press and not from the previous move, so rounding
// does not add up and a drag back to the start restores the old values.
void UIRoutingView::positionChanged(CGPoint p) {
    const double H = bounds().size.height;
    // Without a height there is no scale, and the divisions below would be by zero.
    if (H <= 0) return;
    const double dx = p.x - _touchDownPoint.x, dy = p.y - _touchDownPoint.y;
    // The height scales both directions: a drag of the whole height changes a value by a half.
    const auto y = static_cast<float>(std::clamp(_yStart - dy * 0.5 / H, 0.0, 1.0));
    // Each axis selects its own tag before setting its value, because the control carries one
    // current tag at a time; the controller is told after each, while that tag is still set. At a
    // height of 200, a drag of 40 to the right adds 0.1, and one of 100 upward adds 0.25, since y
    // grows downward and is subtracted.
    if (_xPosition >= 0) {
        selectPosition(_xPosition);
        setControlValue(static_cast<float>(std::clamp(_xStart + dx * 0.5 / H, 0.0, 1.0)));
        if (_controller != nullptr) _controller->onControlValueChanged(this);
    }
    if (_yPosition >= 0) {
        selectPosition(_yPosition);
        setControlValue(y);
        if (_controller != nullptr) _controller->onControlValueChanged(this);
    }
}
