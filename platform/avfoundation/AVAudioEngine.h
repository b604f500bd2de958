// The audio engine of the output: a source node whose render block fills the device's buffers, the input node with its tap, and the main mixer's format.
#pragma once

#include <functional>
#include <memory>

#include "platform/audiotoolbox/AVAudioPCMBuffer.h"
#include "platform/audiotoolbox/AudioToolboxTypes.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/OSStatus.h"

// The render block: silence flag, time stamp, frame count, the two non-interleaved outputs.
using AVAudioSourceNodeRenderBlock =
    std::function<OSStatus(bool* isSilence, const AudioTimeStamp* timestamp, uint32_t frames, AudioBufferList* output)>;
// The tap's block, with the device's latest input (one channel of buffer-size frames).
using AVAudioNodeTapBlock = std::function<void(AVAudioPCMBuffer& buffer)>;

class AVAudioSourceNode {
public:
    explicit AVAudioSourceNode(AVAudioSourceNodeRenderBlock block) : m_Block(std::move(block)) {}
    const AVAudioSourceNodeRenderBlock& renderBlock() const { return m_Block; }

private:
    AVAudioSourceNodeRenderBlock m_Block;
};

class AVAudioInputNode {
public:
    // The device's input format: one channel at the output's rate.
    std::shared_ptr<AVAudioFormat> outputFormatForBus(int bus) const;
    // One tap on bus 0; another replaces it.
    void installTapOnBus(int bus, uint32_t bufferSize, std::shared_ptr<AVAudioFormat> format,
                         AVAudioNodeTapBlock block);
    void removeTapOnBus(int bus);
    bool hasTap() const { return static_cast<bool>(m_Tap); }

private:
    friend class AVAudioEngine;
    AVAudioNodeTapBlock m_Tap;
    std::shared_ptr<AVAudioPCMBuffer> m_pBuffer;
};

// Starting runs the current output back end (opened by the session) with the attached source
// node, the tap first in each call; stopping returns once no call runs.
class AVAudioEngine {
public:
    AVAudioEngine();
    ~AVAudioEngine();
    AVAudioEngine(const AVAudioEngine&) = delete;
    AVAudioEngine& operator=(const AVAudioEngine&) = delete;

    AVAudioInputNode& inputNode() { return m_InputNode; }
    // The main mixer's output format (bus 0): stereo at the device's rate.
    std::shared_ptr<AVAudioFormat> mainMixerOutputFormatForBus(int bus) const;
    void attachNode(std::shared_ptr<AVAudioSourceNode> node);
    void detachNode(const std::shared_ptr<AVAudioSourceNode>& node);
    // connect:to:mainMixerNode format:nil
    void connectToMainMixer(const std::shared_ptr<AVAudioSourceNode>& node);
    bool startAndReturnError(NSError* error);
    void stop();
    bool isRunning() const { return m_bRunning; }

private:
    void render(const float* input, float* left, float* right, uint32_t frames);

    AVAudioInputNode m_InputNode;
    std::shared_ptr<AVAudioSourceNode> m_pAttached;
    std::shared_ptr<AVAudioSourceNode> m_pConnected;
    AudioBufferListPtr m_pOutputList;
    AudioTimeStamp m_Time;
    bool m_bRunning = false;
};
