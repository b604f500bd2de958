// The engine's process-wide pointers, channel creation, the sample-rate change and the aligned allocator.
#include <algorithm>
#include <memory>

#include "engine/CChannelInterface.h"
#include "engine/CMidiSynthEngine.h"
#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/CParameterMetadata.h"

CMidiSynthEngine* CMidiSynthEngine::m_pInstance = nullptr;
std::atomic<int> CMidiSynthEngine::m_nReferences{0};
eHostTypes CMidiSynthEngine::m_HostType = eHostTypeUnknown;
ePlatformTypes CMidiSynthEngine::m_HostPlatform = ePlatformWindows;
int16_t CMidiSynthEngine::m_HostVersionMajor = 0;
int16_t CMidiSynthEngine::m_HostVersionMinor = 0;
int32_t CMidiSynthEngine::m_RandomSeed = 0;
int CMidiSynthEngine::CPUHasSIMDSupport = 0;

CEngineInterface* CEngineInterface::Instance() { return CMidiSynthEngine::m_pInstance; }

CEngineInterface* EngineInterface(CMidiSynthEngine* engine) { return engine; }

CMidiSynthEngine::CChannelList::~CChannelList() {
    for (CMidiChannel* channel : *this) delete ChannelInterface(channel);
    clear();
}
CMidiChannel* CMidiSynthEngine::NewEffect(ePluginFormats format) {
    // Without definitions a live preset has no parameters to stand on.
    if (CParameterMetadata::GetInstance()->GetMasterChunk() == nullptr) return nullptr;
    m_EngineLock.Lock();
    CMidiChannel* channel = nullptr;
    try {
        std::unique_ptr<CChannelInterface> made = NewChannel(this, m_nSampleRate, format);
        made->SetWorkerQueue(m_WorkerThread.GetMessageQueue());
        m_Channels.push_back(made->GetMidiChannel());
        channel = made.release()->GetMidiChannel();
    } catch (...) {
        m_EngineLock.Unlock();
        throw;
    }
    m_EngineLock.Unlock();
    return channel;
}

CMidiChannel* CMidiSynthEngine::GetChannel(int index) const {
    if (index < 0 || index >= static_cast<int>(m_Channels.size())) return nullptr;
    return m_Channels[static_cast<size_t>(index)];
}

void CMidiSynthEngine::SetPlaybackRate(int sampleRate) {
    // A rate of 0 or below has no tables; it is ignored.
    if (sampleRate <= 0 || sampleRate == m_nSampleRate) return;
    m_nSampleRate = sampleRate;
    CalculateEnvelopeDurations();
    CalculateFilterTables();
    for (CMidiChannel* channel : m_Channels) ChannelInterface(channel)->SetPlaybackRate(sampleRate, -1);
}

void CMidiSynthEngine::RemoveMidiChannel(CMidiChannel* channel) {
    // A program change the worker has not yet done (or is doing) names the channel: the worker
    // is done with what was written before the channel goes, without waiting for a block that
    // no host runs any more.
    m_EngineLock.Lock();
    if (std::find(m_Channels.begin(), m_Channels.end(), channel) != m_Channels.end())
        ChannelInterface(channel)->PauseBlocks();
    m_EngineLock.Unlock();
    m_WorkerThread.GetMessageQueue()->WaitForWrittenMessages();
    // The lock stays held while the channel goes, so no walk of the list sees it half deleted.
    m_EngineLock.Lock();
    auto found = std::find(m_Channels.begin(), m_Channels.end(), channel);
    if (found != m_Channels.end()) {
        m_Channels.erase(found);
        // What its sound chose goes back to the waveform manager, which outlives the channel:
        // the worker's unload pass frees it once no other channel holds it.
        ChannelInterface(channel)->GetPreset()->ReleaseWaveResources();
        delete ChannelInterface(channel);
    }
    m_EngineLock.Unlock();
}
