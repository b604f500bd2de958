// One envelope drawn as its attack, decay, sustain and release: a press dragged sideways on a
// segment changes its time, up or down its shape; a dot follows the envelope of the last played
// voice.
#include "ui/views/UIADSREnvelopeView.h"

#include <string>

#include "foundation/CChunkInstance.h"
#include "foundation/CLivePresetInterface.h"
#include "platform/uikit/UILongPressGestureRecognizer.h"
#include "ui/framework/UIHelpers.h"
#include "ui/framework/UIValueDrag.h"
#include "ui/views/CDSPDisplayHelpers.h"

namespace {

// Positions in the tag list.
constexpr int kAttackTime = 1, kAttackShape = 3, kDecayTime = 4, kSustain = 5, kDecayShape = 6, kReleaseTime = 7,
              kReleaseShape = 9, kType = 10;
// Tied to _renderBuffer, whose 1024 floats are 512 pairs. Raising this limit without enlarging the
// buffer would let drawRect() render past its end.
constexpr int kMaxColumns = 512;  // (low, high) pairs the buffer holds

// Maps a time of 0 to 1 onto a length of 1 to 128: 0 gives 1, 0.5 gives 64 (63.5 cut to 63, plus
// 1) and 1 gives 128. The added 1 keeps every segment's length above zero, so the sum that the
// widths and the dot's column are divided by is at least 3.
int Length(float time) { return static_cast<int>(127.0f * UIValueDrag::Clamp(time)) + 1; }

}  // namespace

UIADSREnvelopeView::UIADSREnvelopeView(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group,
                                       const char* const* tags, int numberOfTags, UIEditorInterface* editor,
                                       std::string viewName, UIColorPtr backColor, UIColorPtr frameColor,
                                       UIColorPtr lineColor, UIColorPtr lineColor2, UIColorPtr segmentColor)
    : UIBaseControl(frame, std::move(backgroundImage), group, tags, numberOfTags, editor, std::move(viewName)),
      _backColor(std::move(backColor)),
      _frameColor(std::move(frameColor)),
      _lineColor(std::move(lineColor)),
      _lineColor2(std::move(lineColor2)),
      _segmentColor(std::move(segmentColor)) {
    // The count is tested before tags[0] is read, so an empty tag list is accepted.
    if (_preset != nullptr && numberOfTags > 0 && tags[0] != nullptr) {
        // The first two characters of the first tag name the group whose modulation source the dot
        // follows. If there is no such group the index stays -1, and animate() then reports no
        // voice.
        const std::string groupName = std::string(tags[0]).substr(0, 2);
        if (CChunkInstance* envelope = _preset->GetChunkInstance(groupName.c_str())) {
            _modulationSourceIndex = envelope->GetModulationSourceIndex();
        }
    }
    UIValueDrag::LiveDotColors(editor, _modulatorFillColor, _modulatorFrameColor);
    // The handler captures a plain this, so the recognizer must not outlive the view. A shared
    // pointer to the view would make the two keep each other alive.
    auto press = std::make_shared<UILongPressGestureRecognizer>([this](UIGestureRecognizer* r) { handleLongPress(r); });
    press->setMinimumPressDuration(0.1);
    addGestureRecognizer(press);
    startAnimation();
    setOpaque(false);
}

UIADSREnvelopeView::~UIADSREnvelopeView() = default;

void UIADSREnvelopeView::segmentLengths(int& a, int& d, int& r) const {
    a = Length(tagValue(kAttackTime));
    d = Length(tagValue(kDecayTime));
    r = Length(tagValue(kReleaseTime));
}

// Takes the line width off both sides and limits the result to what the buffer holds: a width of
// 300 gives 296 columns, 600 gives 512 and 3 gives 0.
int UIADSREnvelopeView::columnsFor(double width) const {
    const int w = static_cast<int>(width - 2.0 * _lineWidth);
    return w < 0 ? 0 : (w > kMaxColumns ? kMaxColumns : w);
}

// Divides the inner width among the segments in proportion to their lengths. Lengths of 64, 32 and
// 32 in 256 pixels give widths of 128, 64 and 64, so a press 130 pixels in lands on the decay.
void UIADSREnvelopeView::getParameterIndexesFromPoint(CGPoint p) {
    const CGRect b = bounds();
    const int x0 = static_cast<int>(b.origin.x + _lineWidth);
    const int w = static_cast<int>(b.size.width - 2.0 * _lineWidth);
    int a = 0, d = 0, r = 0;
    segmentLengths(a, d, r);
    const int t = a + d + r;
    // Each division rounds down, so the three widths can add up to slightly less than w. A press
    // on the leftover pixels at the right edge belongs to no segment.
    const int widths[3] = {a * w / t, d * w / t, r * w / t};
    static constexpr int kX[3] = {kAttackTime, kDecayTime, kReleaseTime};
    static constexpr int kY[3] = {kAttackShape, kDecayShape, kReleaseShape};
    // Cleared before the search, so that a press which misses cannot go on editing the parameters
    // of the previous one.
    _currentSegmentIndex = _parameterIndexX = _parameterIndexY = -1;
    int start = x0;
    for (int i = 0; i < 3; ++i) {
        // The right edge is excluded, so a press exactly on a boundary belongs to the segment on
        // its right.
        if (p.x >= start && p.x < start + widths[i]) {
            _currentSegmentIndex = i;
            break;
        }
        start += widths[i];
    }
    if (_currentSegmentIndex < 0 || static_cast<int>(_controlTags.size()) <= kReleaseShape) return;
    const auto s = static_cast<size_t>(_currentSegmentIndex);
    _parameterIndexX = _controlTags[static_cast<size_t>(kX[s])];
    _parameterIndexY = _controlTags[static_cast<size_t>(kY[s])];
    // The values at the start of the press are the base of the whole drag: positionChanged() adds
    // the total distance to them, so rounding does not build up from move to move.
    _initialValueX = tagValue(kX[s]);
    _initialValueY = tagValue(kY[s]);
}

void UIADSREnvelopeView::handleLongPress(UIGestureRecognizer* recognizer) {
    const CGPoint location = recognizer->locationInView(this);
    switch (recognizer->state()) {
        case UIGestureRecognizerStateBegan:
            _lastTouchPoint = _initialTouchPoint = location;
            getParameterIndexesFromPoint(location);
            // One tag is made current before beginEdit(), the time if it can be. The drag itself
            // writes both the time and the shape, each by its own index.
            if (_parameterIndexX > 0) {
                setControlTag(_parameterIndexX);
            } else if (_parameterIndexY >= 0) {
                setControlTag(_parameterIndexY);
            }
            beginEdit();
            setNeedsDisplay();
            break;
        case UIGestureRecognizerStateChanged: positionChanged(location); break;
        // Every other state, cancelled and failed included, closes the edit. The values reached by
        // the drag are kept.
        default:
            endEdit();
            setNeedsDisplay();
            break;
    }
}

void UIADSREnvelopeView::positionChanged(CGPoint p) {
    _lastTouchPoint = p;
    const CGRect b = bounds();
    // A drag over the full height changes the shape by 0.5. In a view 200 high, 100 pixels down
    // gives 0.25: an attack shape of 0.5 becomes 0.75, a decay shape of 0.5 becomes 0.25.
    const float dy = 0.5f * static_cast<float>((p.y - _initialTouchPoint.y) / b.size.height);
    // Dragging down raises the attack's shape, dragging up the falling segments'.
    const float y = UIValueDrag::Clamp(_currentSegmentIndex == 0 ? _initialValueY + dy : _initialValueY - dy);
    if (_parameterIndexX >= 0) {
        const float x =
            UIValueDrag::Clamp(_initialValueX + 0.5f * static_cast<float>((p.x - _initialTouchPoint.x) / b.size.width));
        graphtags::Set(*this, _parameterIndexX, x);
    }
    if (_parameterIndexY >= 0) {
        graphtags::Set(*this, _parameterIndexY, y);
    }
    setNeedsDisplay();
}

// Limits the column to the buffer, then takes the second float of its pair. With top 10 and bottom
// 110, a value of 0.25 gives 110 - 25 = 85.
float UIADSREnvelopeView::getWaveformY(int column, float top, float bottom) const {
    const int c = column < 0 ? 0 : (column >= kMaxColumns ? kMaxColumns - 1 : column);
    return bottom + _renderBuffer[2 * c + 1] * (top - bottom);
}

bool UIADSREnvelopeView::animate() {
    float position = 0.0f;
    const bool hasVoice = _preset != nullptr && _modulationSourceIndex >= 0 &&
                          _preset->GetLastVoiceSourcePosition(_modulationSourceIndex, position);
    // The voice's coming and going is tracked apart from the column, and a redraw is asked for
    // only when one of the two changes.
    if (hasVoice != _hadVoice) {
        _hadVoice = hasVoice;
        setNeedsDisplay();
    }
    int column = -1;
    if (hasVoice) {
        int a = 0, d = 0, r = 0;
        segmentLengths(a, d, r);
        // The fourth start is the total length and its section has length 0, so a position of 3
        // rests at the end of the curve.
        const int starts[4] = {0, a, a + d, a + d + r};
        const int lengths[4] = {a, d, r, 0};
        // A position outside the four sections is the render thread's business, not a column.
        const float p = position < 0.0f ? 0.0f : (position > 3.0f ? 3.0f : position);
        const int k = static_cast<int>(p);
        const float f = p - static_cast<float>(k);
        const int w = columnsFor(bounds().size.width);
        // The whole part of the position picks the section and the fraction is the progress
        // through it. With lengths 64, 32 and 32 and 256 columns, position 1.5 gives (64 + 32 x
        // 0.5) x 256 / 128 = 160.
        column = static_cast<int>((static_cast<float>(starts[k]) + static_cast<float>(lengths[k]) * f) *
                                  static_cast<float>(w) / static_cast<float>(starts[3]));
    }
    if (column != _realtimeXPosition) {
        _realtimeXPosition = column;
        setNeedsDisplay();
    }
    return true;
}

void UIADSREnvelopeView::drawRect(CGRect) {
    // Always the whole view: a partial redraw must not rescale the curve.
    const CGRect r = bounds();
    const int columns = columnsFor(r.size.width);
    // The curve is rendered anew on each draw, with the column count animate() also uses. It has
    // to come before the dot, whose height is read from this buffer.
    CDSPDisplayHelpers::RenderADSREnvelope(_renderBuffer, columns, static_cast<int>(tagValue(kType)),
                                           tagValue(kAttackTime), tagValue(kAttackShape), tagValue(kDecayTime),
                                           tagValue(kDecayShape), tagValue(kSustain), tagValue(kReleaseTime),
                                           tagValue(kReleaseShape));
    UIHelpers::drawGraph(_renderBuffer, r, 0.0f, 1.0f, 0.0f, _backColor, _frameColor,
                         _isEditing ? 2 * _lineWidth : _lineWidth, _lineColor, _lineColor2, _roundRectRadius, true,
                         true, true);
    if (_realtimeXPosition < 0) return;
    const CGRect inner = CGRectInset(r, 2.0 * _lineWidth, 2.0 * _lineWidth);
    const float top = static_cast<float>(inner.origin.y + 1);
    const float bottom = static_cast<float>(inner.origin.y + inner.size.height - 1);
    const float y = getWaveformY(_realtimeXPosition, top, bottom);
    const double q = _modulationRectSize;
    // The size is half the dot's side: 5 gives a 10 by 10 square centred on the curve.
    UIValueDrag::DrawDot(CGRectMake(inner.origin.x + 1 + _realtimeXPosition - q, y - q, 2 * q, 2 * q),
                         _modulatorFillColor, _modulatorFrameColor);
}
