// The audio engine of the output: a source node whose render block fills the device's buffers, the
// input node with its tap, and the main mixer's format.
#include "platform/avfoundation/AVAudioEngine.h"

#include <algorithm>
#include <cstring>

#include "platform/avfoundation/AVAudioSession.h"
#include "platform/avfoundation/AudioOutputBackend.h"

// Joins one source node and an optional input tap to the current output back end, which calls
// render for each block of audio. A node must be attached before it can be connected, and only the
// connected node is rendered. Starting gives the back end a callback that holds this engine's
// address, so the destructor stops it first. Formats are built from the shared session's rate at
// the moment of asking.
std::shared_ptr<AVAudioFormat> AVAudioInputNode::outputFormatForBus(int) const {
    return AVAudioFormat::initStandardFormatWithSampleRate(AVAudioSession::sharedInstance().sampleRate(), 1);
}

void AVAudioInputNode::installTapOnBus(int, uint32_t bufferSize, std::shared_ptr<AVAudioFormat> format,
                                       AVAudioNodeTapBlock block) {
    if (!format) format = outputFormatForBus(0);
    // Room for at least kMaxAudioOutputFrames, however small the requested size. If no buffer can
    // be made, the pointer is null and render skips the tap.
    m_pBuffer = AVAudioPCMBuffer::initWithPCMFormat(format, std::max<uint32_t>(kMaxAudioOutputFrames, bufferSize));
    m_Tap = std::move(block);
}

void AVAudioInputNode::removeTapOnBus(int) {
    m_Tap = nullptr;
    m_pBuffer.reset();
}

AVAudioEngine::AVAudioEngine() : m_pOutputList(AllocateAudioBufferList(2)) {
    // The list is built once and reused, so render only fills in pointers and sizes.
    for (uint32_t i = 0; i < 2; ++i) m_pOutputList->mBuffers[i].mNumberChannels = 1;
}

AVAudioEngine::~AVAudioEngine() { stop(); }

std::shared_ptr<AVAudioFormat> AVAudioEngine::mainMixerOutputFormatForBus(int) const {
    return AVAudioFormat::initStandardFormatWithSampleRate(AVAudioSession::sharedInstance().sampleRate(), 2);
}

void AVAudioEngine::attachNode(std::shared_ptr<AVAudioSourceNode> node) { m_pAttached = std::move(node); }

void AVAudioEngine::detachNode(const std::shared_ptr<AVAudioSourceNode>& node) {
    if (node != m_pAttached) return;
    // A running engine stops calling the node before it goes.
    stop();
    m_pAttached.reset();
    m_pConnected.reset();
}

void AVAudioEngine::connectToMainMixer(const std::shared_ptr<AVAudioSourceNode>& node) {
    // A node other than the attached one is ignored without an error.
    if (node == m_pAttached) m_pConnected = node;
}

bool AVAudioEngine::startAndReturnError(NSError* error) {
    // Ends an earlier run first, so a restart begins with the sample time back at 0.
    stop();
    AudioOutputBackend& output = CurrentAudioOutputBackend();
    std::string reason;
    m_Time = AudioTimeStamp();
    // On failure m_bRunning stays false, and a later stop() leaves the back end alone.
    if (!output.start([this](const float* in, float* l, float* r, uint32_t n) { render(in, l, r, n); }, &reason)) {
        SetError(error, "com.apple.coreaudio.avfaudio", -10875, reason.c_str());
        return false;
    }
    m_bRunning = true;
    return true;
}

void AVAudioEngine::stop() {
    if (!m_bRunning) return;
    CurrentAudioOutputBackend().stop();
    m_bRunning = false;
}

void AVAudioEngine::render(const float* input, float* left, float* right, uint32_t frames) {
    if (m_InputNode.m_Tap && m_InputNode.m_pBuffer && input != nullptr) {
        AVAudioPCMBuffer& buffer = *m_InputNode.m_pBuffer;
        // Input beyond the tap buffer's capacity is dropped rather than written past its end.
        const uint32_t n = std::min(frames, buffer.frameCapacity());
        std::memcpy(buffer.floatChannelData()[0], input, n * sizeof(float));
        buffer.setFrameLength(n);
        m_InputNode.m_Tap(buffer);
    }
    // With no connected node the outputs are filled with zeros, and the sample time does not
    // advance.
    if (!m_pConnected) {
        std::fill(left, left + frames, 0.0f);
        std::fill(right, right + frames, 0.0f);
        return;
    }
    // The pointers are set anew on each call because the output arrays belong to the caller and
    // may differ.
    m_pOutputList->mBuffers[0].mData = left;
    m_pOutputList->mBuffers[1].mData = right;
    m_pOutputList->mBuffers[0].mDataByteSize = frames * sizeof(float);
    m_pOutputList->mBuffers[1].mDataByteSize = frames * sizeof(float);
    bool silence = false;
    // The returned status and the silence flag are not read here, so the block itself must write
    // both channels, even for silence.
    m_pConnected->renderBlock()(&silence, &m_Time, frames, m_pOutputList.get());
    // Advances after the call, so the block sees the time of its first frame: 0, 512, 1024 for
    // blocks of 512.
    m_Time.mSampleTime += frames;
}
