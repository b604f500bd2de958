// The channel as the app's render path drives it: block geometry and one block of rendering; the host's is the engine's channel, tests put a recorder in its place.
#pragma once

#include "engine/CEventLetGo.h"
#include "engine/MidiPacket.h"

class CChannelInterface;

class AudioIOChannel {
public:
    virtual ~AudioIOChannel() = default;
    virtual void CalculateBufferSize(int frames, int* blockSize, int* subBlockSize) = 0;
    virtual bool SetEngineBufferSize(short blockSize, short subBlockSize) = 0;
    virtual bool ProcessMidiMessagesAndRenderAudio(MidiPacket* packets, int count, float* inLeft, float* inRight,
                                                   float* outLeft, float* outRight, int frames) = 0;
    // Every voice ends at the next block's start, before its packets.
    virtual void TurnOffVoices() = 0;
    // The controller numbers its remote commands listen to (none unless told).
    virtual SRemoteControllers GetRemoteControllers() const { return {}; }
};

// The engine's channel behind the seam.
class AudioIOEngineChannel : public AudioIOChannel {
public:
    explicit AudioIOEngineChannel(CChannelInterface* channel) : m_pChannel(channel) {}
    void CalculateBufferSize(int frames, int* blockSize, int* subBlockSize) override;
    bool SetEngineBufferSize(short blockSize, short subBlockSize) override;
    bool ProcessMidiMessagesAndRenderAudio(MidiPacket* packets, int count, float* inLeft, float* inRight,
                                           float* outLeft, float* outRight, int frames) override;
    void TurnOffVoices() override;
    SRemoteControllers GetRemoteControllers() const override;

private:
    CChannelInterface* m_pChannel;
};
