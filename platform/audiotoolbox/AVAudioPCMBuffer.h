// A buffer of audio in a format: one float array per channel and the buffer list that points at them.
#pragma once

#include <memory>
#include <vector>

#include "platform/audiotoolbox/AVAudioFormat.h"
#include "platform/audiotoolbox/AudioToolboxTypes.h"

class AVAudioPCMBuffer {
public:
    // initWithPCMFormat:frameCapacity: null without a format or with a capacity of 0.
    static std::shared_ptr<AVAudioPCMBuffer> initWithPCMFormat(std::shared_ptr<AVAudioFormat> format,
                                                               AVAudioFrameCount frameCapacity);

    AVAudioPCMBuffer(const AVAudioPCMBuffer&) = delete;
    AVAudioPCMBuffer& operator=(const AVAudioPCMBuffer&) = delete;

    const std::shared_ptr<AVAudioFormat>& format() const { return m_pFormat; }
    AVAudioFrameCount frameCapacity() const { return m_nFrameCapacity; }
    AVAudioFrameCount frameLength() const { return m_nFrameLength; }
    // Limited to the capacity; the byte sizes of the buffer list follow it.
    void setFrameLength(AVAudioFrameCount frames);
    // One pointer per channel.
    float* const* floatChannelData() const { return m_ChannelPointers.data(); }
    // The list as the buffer made it (do not change it) and the one a caller may change.
    const AudioBufferList* audioBufferList() const { return m_pOriginalList.get(); }
    AudioBufferList* mutableAudioBufferList() { return m_pMutableList.get(); }

private:
    AVAudioPCMBuffer(std::shared_ptr<AVAudioFormat> format, AVAudioFrameCount frameCapacity);

    std::shared_ptr<AVAudioFormat> m_pFormat;
    AVAudioFrameCount m_nFrameCapacity;
    AVAudioFrameCount m_nFrameLength;
    std::vector<std::vector<float>> m_Samples;
    std::vector<float*> m_ChannelPointers;
    AudioBufferListPtr m_pOriginalList;
    AudioBufferListPtr m_pMutableList;
};
