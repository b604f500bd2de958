// A buffer of audio in a format: one float array per channel and the buffer list that points at
// them.
#include "platform/audiotoolbox/AVAudioPCMBuffer.h"

// Allocates one zeroed float array per channel and two buffer lists that point into the same
// arrays. The arrays get their full capacity at once and are not resized, so the channel pointers
// stay valid for the buffer's life. A new buffer has length 0 until setFrameLength is called.
std::shared_ptr<AVAudioPCMBuffer> AVAudioPCMBuffer::initWithPCMFormat(std::shared_ptr<AVAudioFormat> format,
                                                                      AVAudioFrameCount frameCapacity) {
    if (!format || frameCapacity == 0) return nullptr;
    return std::shared_ptr<AVAudioPCMBuffer>(new AVAudioPCMBuffer(std::move(format), frameCapacity));
}

AVAudioPCMBuffer::AVAudioPCMBuffer(std::shared_ptr<AVAudioFormat> format, AVAudioFrameCount frameCapacity)
    : m_pFormat(std::move(format)), m_nFrameCapacity(frameCapacity), m_nFrameLength(0) {
    const AVAudioChannelCount channels = m_pFormat->channelCount();
    m_Samples.assign(channels, std::vector<float>(frameCapacity, 0.0f));
    for (auto& samples : m_Samples) m_ChannelPointers.push_back(samples.data());
    m_pOriginalList = AllocateAudioBufferList(channels);
    m_pMutableList = AllocateAudioBufferList(channels);
    for (AVAudioChannelCount c = 0; c < channels; ++c) {
        // The byte size starts at 0 to match the frame length of 0.
        AudioBuffer buffer{1, 0, m_ChannelPointers[c]};
        m_pOriginalList->mBuffers[c] = buffer;
        m_pMutableList->mBuffers[c] = buffer;
    }
}

void AVAudioPCMBuffer::setFrameLength(AVAudioFrameCount frames) {
    // With a capacity of 512, asking for 600 gives 512 frames and 2048 bytes per channel.
    m_nFrameLength = frames < m_nFrameCapacity ? frames : m_nFrameCapacity;
    // The count comes from the original list because a caller may have altered the mutable one.
    // Only byte sizes are written, so data pointers that a caller swapped in the mutable list stay
    // swapped.
    for (uint32_t c = 0; c < m_pOriginalList->mNumberBuffers; ++c) {
        m_pOriginalList->mBuffers[c].mDataByteSize = m_nFrameLength * 4;
        m_pMutableList->mBuffers[c].mDataByteSize = m_nFrameLength * 4;
    }
}
