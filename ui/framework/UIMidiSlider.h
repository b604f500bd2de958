// The pitch-bend and modulation wheels: a drag sends MIDI to the engine as a keyboard would, the
// same messages arriving from outside move the wheel, and one finger at a time plays it. The
// pitch-bend wheel springs back to its centre when let go.
#pragma once

#include <cstdint>

#include "ui/framework/UIBaseControl.h"

class UIMidiSlider : public UIBaseControl {
public:
    // Message types of the initialiser.
    static constexpr int kControlChange = 0;
    static constexpr int kPitchBend = 1;
    static constexpr int kChannelPressure = 2;

    // scaleFactor: points for the whole range (0 or less: the slider's length). Without a
    // handle strip, the background strip's frame shows the value.
    UIMidiSlider(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                 UIEditorInterface* editor, std::string viewName, float scaleFactor, UIImageListPtr handleImage,
                 int messageType);
    ~UIMidiSlider() override;

    const char* className() const override { return "UIMidiSlider"; }
    bool isTypeOf(const std::string& name) const override { return name == "Slider"; }

    void setChannelNumber(int channel) { _channelNumber = static_cast<int16_t>(channel & 15); }
    int getChannelNumber() const { return _channelNumber; }
    void setControllerNumber(int controller) { _controllerNumber = static_cast<int16_t>(controller & 127); }
    void setQuantized(bool quantized) { _quantized = quantized; }
    // The status nibble: 11 control change, 13 channel pressure, 14 pitch bend.
    int getMessageType() const { return _messageType; }
    int getLastMidiValue() const { return _lastMidiValue; }
    CGRect getHandleRect() const { return _handleRect; }
    int getImageIndex() const { return _imageIndex; }

    // The value a finger at the point gives: upward raises it, and a finger far to the side
    // moves it more finely.
    float valueForPosition(CGPoint point) const;
    void sendMidiMessage();
    void calculateHandlePosition();

    bool processMidiMessage(int16_t message, int16_t channel, int16_t data1, int16_t data2, int16_t layerIndex,
                            int16_t arpStep, float songPosition) override;
    void drawRect(CGRect rect) override;
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

    std::optional<int> inspectedImageFrame() const override { return _imageIndex; }

private:
    CGRect _handleRect{};
    UIImageListPtr _handleImage;
    int32_t _sliderType;  // 0 vertical, 1 horizontal
    CGPoint _initialTouchPoint{};
    CGPoint _lastTouchPoint{};
    double _initialTouchTime = 0.0;
    double _lastTouchTime = 0.0;
    float _initialValue = 0.0f;
    float _lastValue = 0.0f;
    bool _quantized = false;
    int32_t _messageType;
    float _scaleFactor;
    int16_t _controllerNumber = 1;
    int16_t _channelNumber = 0;
    int16_t _lastMidiValue = -1;
    bool _mouseDown = false;
    int32_t _imageIndex = 0;
};
