// An output level on a strip of frames, from -60 dB on the first frame to +12 dB on the last.
#pragma once

#include "ui/framework/UIBaseControl.h"

class UIVolumeMeter : public UIBaseControl {
public:
    static constexpr float kMinimumDB = -60.0f;
    static constexpr float kMaximumDB = 12.0f;

    UIVolumeMeter(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                  UIEditorInterface* editor, std::string viewName = "");

    const char* className() const override { return "UIVolumeMeter"; }
    bool isTypeOf(const std::string& name) const override { return name == "VolumeMeter"; }

    // A linear level, 1.0 full scale; a level that is not a number counts as silence.
    void setControlValue(float level) override;
    int getImageIndex() const { return _imageIndex; }
    // The frame of a linear level on a strip of that many frames.
    static int FrameForLevel(float level, int frames);

    void drawRect(CGRect rect) override;
    std::optional<int> inspectedImageFrame() const override { return _imageIndex; }

private:
    int32_t _imageIndex = 0;
    float _minDB = kMinimumDB;
    float _maxDB = kMaximumDB;
};
