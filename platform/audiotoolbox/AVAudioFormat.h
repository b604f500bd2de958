// An audio format: the standard one is deinterleaved 32-bit float at a sample rate with a channel count.
#pragma once

#include <memory>

#include "platform/audiotoolbox/AudioToolboxTypes.h"

class AVAudioFormat {
public:
    // initStandardFormatWithSampleRate:channels: null for a rate that is not positive and
    // finite or for 0 channels.
    static std::shared_ptr<AVAudioFormat> initStandardFormatWithSampleRate(double sampleRate,
                                                                           AVAudioChannelCount channels);

    double sampleRate() const { return m_fSampleRate; }
    AVAudioChannelCount channelCount() const { return m_nChannels; }
    bool isInterleaved() const { return false; }
    bool isStandard() const { return true; }
    // Bytes of one frame of one channel buffer.
    uint32_t bytesPerFrame() const { return 4; }
    bool isEqual(const AVAudioFormat& other) const {
        return m_fSampleRate == other.m_fSampleRate && m_nChannels == other.m_nChannels;
    }

    AVAudioFormat(double sampleRate, AVAudioChannelCount channels) : m_fSampleRate(sampleRate), m_nChannels(channels) {}

private:
    double m_fSampleRate;
    AVAudioChannelCount m_nChannels;
};
