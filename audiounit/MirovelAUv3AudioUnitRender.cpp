// The unit's render resources, its render block with the carry buffers, and the MIDI log.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "audiounit/MirovelAUv3AudioUnit.h"
#include "dsp/common/SimdForms.h"
#include "engine/CChannelInterface.h"
#include "engine/CEngineInterface.h"
#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/CLock.h"
#include "foundation/CModulateableParameter.h"
#include "foundation/CParameterMetadata.h"

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define MIROVEL_HAS_MXCSR 1
#endif

namespace {

// Flushes denormal results and inputs to zero for the length of one render call and puts the
// caller's mode back afterwards.
class CDenormalGuard {
public:
    CDenormalGuard() {
#ifdef MIROVEL_HAS_MXCSR
        m_nSaved = _mm_getcsr();
        _mm_setcsr(m_nSaved | 0x8040u);
#endif
    }
    ~CDenormalGuard() {
#ifdef MIROVEL_HAS_MXCSR
        _mm_setcsr(m_nSaved);
#endif
    }
    CDenormalGuard(const CDenormalGuard&) = delete;
    CDenormalGuard& operator=(const CDenormalGuard&) = delete;

private:
    unsigned int m_nSaved = 0;
};

// The frame of an event within the call: its sample time less the call's, fraction dropped, 0
// for an event in the past.
uint32_t FrameOffset(AUEventSampleTime eventTime, double callTime) {
    const double difference = static_cast<double>(eventTime) - callTime;
    if (!(difference > 0.0)) return 0;
    if (difference >= 4294967295.0) return 0xFFFFFFFFu;
    return static_cast<uint32_t>(difference);
}

// A host's MIDI event as the engine's packet; a status of 0 with a key is a note (on with a
// velocity, else off).
MidiPacket HostPacket(uint32_t offset, uint8_t status, uint8_t data1, uint8_t data2) {
    if (status == 0 && data1 >= 1 && data1 <= 127) status = data2 > 0 ? 0x90 : 0x80;
    return MakeMidiPacket(offset, status, data1, data2);
}

bool IsSentToHost(uint8_t status) {
    if (status >= 0xF0) return false;
    switch (status >> 4) {
        case 0x8:
        case 0x9:
        case 0xA:
        case 0xB:
        case 0xD:
        case 0xE: return true;
        default: return false;
    }
}

}  // namespace

// ---- Render resources ----

std::atomic<bool> MirovelAUv3AudioUnit::s_bReportsVectorForms{true};

bool MirovelAUv3AudioUnit::allocateRenderResourcesAndReturnError(NSError* error) {
    // The vector forms this process runs, into the host's log once (what a bug report gives).
    static std::atomic<bool> reported{false};
    if (s_bReportsVectorForms.load(std::memory_order_relaxed) && !reported.exchange(true)) {
        const std::string& refusal = simdforms::Refusal();
        if (!refusal.empty()) std::fprintf(stderr, "mirovel: %s\n", refusal.c_str());
        std::fprintf(stderr, "mirovel: %s", simdforms::Describe().c_str());
    }
    // The packet lists and carry buffers hold kMaxFrames; a host that asked for more gets
    // kMaxFrames, and the render block refuses longer calls.
    if (!renderResourcesAllocated() && maximumFramesToRender() > static_cast<AUAudioFrameCount>(kMaxFrames))
        setMaximumFramesToRender(kMaxFrames);
    if (!AUAudioUnit::allocateRenderResourcesAndReturnError(error)) return false;
    if (!_renderResourcesAllocated) {
        const AUAudioFrameCount frames = maximumFramesToRender();
        _outputBusBuffered.allocateRenderResources(frames);
        _inputBusBuffered.allocateRenderResources(frames);
        // Read only below their counts: left unwritten, their pages come in as the MIDI first
        // reaches them, so that the room a flood needs costs an instance nothing until one comes.
        m_pEventsBuffer = new MidiPacket[kEventRoom];
        m_pLaterEvents = new MidiPacket[kEventRoom];
        m_pLetGo = new CEventLetGo;
        m_pOutputEventsBuffer = new MidiPacket[kMaxEvents]();
        m_pLeftBuffer = new float[kMaxFrames]();
        m_pRightBuffer = new float[kMaxFrames]();
        m_pDiscardBuffer = new float[kMaxFrames]();
        if (_isEffect) {
            for (int side = 0; side < 2; ++side) {
                m_pInputQueue[side] = new float[kQueueFrames]();
                m_pOutputQueue[side] = new float[kQueueFrames]();
            }
            m_pDelayedOutput = new MidiPacket[kMaxEvents]();
        }
        _renderResourcesAllocated = true;
    }
    clearRenderState();
    const double rate = _outputBus && _outputBus->format() ? _outputBus->format()->sampleRate() : 44100.0;
    // The engine's rate tables follow the host's rate (nothing happens when they are at it
    // already); this unit's channel follows, from the rate it was set to at its start.
    EngineInterface(m_pSynth->GetEngine())->SetPlaybackRate(static_cast<int>(rate));
    m_pSynth->SetPlaybackRate(static_cast<int>(rate), -1);
    m_pSynth->StartPlayback(true, true, true);
    return true;
}

void MirovelAUv3AudioUnit::deallocateRenderResources() {
    if (m_pSynth != nullptr) m_pSynth->StopPlayback();
    AUAudioUnit::deallocateRenderResources();
    if (!_renderResourcesAllocated) return;
    _outputBusBuffered.deallocateRenderResources();
    _inputBusBuffered.deallocateRenderResources();
    delete[] m_pEventsBuffer;
    delete[] m_pLaterEvents;
    delete m_pLetGo;
    delete[] m_pOutputEventsBuffer;
    delete[] m_pLeftBuffer;
    delete[] m_pRightBuffer;
    delete[] m_pDiscardBuffer;
    for (float*& queue : m_pInputQueue) {
        delete[] queue;
        queue = nullptr;
    }
    for (float*& queue : m_pOutputQueue) {
        delete[] queue;
        queue = nullptr;
    }
    delete[] m_pDelayedOutput;
    m_pDelayedOutput = nullptr;
    m_pEventsBuffer = nullptr;
    m_pLaterEvents = nullptr;
    m_pLetGo = nullptr;
    m_pOutputEventsBuffer = nullptr;
    m_pLeftBuffer = nullptr;
    m_pRightBuffer = nullptr;
    m_pDiscardBuffer = nullptr;
    _renderResourcesAllocated = false;
}

int32_t MirovelAUv3AudioUnit::latencyFrames() const {
    if (!_isEffect) return 0;
    const double rate = _outputBus && _outputBus->format() ? _outputBus->format()->sampleRate() : 44100.0;
    return CChannelInterface::LargestSubBlockSize(static_cast<int>(rate)) - 1;
}

int32_t MirovelAUv3AudioUnit::outputDelayFrames(bool offline) const {
    return m_pSynth != nullptr ? m_pSynth->GetOutputDelay(offline, _isEffect) : 0;
}

double MirovelAUv3AudioUnit::latency() const {
    const double rate = _outputBus && _outputBus->format() ? _outputBus->format()->sampleRate() : 44100.0;
    return rate > 0.0 ? (latencyFrames() + outputDelayFrames(isRenderingOffline())) / rate : 0.0;
}

void MirovelAUv3AudioUnit::reset() {
    AUAudioUnit::reset();
    if (m_pSynth != nullptr) {
        m_pSynth->RestartRandomSources();
        m_pSynth->StartPlayback(true, true, true);
    }
    // The frames rendered ahead, the events waiting for them and the effect's queues hold the
    // sound from before, like the effects' own buffers that the channel clears.
    if (_renderResourcesAllocated) clearRenderState();
}

void MirovelAUv3AudioUnit::clearRenderState() {
    m_nBufferCounter = 0;
    m_nLastSampleFrames = 0;
    m_nSampleCounter = 0;
    m_nEvents = 0;
    m_nOutputEvents = 0;
    m_nInternalBufferSize = 32;
    m_nHostBufferSize = 512;
    m_lastTransportState = 0;
    // The effect's output starts a latency of silence behind its input.
    clearEffectQueues();
    // The effect's own key waits for the host's keys again.
    m_bInputKeyHeld = false;
    m_bHostPlayedKey = false;
}

void MirovelAUv3AudioUnit::clearEffectQueues() {
    m_nLatencyFrames = latencyFrames();
    m_nQueuedInput = 0;
    m_nQueuedOutput = m_nLatencyFrames;
    m_nDelayedOutput = 0;
    for (float* queue : m_pOutputQueue)
        if (queue != nullptr) std::memset(queue, 0, sizeof(float) * static_cast<size_t>(m_nLatencyFrames));
}

void MirovelAUv3AudioUnit::setRenderingOffline(bool offline) {
    if (offline == isRenderingOffline()) return;
    AUAudioUnit::setRenderingOffline(offline);
    if (m_pSynth != nullptr) m_pSynth->SetRenderingOffline(offline);
    m_bBlockSizeChanged = true;
}

AUInternalRenderBlock MirovelAUv3AudioUnit::internalRenderBlock() {
    return [this](AudioUnitRenderActionFlags* actionFlags, const AudioTimeStamp* timestamp,
                  AUAudioFrameCount frameCount, NSInteger /*outputBusNumber*/, AudioBufferList* outputData,
                  const AURenderEvent* events, const AURenderPullInputBlock* pullInputBlock) -> AUAudioUnitStatus {
        return render(actionFlags, timestamp, frameCount, outputData, events, pullInputBlock);
    };
}

// ---- One render call ----

AUAudioUnitStatus MirovelAUv3AudioUnit::render(AudioUnitRenderActionFlags* actionFlags, const AudioTimeStamp* timestamp,
                                               AUAudioFrameCount frameCount, AudioBufferList* outputData,
                                               const AURenderEvent* events,
                                               const AURenderPullInputBlock* pullInputBlock) {
    if (!_renderResourcesAllocated) return kAudioUnitErr_Uninitialized;
    if (frameCount > maximumFramesToRender() || frameCount > static_cast<AUAudioFrameCount>(kMaxFrames))
        return kAudioUnitErr_TooManyFramesToProcess;
    if (timestamp == nullptr || outputData == nullptr || outputData->mNumberBuffers == 0) return kAudio_ParamError;
    if (frameCount == 0) return noErr;
    CDenormalGuard denormals;
    const int F = static_cast<int>(frameCount);
    const double sampleTime = timestamp->mSampleTime;

    // 1. The host's blocks, read once for the whole call.
    const AUHostTransportStateBlock& transportBlock = transportStateBlock();
    const AUHostMusicalContextBlock& musicalBlock = musicalContextBlock();
    const AUMIDIOutputEventBlock& midiOutputBlock = MIDIOutputEventBlock();
    const bool midiOutputEnabled = m_pEngine->GetMidiOutputEnabled();

    // 2. An effect pulls its input first.
    float* leftInput = nullptr;
    float* rightInput = nullptr;
    if (_isEffect) {
        const AUAudioUnitStatus status =
            _inputBusBuffered.pullInput(actionFlags, timestamp, frameCount, 0, pullInputBlock);
        if (status != noErr) return status;
        const AudioBufferList* input = _inputBusBuffered.mutableAudioBufferList;
        if (input->mNumberBuffers > 0) leftInput = static_cast<float*>(input->mBuffers[0].mData);
        rightInput = input->mNumberBuffers >= 2 && input->mBuffers[1].mData != nullptr
                         ? static_cast<float*>(input->mBuffers[1].mData)
                         : leftInput;
    }

    // 3. The output buffers (the host's, or the bus's own where the host gave none).
    _outputBusBuffered.prepareOutputBufferList(outputData, frameCount, true);
    float* leftOutput = static_cast<float*>(outputData->mBuffers[0].mData);
    float* rightOutput =
        outputData->mNumberBuffers >= 2 ? static_cast<float*>(outputData->mBuffers[1].mData) : m_pDiscardBuffer;
    if (leftOutput == nullptr || rightOutput == nullptr) return kAudio_ParamError;

    // 4. and 5. The host's parameter changes applied, its MIDI events queued as the engine's packets.
    // The cells change under the preset lock, as the engine's own block changes them, so that a
    // save on another thread reads the values of one instant.
    int firstNew = 0;
    {
        const CLockScope<CChannelInterface> presetLock(m_pSynth);
        firstNew = convertEvents(events, sampleTime);
    }

    // 6. The transport: moving and recording, kept as they were when the host does not answer.
    constexpr AUHostTransportStateFlags kTracked = AUHostTransportStateMoving | AUHostTransportStateRecording;
    const uint64_t previousFlags = m_lastTransportState;
    uint64_t currentFlags = previousFlags;
    uint64_t storedFlags = 0;
    if (transportBlock) {
        AUHostTransportStateFlags flags = 0;
        double position = 0.0, cycleStart = 0.0, cycleEnd = 0.0;
        if (transportBlock(&flags, &position, &cycleStart, &cycleEnd)) {
            currentFlags = flags & kTracked;
            storedFlags = flags;
        } else {
            // A block that answers nothing leaves the transport as it was.
            storedFlags = previousFlags;
        }
    }

    // 7. Tempo and meter for the tempo-synced modules.
    if (musicalBlock) {
        double tempo = 120.0;
        double numerator = 4.0;
        NSInteger denominator = 4;
        musicalBlock(&tempo, &numerator, &denominator, nullptr, nullptr, nullptr);
        // A numerator that is no number (or beyond any meter) has no integer to pass on.
        if (!(numerator >= 0.0 && numerator <= 1024.0)) numerator = 4.0;
        m_pSynth->SetTempoBPMSongPositionTimeSignature(static_cast<float>(tempo), -1.0f, static_cast<int>(numerator),
                                                       static_cast<int>(denominator));
    }

    // 8. A new host block length picks the engine's block and sub-block (the effect picks its
    // own from what its input queue holds).
    const int needed = F - m_nBufferCounter;
    if (!_isEffect && needed >= 1 && (needed != m_nLastSampleFrames || m_bBlockSizeChanged)) {
        int block = 0, subBlock = 0;
        m_pSynth->CalculateBufferSize(needed, &block, &subBlock);
        m_nHostBufferSize = block;
        m_nInternalBufferSize = subBlock;
        m_pSynth->SetEngineBufferSize(static_cast<short>(block), static_cast<short>(subBlock));
        m_bBlockSizeChanged = false;
    }

    // 9. Starting the transport (or jumping back to zero) rewinds; stopping it ends the notes.
    const bool started =
        ((currentFlags & AUHostTransportStateMoving) && !(previousFlags & AUHostTransportStateMoving)) ||
        ((currentFlags & AUHostTransportStateRecording) && !(previousFlags & AUHostTransportStateRecording));
    const int sampleTimeWhole = static_cast<int>(sampleTime);
    if (started || (m_nSampleCounter >= 1 && sampleTimeWhole == 0)) m_pSynth->Rewind();
    if ((previousFlags & AUHostTransportStateMoving) && !(currentFlags & AUHostTransportStateMoving)) {
        // The stop at this call's first frame, among the events as a sequencer's stop: what was
        // played before it is released there (the effect's own key too, pressed again in the next
        // block), what this call plays sounds. With the list full, the channel's turn-off ends it
        // all at the start of its next block instead.
        if (!insertEvent(firstNew, 0, 0xFC, 0, 0)) m_pSynth->TurnOffVoices(false);
    }

    const AUMIDIOutputEventBlock* midiOutput = midiOutputEnabled && midiOutputBlock ? &midiOutputBlock : nullptr;
    if (_isEffect) {
        renderThroughQueues(leftInput, rightInput, leftOutput, rightOutput, F, firstNew, midiOutput, sampleTime);
    } else if (m_nHostBufferSize == F && m_nBufferCounter == 0) {
        // 10. The direct path, only without carried frames: it would drop them, a gap in the
        // sound.
        roundEventsUpToSubBlocks();
        renderEngineBlock(nullptr, nullptr, leftOutput, rightOutput, F);
        m_nBufferCounter = 0;
        if (midiOutput != nullptr) sendMidiOutput(*midiOutput, sampleTime, 0, F);
    } else {
        // 11. The carry path: whole engine blocks, their surplus kept for the next call.
        const int carried = m_nBufferCounter;
        if (carried > 0) {
            const int n = carried < F ? carried : F;
            std::memcpy(leftOutput, m_pLeftBuffer + m_nLastSampleFrames, sizeof(float) * static_cast<size_t>(n));
            std::memcpy(rightOutput, m_pRightBuffer + m_nLastSampleFrames, sizeof(float) * static_cast<size_t>(n));
            // The packets are packed records: their fields are read and written by value.
            for (int i = 0; i < m_nEvents; ++i) {
                const uint32_t offset = m_pEventsBuffer[i].sampleOffset;
                m_pEventsBuffer[i].sampleOffset =
                    offset >= static_cast<uint32_t>(carried) ? offset - static_cast<uint32_t>(carried) : 0;
            }
        }
        if (needed <= 0) {
            for (int i = 0; i < m_nEvents; ++i) m_pEventsBuffer[i].sampleOffset = 0;
            m_nBufferCounter -= F;
        } else {
            roundEventsUpToSubBlocks();
            renderEngineBlock(nullptr, nullptr, m_pLeftBuffer, m_pRightBuffer, m_nHostBufferSize);
            m_nBufferCounter = carried + m_nHostBufferSize - F;
            std::memcpy(leftOutput + carried, m_pLeftBuffer, sizeof(float) * static_cast<size_t>(needed));
            std::memcpy(rightOutput + carried, m_pRightBuffer, sizeof(float) * static_cast<size_t>(needed));
            // The new block starts behind the carried frames in this host buffer.
            if (midiOutput != nullptr) sendMidiOutput(*midiOutput, sampleTime, carried, F);
        }
    }

    // 12. What the next call compares with.
    if (!_isEffect) m_nLastSampleFrames = needed >= 0 ? needed : m_nLastSampleFrames + F;
    m_nSampleCounter = sampleTimeWhole;
    m_lastTransportState = storedFlags;
    return noErr;
}

void MirovelAUv3AudioUnit::roundEventsUpToSubBlocks() {
    const uint32_t sub = static_cast<uint32_t>(m_nInternalBufferSize > 0 ? m_nInternalBufferSize : 1);
    for (int i = 0; i < m_nEvents; ++i) {
        const uint32_t offset = m_pEventsBuffer[i].sampleOffset;
        const uint32_t rounded = offset / sub * sub;
        if (rounded != offset && rounded <= 0xFFFFFFFFu - sub) m_pEventsBuffer[i].sampleOffset = rounded + sub;
    }
}

void MirovelAUv3AudioUnit::renderEngineBlock(float* sideChainLeft, float* sideChainRight, float* leftOutput,
                                             float* rightOutput, int frames) {
    // The events inside the block go to the engine, as many as its list takes, so that none is
    // left to the bounds of the engine's own lists; the later ones wait, in their order, apart
    // until the engine is done with the list: those past the engine's list from the next block's
    // first frame, before the ones of frames after the block.
    int now = 0, later = 0;
    for (int i = 0; i < m_nEvents; ++i) {
        MidiPacket packet = m_pEventsBuffer[i];
        const uint32_t offset = packet.sampleOffset;
        if (offset < static_cast<uint32_t>(frames) && now < CChannelInterface::kPacketListCapacity) {
            m_pEventsBuffer[now++] = packet;
        } else {
            packet.sampleOffset = offset >= static_cast<uint32_t>(frames) ? offset - static_cast<uint32_t>(frames) : 0;
            m_pLaterEvents[later++] = packet;
        }
    }
    m_pSynth->ProcessMidiMessagesAndRenderAudio(m_pEventsBuffer, now, sideChainLeft, sideChainRight, leftOutput,
                                                rightOutput, frames);
    std::memcpy(m_pEventsBuffer, m_pLaterEvents, sizeof(MidiPacket) * static_cast<size_t>(later));
    m_nEvents = later;
}

void MirovelAUv3AudioUnit::renderThroughQueues(const float* leftInput, const float* rightInput, float* leftOutput,
                                               float* rightOutput, int frameCount, int firstNew,
                                               const AUMIDIOutputEventBlock* midiOutput, double sampleTime) {
    const int waiting = m_nQueuedInput;
    const int available = waiting + frameCount;
    // A mono input is one pointer for both sides: the engine then hears it as mono.
    const bool mono = rightInput == leftInput;
    const float* inputs[2] = {leftInput, rightInput};
    for (int side = 0; side < 2; ++side) {
        float* at = m_pInputQueue[side] + waiting;
        if (inputs[side] != nullptr)
            std::memcpy(at, inputs[side], sizeof(float) * static_cast<size_t>(frameCount));
        else
            std::memset(at, 0, sizeof(float) * static_cast<size_t>(frameCount));
    }
    // The call's events at their frames behind the input that waits.
    for (int i = firstNew; i < m_nEvents; ++i) {
        const uint32_t offset = m_pEventsBuffer[i].sampleOffset;
        m_pEventsBuffer[i].sampleOffset =
            offset <= 0xFFFFFFFFu - static_cast<uint32_t>(waiting) ? offset + static_cast<uint32_t>(waiting) : offset;
    }

    int block = 0, subBlock = 0;
    m_pSynth->CalculateBufferSize(available, &block, &subBlock);
    const int frames = available / subBlock * subBlock;
    if (frames > 0) {
        if (frames != m_nHostBufferSize || subBlock != m_nInternalBufferSize || m_bBlockSizeChanged) {
            m_nHostBufferSize = frames;
            m_nInternalBufferSize = subBlock;
            m_pSynth->SetEngineBufferSize(static_cast<short>(frames), static_cast<short>(subBlock));
            m_bBlockSizeChanged = false;
        }
        holdInputKey(frames);
        // An event plays from the start of the sub-block its input frame falls in: the latency
        // leaves room for that sub-block, whatever the host's lengths.
        float* sideChainLeft = leftInput != nullptr ? m_pInputQueue[0] : nullptr;
        float* sideChainRight = rightInput == nullptr ? nullptr : (mono ? m_pInputQueue[0] : m_pInputQueue[1]);
        renderEngineBlock(sideChainLeft, sideChainRight, m_pOutputQueue[0] + m_nQueuedOutput,
                          m_pOutputQueue[1] + m_nQueuedOutput, frames);
        m_nQueuedOutput += frames;
        const int rest = available - frames;
        for (float* queue : m_pInputQueue)
            std::memmove(queue, queue + frames, sizeof(float) * static_cast<size_t>(rest));
        m_nQueuedInput = rest;
        // The MIDI the engine played goes out with its sound, the latency later.
        if (midiOutput != nullptr) {
            m_pSynth->SendMidiOutputEvents(&m_nOutputEvents, m_pOutputEventsBuffer, kMaxEvents);
            int ownOns = m_nOwnKeyOns, ownOffs = m_nOwnKeyOffs;
            for (int i = 0; i < m_nOutputEvents && m_nDelayedOutput < kMaxEvents; ++i) {
                const MidiPacket& packet = m_pOutputEventsBuffer[i];
                if (!IsSentToHost(packet.status)) continue;
                // The engine plays the unit's own key in order with the host's: its first echoes
                // of that key are the unit's.
                const uint8_t kind = packet.status & 0xF0;
                const bool off = kind == 0x80 || (kind == 0x90 && packet.data2 == 0);
                int& own = off ? ownOffs : ownOns;
                if ((kind == 0x80 || kind == 0x90) && packet.data1 == kInputKey && own > 0) {
                    --own;
                    continue;
                }
                MidiPacket& delayed = m_pDelayedOutput[m_nDelayedOutput++];
                delayed = packet;
                delayed.sampleOffset =
                    packet.sampleOffset - static_cast<uint32_t>(waiting) + static_cast<uint32_t>(m_nLatencyFrames);
            }
        }
    } else {
        m_nQueuedInput = available;
    }
    // The delayed MIDI whose frames this call hands on; the rest waits, its offsets from the next
    // call's start. Without a MIDI output nothing waits.
    int kept = 0;
    for (int i = 0; i < m_nDelayedOutput && midiOutput != nullptr; ++i) {
        MidiPacket packet = m_pDelayedOutput[i];
        const uint32_t offset = packet.sampleOffset;
        if (offset < static_cast<uint32_t>(frameCount)) {
            const uint8_t bytes[3] = {packet.status, packet.data1, packet.data2};
            (*midiOutput)(static_cast<AUEventSampleTime>(sampleTime) + offset, 0, 3, bytes);
        } else {
            packet.sampleOffset = offset - static_cast<uint32_t>(frameCount);
            m_pDelayedOutput[kept++] = packet;
        }
    }
    m_nDelayedOutput = kept;
    // The host's frames from the front of the output queue; the rest moves up.
    std::memcpy(leftOutput, m_pOutputQueue[0], sizeof(float) * static_cast<size_t>(frameCount));
    std::memcpy(rightOutput, m_pOutputQueue[1], sizeof(float) * static_cast<size_t>(frameCount));
    m_nQueuedOutput -= frameCount;
    for (float* queue : m_pOutputQueue)
        std::memmove(queue, queue + frameCount, sizeof(float) * static_cast<size_t>(m_nQueuedOutput));
}

bool MirovelAUv3AudioUnit::soundTakesInput() const {
    // Within each oscillator's parameters: its bypass and wave type.
    constexpr int kBypass = 0, kWaveType = 7;
    constexpr float kLeftInput = 9.0f, kRightInput = 10.0f;
    for (const int first : {ParameterIndex::kOscillator1First, ParameterIndex::kOscillator2First}) {
        const float type = m_pPreset->GetParameterFloatValue(first + kWaveType);
        if (m_pPreset->GetParameterFloatValue(first + kBypass) == 0.0f && (type == kLeftInput || type == kRightInput))
            return true;
    }
    return false;
}

bool MirovelAUv3AudioUnit::insertMidiPacket(int position, uint32_t offset, uint8_t status, uint8_t data1,
                                            uint8_t data2) {
    if (!insertEvent(position, offset, status, data1, data2)) return false;
    // The unit's own key stays out of the MIDI it sends: its echoes in this block are dropped.
    if ((status & 0xF0) == 0x90)
        ++m_nOwnKeyOns;
    else
        ++m_nOwnKeyOffs;
    return true;
}

bool MirovelAUv3AudioUnit::insertEvent(int position, uint32_t offset, uint8_t status, uint8_t data1, uint8_t data2) {
    if (m_nEvents >= kEventRoom) return false;
    std::memmove(m_pEventsBuffer + position + 1, m_pEventsBuffer + position,
                 sizeof(MidiPacket) * static_cast<size_t>(m_nEvents - position));
    ++m_nEvents;
    m_pEventsBuffer[position] = MakeMidiPacket(offset, status, data1, data2);
    return true;
}

void MirovelAUv3AudioUnit::holdInputKey(int frames) {
    m_nOwnKeyOns = 0;
    m_nOwnKeyOffs = 0;
    bool takesInput = false;
    {
        // The cells a load's apply on another thread writes under the preset lock.
        const CLockScope<CChannelInterface> presetLock(m_pSynth);
        takesInput = soundTakesInput();
    }
    if (!takesInput) {
        if (m_bInputKeyHeld && insertMidiPacket(0, 0, 0x80, kInputKey, 0)) m_bInputKeyHeld = false;
        return;
    }
    // The key the engine let go of (an all-notes-off, a stop, the editor's panic) is pressed again
    // in the block after the one that ends it.
    if (const uint32_t served = m_pSynth->GetTurnOffsServed(); served != m_nTurnOffsSeen) {
        m_nTurnOffsSeen = served;
        m_bInputKeyHeld = false;
    }
    int first = 0;
    if (!m_bHostPlayedKey && !m_bInputKeyHeld && insertMidiPacket(0, 0, 0x90, kInputKey, kInputVelocity)) {
        m_bInputKeyHeld = true;
        first = 1;
    }
    // The block's events from the host: its first key takes over from the unit's, and a mode
    // message that ends every note (all sound off, all notes off, the omni and mono switches) or
    // a stop (the host's, or its transport's) ends the unit's key as well.
    for (int i = first; i < m_nEvents; ++i) {
        const MidiPacket packet = m_pEventsBuffer[i];
        if (packet.sampleOffset >= static_cast<uint32_t>(frames)) continue;
        const uint8_t kind = packet.status & 0xF0;
        if (kind == 0x90 && packet.data2 > 0 && !m_bHostPlayedKey) {
            m_bHostPlayedKey = true;
            if (m_bInputKeyHeld && insertMidiPacket(i, packet.sampleOffset, 0x80, kInputKey, 0)) {
                m_bInputKeyHeld = false;
                ++i;
            }
        } else if ((kind == 0xB0 && EndsAllNotes(packet.data1)) || packet.status == 0xFC) {
            m_bInputKeyHeld = false;
        }
    }
}

int MirovelAUv3AudioUnit::convertEvents(const AURenderEvent* events, double sampleTime) {
    // What waits and the call's MIDI past the room, of what waits and then of the call's: the
    // values a later one overrides first, then the oldest of what only shapes the sound, then the
    // notes struck and released within them, then the oldest note-ons, so that every note that
    // sounds keeps its end.
    int incoming = 0;
    for (const AURenderEvent* event = events; event != nullptr; event = event->head.next)
        if (event->head.eventType == AURenderEventMIDI) ++incoming;
    const int room = kEventRoom - kOwnEventPlaces;
    const bool lettingGo = incoming > room - m_nEvents;
    CEventLetGo& letGo = *m_pLetGo;
    if (lettingGo) {
        letGo.Start(m_pSynth->GetRemoteControllers());
        letGo.CountAll(m_pEventsBuffer, static_cast<size_t>(m_nEvents));
        for (const AURenderEvent* event = events; event != nullptr; event = event->head.next)
            if (event->head.eventType == AURenderEventMIDI)
                letGo.Count(HostPacket(0, event->MIDI.data[0], event->MIDI.data[1], event->MIDI.data[2]));
        // A block's list more of the values a later one overrides, where there are so many, so
        // that a flood a little faster than the blocks take it lets go once for many calls.
        letGo.Plan(static_cast<size_t>(room), CChannelInterface::kPacketListCapacity,
                   CEventLetGo::ESpare::kOverriddenOnly);
        m_nEvents = static_cast<int32_t>(letGo.KeepAll(m_pEventsBuffer, static_cast<size_t>(m_nEvents)));
    }
    const int firstNew = m_nEvents;
    CParameterMetadata* metadata = CParameterMetadata::GetInstance();
    for (const AURenderEvent* event = events; event != nullptr; event = event->head.next) {
        switch (event->head.eventType) {
            case AURenderEventParameter:
            case AURenderEventParameterRamp: {
                const AUParameterAddress address = event->parameter.parameterAddress;
                const int index = address <= 0x7FFFFFFF && metadata != nullptr
                                      ? metadata->GetInternalParameterIndex(static_cast<int>(address))
                                      : -1;
                applyParameterEvent(index, event->parameter.value);
                break;
            }
            case AURenderEventMIDI: {
                const uint32_t offset = FrameOffset(event->MIDI.eventSampleTime, sampleTime);
                const uint8_t status = event->MIDI.data[0];
                const uint8_t data1 = event->MIDI.data[1];
                const uint8_t data2 = event->MIDI.data[2];
                logMidiMessage(status, data1, data2, offset);
                const MidiPacket packet = HostPacket(offset, status, data1, data2);
                if (!lettingGo || letGo.Keeps(packet)) appendMidiPacket(packet);
                break;
            }
            default:
                logMidiMessage(event->MIDI.data[0], event->MIDI.data[1], event->MIDI.data[2],
                               FrameOffset(event->MIDI.eventSampleTime, sampleTime));
                break;
        }
    }
    if (lettingGo) {
        m_LetGone.Add(letGo.Tally());
        // Only ends, changes and system messages were left past the room: the channel's turn-off
        // at its next block's start ends what the lost ones would have ended.
        if (letGo.LosesEnds()) m_pSynth->TurnOffVoices(false);
    }
    return firstNew;
}

void MirovelAUv3AudioUnit::applyParameterEvent(int index, AUValue value) {
    if (index < 0 || std::isnan(value)) return;
    if (isDiscreteParameter(index)) {
        // A step number, set as the list position like the tree's value observer sets it.
        applyHostValue(index, value, 0.0f, m_fParameterMaxima[static_cast<size_t>(index)]);
        m_pSynth->WriteParameterChangeToUserInterfaceQueue(index, m_pPreset->GetParameterFloatValue(index));
        return;
    }
    if (value < 0.0f) value = 0.0f;
    if (value > 1.0f) value = 1.0f;
    m_pSynth->SetHostParameterValue(index, value, true);
}

void MirovelAUv3AudioUnit::applyHostValueAtOnce(int index, AUValue value) {
    applyParameterEvent(index, value);
    CModulateableParameter* parameter = index >= 0 ? m_pPreset->GetModulateableParameter(index) : nullptr;
    if (parameter != nullptr) parameter->EndAutomation(m_pSynth->GetAutomationSmoothingLength());
}

void MirovelAUv3AudioUnit::appendMidiPacket(const MidiPacket& packet) {
    if (m_nEvents >= kEventRoom) return;
    const bool noteOn = (packet.status & 0xF0) == 0x90;
    // A note-on for a key still held goes on to the channel too, which drops it in the order it
    // serves the messages: after an all-notes-off, a stop, a turn-off or a reset the key plays.
    if (packet.data1 < 128)
        notestatuses[packet.data1] = static_cast<int8_t>(noteOn && packet.data2 == 0 ? 8 : packet.status >> 4);
    m_pEventsBuffer[m_nEvents++] = packet;
}

void MirovelAUv3AudioUnit::sendMidiOutput(const AUMIDIOutputEventBlock& block, double sampleTime, int offsetShift,
                                          int frameCount) {
    m_pSynth->SendMidiOutputEvents(&m_nOutputEvents, m_pOutputEventsBuffer, kMaxEvents);
    const AUEventSampleTime base = static_cast<AUEventSampleTime>(sampleTime);
    for (int i = 0; i < m_nOutputEvents; ++i) {
        const MidiPacket& packet = m_pOutputEventsBuffer[i];
        if (!IsSentToHost(packet.status)) continue;
        int64_t offset = static_cast<int64_t>(packet.sampleOffset) + offsetShift;
        if (offset > frameCount - 1) offset = frameCount - 1;
        const uint8_t bytes[3] = {packet.status, packet.data1, packet.data2};
        block(base + offset, 0, 3, bytes);
    }
}

// ---- MIDI log ----

void MirovelAUv3AudioUnit::logMidiMessage(uint32_t status, uint32_t data1, uint32_t data2, uint32_t timeStamp) {
    // The render thread and the editor's keyboard both write: each claims its slot with one
    // compare-exchange of the newest slot, so two entries never land in the same slot.
    int32_t newest = midilogcounter.load(std::memory_order_relaxed);
    int32_t slot = 0;
    do {
        slot = newest + 1 >= kMidiLogSize ? 0 : newest + 1;
    } while (!midilogcounter.compare_exchange_weak(newest, slot, std::memory_order_acq_rel, std::memory_order_relaxed));
    if (newest == kMidiLogSize - 1) logoverflow.store(true, std::memory_order_relaxed);
    std::atomic_ref<uint32_t>(rawInStatus[slot]).store(status, std::memory_order_relaxed);
    std::atomic_ref<uint32_t>(rawData1[slot]).store(data1, std::memory_order_relaxed);
    std::atomic_ref<uint32_t>(rawData2[slot]).store(data2, std::memory_order_relaxed);
    std::atomic_ref<uint32_t>(rawTimestamp[slot]).store(timeStamp, std::memory_order_release);
}

std::string MirovelAUv3AudioUnit::getMidiLog() {
    const int32_t newest = midilogcounter.exchange(-1, std::memory_order_acq_rel);
    const bool overflow = logoverflow.exchange(false, std::memory_order_acq_rel);
    const int32_t last = overflow ? kMidiLogSize - 1 : newest;
    std::string text;
    char line[160];
    for (int32_t slot = 0; slot <= last && slot < kMidiLogSize; ++slot) {
        // An entry a writer is filling at this moment may show in part; none is ever shared.
        const int ts = static_cast<int>(std::atomic_ref<uint32_t>(rawTimestamp[slot]).load(std::memory_order_acquire));
        const uint32_t status = std::atomic_ref<uint32_t>(rawInStatus[slot]).load(std::memory_order_relaxed);
        const int channel = static_cast<int>(status & 0x0F);
        const int s = static_cast<int>(status);
        const int d1 = static_cast<int>(std::atomic_ref<uint32_t>(rawData1[slot]).load(std::memory_order_relaxed));
        const int d2 = static_cast<int>(std::atomic_ref<uint32_t>(rawData2[slot]).load(std::memory_order_relaxed));
        const char* name = nullptr;
        if (status >= 0x80 && status <= 0xEF) {
            switch (status >> 4) {
                case 0x8: name = "Midi Note Off"; break;
                case 0x9: name = "Midi Note On"; break;
                case 0xA: name = "Poly Aftertouch"; break;
                case 0xB: name = "Control change"; break;
                case 0xC: name = "Program change"; break;
                case 0xD: name = "Channel Aftertouch"; break;
                default: name = "Pitch Wheel"; break;
            }
        }
        if (name != nullptr)
            std::snprintf(line, sizeof(line), "%i %s\ttimestamp:%d\t %d %d %d %d\n", slot, name, ts, channel, s, d1,
                          d2);
        else if (status >= 0xF0)
            std::snprintf(line, sizeof(line), "%i System\ttimestamp:%d\n", slot, ts);
        else
            std::snprintf(line, sizeof(line), "%i Default\ttimestamp:%d\t %d %d %d %d\n", slot, ts, channel, s, d1, d2);
        text += line;
    }
    return text;
}
