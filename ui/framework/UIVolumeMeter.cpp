// An output level on a strip of frames, from -60 dB on the first frame to +12 dB on the last.
#include "ui/framework/UIVolumeMeter.h"

#include <algorithm>
#include <cmath>

#include "ui/framework/UIHelpers.h"

namespace {

// The quietest level shown: -120 dB, below the strip's first frame.
constexpr float kSilence = 0.000001f;

}  // namespace

UIVolumeMeter::UIVolumeMeter(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                             UIEditorInterface* editor, std::string viewName)
    : UIBaseControl(frame, std::move(backgroundImage), group, tag, editor, std::move(viewName)) {
    _imageIndex = 0;
    setNeedsDisplay();
}

int UIVolumeMeter::FrameForLevel(float level, int frames) {
    if (frames <= 1) return 0;
    if (!(level >= kSilence)) level = kSilence;  // NaN too
    const float dB = std::clamp(20.0f * std::log10(level), kMinimumDB, kMaximumDB);
    return UIHelpers::transformCoordinate(dB, kMinimumDB, kMaximumDB, 0, frames - 1);
}

void UIVolumeMeter::setControlValue(float level) {
    if (level == _controlValue) return;
    if (!(level >= kSilence)) level = kSilence;
    _controlValue = level;
    const int frame = FrameForLevel(level, _backgroundImage ? _backgroundImage->getNumberOfImages() : 0);
    if (frame == _imageIndex) return;
    _imageIndex = frame;
    setNeedsDisplay();
}

void UIVolumeMeter::drawRect(CGRect rect) {
    if (_backgroundImage) _backgroundImage->setSelectedIndex(_imageIndex);
    UIBaseView::drawRect(rect);
}
