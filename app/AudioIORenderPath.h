// The app's render call: the block's MIDI, the engine block fitted to the call, and the carry buffers for calls that are not whole engine blocks.
#pragma once

#include <vector>

#include "app/AudioIOChannel.h"
#include "app/AudioIOMidiBuffer.h"

// A call renders straight into the output when no carry waits and it is one engine block;
// otherwise the waiting carry is delivered first and a new block, rendered into the carry
// buffers, fills the rest, its remainder carried to the next call. A call smaller than the
// carry renders nothing and keeps its packets for the next block, as does one that no block the
// channel takes covers (silent). A turn-off the MIDI input asks for goes to the channel first.
// Calls longer than the carry buffers are rendered in pieces that fit. The render thread alone
// touches this state.
class AudioIORenderPath {
public:
    static constexpr int kCarryCapacity = 8192;

    AudioIORenderPath();
    AudioIORenderPath(const AudioIORenderPath&) = delete;
    AudioIORenderPath& operator=(const AudioIORenderPath&) = delete;

    // Allocates nothing and takes no lock (the MIDI lock is only tried).
    void render(AudioIOChannel& channel, AudioIOMidiBuffer& midi, float* inLeft, float* inRight, float* outLeft,
                float* outRight, int frames);

    int carry() const { return m_nBufferCounter; }
    int lastSampleFrames() const { return m_nLastSampleFrames; }
    int hostBufferSize() const { return m_nHostBufferSize; }
    int internalBufferSize() const { return m_nInternalBufferSize; }

private:
    void renderPiece(AudioIOChannel& channel, MidiPacket* packets, int count, AudioIOMidiBuffer& midi, float* inLeft,
                     float* inRight, float* outLeft, float* outRight, int frames);

    std::vector<float> m_Left, m_Right;
    int m_nHostBufferSize = 0;
    int m_nInternalBufferSize = 0;
    int m_nBufferCounter = 0;
    int m_nLastSampleFrames = 0;
};
