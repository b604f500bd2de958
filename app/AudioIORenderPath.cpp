// The app's render call: the block's MIDI, the engine block fitted to the call, and the carry
// buffers for calls that are not whole engine blocks.
#include "app/AudioIORenderPath.h"

#include <algorithm>
#include <cstring>

AudioIORenderPath::AudioIORenderPath() : m_Left(kCarryCapacity, 0.0f), m_Right(kCarryCapacity, 0.0f) {}

void AudioIORenderPath::render(AudioIOChannel& channel, AudioIOMidiBuffer& midi, float* inLeft, float* inRight,
                               float* outLeft, float* outRight, int frames) {
    // What the input's let-go keeps of the remote commands' controllers, as the channel has them.
    midi.setRemoteControllers(channel.GetRemoteControllers());
    int count = 0;
    MidiPacket* packets = midi.takeBlockPackets(&count);
    if (midi.takeTurnOff()) channel.TurnOffVoices();
    // The block's packets go with the first piece; later pieces have none.
    for (int done = 0; done < frames || (frames == 0 && done == 0);) {
        const int piece = std::min(frames - done, kCarryCapacity);
        renderPiece(channel, packets, count, midi, inLeft, inRight, outLeft + done, outRight + done, piece);
        if (piece <= 0) break;
        count = 0;
        done += piece;
    }
}

void AudioIORenderPath::renderPiece(AudioIOChannel& channel, MidiPacket* packets, int count, AudioIOMidiBuffer& midi,
                                    float* inLeft, float* inRight, float* outLeft, float* outRight, int frames) {
    const int carried = m_nBufferCounter;
    const int need = frames - carried;
    if (need >= 1 && need != m_nLastSampleFrames) {
        int block = 0, subBlock = 0;
        channel.CalculateBufferSize(need, &block, &subBlock);
        if (block <= kCarryCapacity &&
            channel.SetEngineBufferSize(static_cast<short>(block), static_cast<short>(subBlock))) {
            m_nHostBufferSize = block;
            m_nInternalBufferSize = subBlock;
        }
    }
    // A waiting carry is delivered before anything new, so the straight path needs none.
    if (carried == 0 && frames == m_nHostBufferSize) {
        channel.ProcessMidiMessagesAndRenderAudio(packets, count, inLeft, inRight, outLeft, outRight, frames);
        m_nLastSampleFrames = frames;
        return;
    }
    if (carried > 0) {
        const int delivered = std::min(carried, frames);
        std::memcpy(outLeft, m_Left.data() + m_nLastSampleFrames, static_cast<size_t>(delivered) * sizeof(float));
        std::memcpy(outRight, m_Right.data() + m_nLastSampleFrames, static_cast<size_t>(delivered) * sizeof(float));
        for (int i = 0; i < count; ++i)
            packets[i].sampleOffset = packets[i].sampleOffset > static_cast<uint32_t>(carried)
                                          ? packets[i].sampleOffset - static_cast<uint32_t>(carried)
                                          : 0;
    }
    if (need > 0) {
        if (m_nHostBufferSize < need) {
            // No block the channel takes covers the call: silence rather than stale samples, and
            // the packets wait for a block that plays them.
            midi.keepBlockPackets(count);
            std::fill(outLeft + carried, outLeft + frames, 0.0f);
            std::fill(outRight + carried, outRight + frames, 0.0f);
            m_nBufferCounter = 0;
            m_nLastSampleFrames = 0;
            return;
        }
        channel.ProcessMidiMessagesAndRenderAudio(packets, count, inLeft, inRight, m_Left.data(), m_Right.data(),
                                                  m_nHostBufferSize);
        std::memcpy(outLeft + carried, m_Left.data(), static_cast<size_t>(need) * sizeof(float));
        std::memcpy(outRight + carried, m_Right.data(), static_cast<size_t>(need) * sizeof(float));
        m_nBufferCounter = m_nHostBufferSize - need;
        m_nLastSampleFrames = need;
        return;
    }
    midi.keepBlockPackets(count);
    m_nBufferCounter = carried - frames;
    m_nLastSampleFrames = need < 0 ? m_nLastSampleFrames + frames : 0;
}
