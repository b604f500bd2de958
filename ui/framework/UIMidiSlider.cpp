// The pitch-bend and modulation wheels: a drag sends MIDI to the engine as a keyboard would, the
// same messages arriving from outside move the wheel, and one finger at a time plays it.
#include "ui/framework/UIMidiSlider.h"

#include <algorithm>
#include <cmath>

#include "platform/uikit/MediaClock.h"
#include "platform/uikit/UITouch.h"
#include "ui/framework/UIEditorInterface.h"

namespace {

// MIDI status nibbles.
constexpr int kStatusControlChange = 11;
constexpr int kStatusChannelPressure = 13;
constexpr int kStatusPitchBend = 14;
constexpr int kPitchBendRange = 16383;

// The frame of a strip that shows a value, the value taken as 0 to 1 whatever it is.
int FrameOf(float value, int frames) {
    // The negated comparison also catches NaN, which would otherwise reach the integer cast.
    // Callers pass 0 frames for a missing strip and get frame 0.
    if (frames <= 1 || !(value > 0.0f)) return 0;
    // Truncates, so the last frame needs the full value: 0.5 over 128 frames is 63.5 and gives
    // frame 63. Longer strips stop at frame 127.
    return std::min(static_cast<int>(std::min(value, 1.0f) * static_cast<float>(frames - 1)), 127);
}

}  // namespace

UIMidiSlider::UIMidiSlider(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                           UIEditorInterface* editor, std::string viewName, float scaleFactor,
                           UIImageListPtr handleImage, int messageType)
    : UIBaseControl(frame, std::move(backgroundImage), group, tag, editor, std::move(viewName)),
      _handleImage(std::move(handleImage)) {
    const CGSize size = bounds().size;
    // A square slider counts as horizontal. The type picks the length used below and the handle's
    // axis; finger travel is read vertically either way.
    _sliderType = size.width < size.height ? 0 : 1;
    const double length = _sliderType == 0 ? size.height : size.width;
    // Stored inverted, as value per point: 200 points for the whole range become 0.005. A slider
    // without length gets 0, so finger travel adds nothing.
    _scaleFactor = scaleFactor > 0.0f ? 1.0f / scaleFactor : (length > 0 ? static_cast<float>(1.0 / length) : 0.0f);
    _isMidiListener = true;
    switch (messageType) {
        case kPitchBend:
            _messageType = kStatusPitchBend;
            _controlValue = 0.5f;
            break;
        case kChannelPressure: _messageType = kStatusChannelPressure; break;
        default: _messageType = kStatusControlChange; break;
    }
    // Comes after the switch so that a pitch-bend wheel starts on the frame for 0.5.
    _imageIndex = FrameOf(_controlValue, _backgroundImage ? _backgroundImage->getNumberOfImages() : 0);
    setMultipleTouchEnabled(false);
    if (_controller != nullptr) _controller->addMidiListener(this);
}

UIMidiSlider::~UIMidiSlider() {
    // The controller was handed a raw pointer to this object, so it has to be withdrawn before the
    // object goes.
    if (_controller != nullptr) _controller->removeMidiListener(this);
}

// Measures from where the touch began, not from the previous move. The fineness factor applies to
// the whole travel, so moving sideways alone can also change the value.
float UIMidiSlider::valueForPosition(CGPoint p) const {
    const CGRect b = bounds();
    const double width = b.size.width;
    const double d = std::fabs(p.x - (b.origin.x + width / 2.0));
    // Full speed within one width of the centre line, then slower down to a tenth: with width 40
    // and a finger 80 points away the factor is 0.6.
    const double factor = d < width ? 1.0 : std::max(0.1, 1.0 - 0.2 * d / width);
    double v = _initialValue + (_initialTouchPoint.y - p.y) * factor * _scaleFactor;
    v = std::clamp(v, 0.0, 1.0);
    // Rounds down to a 7-bit step, so 0.5 becomes 63/127, about 0.496.
    if (_quantized) v = std::clamp(static_cast<int>(v * 127.0), 0, 127) / 127.0;
    return static_cast<float>(v);
}

void UIMidiSlider::sendMidiMessage() {
    if (_messageType == kStatusChannelPressure) return;
    const float value = std::clamp(_controlValue, 0.0f, 1.0f);
    uint8_t message[3];
    // Status nibble above, channel below: pitch bend on channel 2 gives 0xE2.
    message[0] = static_cast<uint8_t>((_messageType << 4) | (_channelNumber & 15));
    int n;
    if (_messageType == kStatusPitchBend) {
        n = static_cast<int>(value * kPitchBendRange);
        // Low seven bits go first, as MIDI orders pitch bend: value 0.25 gives 4095, sent as 127
        // and then 31.
        message[1] = static_cast<uint8_t>(n & 127);
        message[2] = static_cast<uint8_t>((n >> 7) & 127);
    } else {
        n = static_cast<int>(value * 127.0f);
        message[1] = static_cast<uint8_t>(_controllerNumber & 127);
        message[2] = static_cast<uint8_t>(n);
    }
    _lastMidiValue = static_cast<int16_t>(n);
    if (_controller != nullptr) _controller->onMidiMessageReceivedFromUI(message);
}

bool UIMidiSlider::processMidiMessage(int16_t message, int16_t channel, int16_t data1, int16_t data2, int16_t, int16_t,
                                      float) {
    // While a finger holds the wheel, outside messages are refused so that they can't pull the
    // value away from it.
    if (message != _messageType || _mouseDown || channel != _channelNumber) return false;
    if (_messageType == kStatusControlChange && data1 != _controllerNumber) return false;
    const float value = _messageType == kStatusPitchBend ? static_cast<float>(data1 + 128 * data2) / kPitchBendRange
                                                         : static_cast<float>(data2) / 127.0f;
    // A repeated value changes nothing but is still reported as handled.
    if (value != _controlValue) setControlValue(value);
    return true;
}

void UIMidiSlider::calculateHandlePosition() {
    const CGRect b = bounds();
    const double value = std::clamp(_controlValue, 0.0f, 1.0f);
    if (_handleImage) {
        const double hw = _handleImage->getImageWidth();
        const double hh = _handleImage->getImageHeight();
        if (_sliderType == 1) {
            _handleRect = CGRectMake(static_cast<int>(b.origin.x + value * (b.size.width - hw)), b.origin.y, hw, hh);
        } else {
            // Screen y grows downward, so the value is subtracted: height 200, handle 40 and value
            // 0.25 put the handle's top 120 points below the slider's. Travel excludes the
            // handle's own height, which keeps it inside.
            _handleRect = CGRectMake(
                b.origin.x, static_cast<int>(b.origin.y + b.size.height - hh - value * (b.size.height - hh)), hw, hh);
        }
    }
    const int frame = FrameOf(_controlValue, _backgroundImage ? _backgroundImage->getNumberOfImages() : 0);
    if (frame != _imageIndex) {
        _imageIndex = frame;
        setNeedsDisplay();
    }
}

void UIMidiSlider::drawRect(CGRect rect) {
    UIBaseView::drawRect(rect);
    calculateHandlePosition();
    if (_handleImage) {
        if (UIImagePtr handle = _handleImage->getSelectedImage()) handle->drawInRect(_handleRect);
    } else if (_backgroundImage && _imageIndex < _backgroundImage->getNumberOfImages()) {
        _backgroundImage->imageAt(_imageIndex)->drawInRect(bounds());
    }
}

void UIMidiSlider::touchesBegan(const UITouchSet& touches, UIEvent*) {
    if (touches.empty()) return;
    _initialTouchPoint = _lastTouchPoint = touches.anyObject()->locationInView(this);
    _initialTouchTime = _lastTouchTime = CACurrentMediaTime();
    // The touch anchors the drag at the current value, so putting a finger down neither moves the
    // wheel nor sends anything.
    _initialValue = _lastValue = _controlValue;
    _lastMidiValue = -1;
    _mouseDown = true;
}

void UIMidiSlider::touchesMoved(const UITouchSet& touches, UIEvent*) {
    if (touches.empty() || !_mouseDown) return;
    _lastTouchPoint = touches.anyObject()->locationInView(this);
    _lastTouchTime = CACurrentMediaTime();
    const float v = valueForPosition(_lastTouchPoint);
    _lastValue = v;
    if (v != _controlValue) {
        // The value is set first because sendMidiMessage reads it from _controlValue.
        setControlValue(v);
        sendMidiMessage();
    }
}

void UIMidiSlider::touchesEnded(const UITouchSet&, UIEvent*) {
    if (_messageType == kStatusPitchBend) {
        // The wheel springs back to its centre.
        setControlValue(0.5f);
        setNeedsDisplay();
        sendMidiMessage();
    }
    // Cleared last, so processMidiMessage still refuses incoming messages while the centring one
    // goes out.
    _mouseDown = false;
}

void UIMidiSlider::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
    UIBaseControl::touchesCancelled(touches, event);
    _mouseDown = false;
    setNeedsDisplay();
}
