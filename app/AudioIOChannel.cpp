// The channel as the app's render path drives it: block geometry and one block of rendering; the
// host's is the engine's channel, tests put a recorder in its place.
#include "app/AudioIOChannel.h"

#include "engine/CChannelInterface.h"

void AudioIOEngineChannel::CalculateBufferSize(int frames, int* blockSize, int* subBlockSize) {
    m_pChannel->CalculateBufferSize(frames, blockSize, subBlockSize);
}

bool AudioIOEngineChannel::SetEngineBufferSize(short blockSize, short subBlockSize) {
    return m_pChannel->SetEngineBufferSize(blockSize, subBlockSize);
}

bool AudioIOEngineChannel::ProcessMidiMessagesAndRenderAudio(MidiPacket* packets, int count, float* inLeft,
                                                             float* inRight, float* outLeft, float* outRight,
                                                             int frames) {
    return m_pChannel->ProcessMidiMessagesAndRenderAudio(packets, count, inLeft, inRight, outLeft, outRight, frames);
}

void AudioIOEngineChannel::TurnOffVoices() { m_pChannel->TurnOffVoices(false); }

SRemoteControllers AudioIOEngineChannel::GetRemoteControllers() const { return m_pChannel->GetRemoteControllers(); }
