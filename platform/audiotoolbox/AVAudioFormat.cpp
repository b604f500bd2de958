// An audio format: the standard one is deinterleaved 32-bit float at a sample rate with a channel
// count.
#include "platform/audiotoolbox/AVAudioFormat.h"

#include <cmath>

std::shared_ptr<AVAudioFormat> AVAudioFormat::initStandardFormatWithSampleRate(double sampleRate,
                                                                               AVAudioChannelCount channels) {
    if (!(sampleRate > 0.0) || !std::isfinite(sampleRate) || channels == 0) return nullptr;
    return std::make_shared<AVAudioFormat>(sampleRate, channels);
}
