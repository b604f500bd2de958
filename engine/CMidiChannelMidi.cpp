// The channel's MIDI: held and sustained keys, controllers and their smoothing, automation ramps, learn, remote commands and the notices to and from the editor.
#include <atomic>
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/CArpeggiator.h"
#include "engine/CEventLetGo.h"
#include "engine/CLFO.h"
#include "engine/CMIDILayer.h"
#include "engine/CMidiChannel.h"
#include "engine/CMidiSynthEngine.h"
#include "engine/CSynthVoice.h"
#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/CLock.h"
#include "foundation/CModulateableParameter.h"
#include "foundation/CWorkerJobHandlers.h"
#include "foundation/EngineStructures.h"
#include "foundation/generated/ParameterNames.h"

namespace {

// The parameters the live preset binds to a controller slot (the record may be replaced by the
// editor meanwhile; replaced records stay readable). Count read with acquire, as published.
int MappedParameters(const SControllerMapping* record) {
    if (record == nullptr) return 0;
    const int count = std::atomic_ref<int32_t>(const_cast<int32_t&>(record->m_nCount)).load(std::memory_order_acquire);
    return count < 0 ? 0 : (count > SControllerMapping::kMaxMappings ? SControllerMapping::kMaxMappings : count);
}

const SControllerMapping* MappingOfSlot(const CComplexMidiSynthPreset* preset, int slot) {
    return preset->GetControllerMapping(slot / CMidiChannel::kSlotsPerChannel, slot % CMidiChannel::kSlotsPerChannel);
}

// What a controller's value sets its bound parameters to: a pitch bend's lower half stays at 0,
// so that no cell leaves its range.
float BoundValue(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

void SetBoundParameters(CComplexMidiSynthPreset* preset, const SControllerMapping* mapping, int mapped, float v) {
    const float value = BoundValue(v);
    for (int m = 0; m < mapped; ++m) preset->SetParameterNormalizedFloatValue(mapping->m_nParameters[m], value, false);
}

bool BoundParametersStandAt(const CComplexMidiSynthPreset* preset, const SControllerMapping* mapping, int mapped,
                            float v) {
    const float value = BoundValue(v);
    for (int m = 0; m < mapped; ++m)
        if (!preset->IsAtNormalizedValue(mapping->m_nParameters[m], value)) return false;
    return true;
}

bool NeverSmooths(int number) {
    return number == 0 || number == 32 || (number >= 64 && number <= 69) || (number >= 96 && number <= 101) ||
           (number >= 121 && number <= 127);
}

}  // namespace

void CMidiChannel::InitializeChannelModulators() {
    for (int i = 0; i < 9; ++i) m_pChannelModulators[i] = &m_fControllerValues[CMidiLayer::kChannelSourceSlots[i]];
    m_pChannelModulators[9] = &m_fConstantOne;
    for (int i = 10; i < kNumberOfSources; ++i) m_pChannelModulators[i] = &m_fNoVoiceValues[i];
}

void CMidiChannel::SetFirstOnVoice(CSynthVoice* voice) {
    m_pFirstOnVoice = voice;
    float** voiceTable = voice != nullptr ? voice->GetModulators() : nullptr;
    for (int i = 10; i < kNumberOfSources; ++i)
        m_pChannelModulators[i] = voiceTable != nullptr ? voiceTable[i] : &m_fNoVoiceValues[i];
}

// ---- Block MIDI ----

void CMidiChannel::AppendPacket(const MidiPacket& packet) {
    // The block's input is handed on only where it fits (FitsInBlock), the rest held back to the
    // next block; the capacity stays a guard.
    if (m_nNumberOfPackets < kPacketListCapacity) m_pPacketList[m_nNumberOfPackets++] = packet;
}

void CMidiChannel::SetHeldCountFrom(int subBlock, float count) {
    if (subBlock < 0) subBlock = 0;
    const int last = m_nNumberOfSubBlocks < kMaxSubBlocks ? m_nNumberOfSubBlocks : kMaxSubBlocks;
    for (int i = subBlock; i < last; ++i) m_fHeldCounts[i] = count;
}

float CMidiChannel::GetHeldCount(int subBlock) const {
    return subBlock >= 0 && subBlock < kMaxSubBlocks ? m_fHeldCounts[subBlock] : 0.0f;
}

void CMidiChannel::HandleBlockPacket(MidiPacket& packet, int subBlock) {
    if (m_PluginFormat != ePluginFormatHighResolutionPressure) packet.extra = 0;
    // A system message has no channel to fold in omni mode: it keeps its status byte.
    if (packet.status >= 0xF0) {
        // The sequencer's stop ends what sounds where it stands among the block's messages, as
        // an all-notes-off there would: what played before it is released, what comes after it
        // plays. The stop itself goes on to the block's transport.
        if (packet.status == 0xFC) EndEverySound(packet.sampleOffset, subBlock);
        AppendPacket(packet);
        return;
    }
    int c;
    if (m_nMidiMode == 16) {
        packet.status = static_cast<uint8_t>(packet.status & 0xF0);
        c = 0;
    } else {
        c = packet.status & 0x0F;
    }
    uint8_t type = packet.status & 0xF0;
    if (type == 0x90 && packet.data2 == 0) {
        packet.status = static_cast<uint8_t>(0x80 | c);
        type = 0x80;
    }
    const int16_t note = static_cast<int16_t>(packet.data1 & 0x7F);
    if (type == 0x90) {
        // A key struck again while it is held, where the host's repeats are dropped: its voice
        // plays on, and the key's one note-off ends it.
        if (m_bDropsRepeatedNoteOns && FindHeldKey(note, c) >= 0) return;
        if (m_nNumberOfHeldKeys < kKeyListCapacity) {
            m_nHeldNotes[m_nNumberOfHeldKeys] = note;
            m_nHeldChannels[m_nNumberOfHeldKeys] = static_cast<int16_t>(c);
            ++m_nNumberOfHeldKeys;
        }
        SetHeldCountFrom(subBlock, static_cast<float>(m_nNumberOfHeldKeys + m_nNumberOfSustainedKeys));
        AppendPacket(packet);
        return;
    }
    if (type == 0x80) {
        const int found = FindHeldKey(note, c);
        bool held = false;
        if (found >= 0) {
            for (int i = found + 1; i < m_nNumberOfHeldKeys; ++i) {
                m_nHeldNotes[i - 1] = m_nHeldNotes[i];
                m_nHeldChannels[i - 1] = m_nHeldChannels[i];
            }
            --m_nNumberOfHeldKeys;
            // A key released under the pedal is remembered for its note-off at pedal-up; when
            // that list is full its note-off passes now rather than being lost.
            if (m_bSustainPedal && m_nNumberOfSustainedKeys < kKeyListCapacity) {
                m_nSustainedNotes[m_nNumberOfSustainedKeys] = note;
                m_nSustainedChannels[m_nNumberOfSustainedKeys] = static_cast<int16_t>(c);
                ++m_nNumberOfSustainedKeys;
                held = true;
            }
        }
        if (!held) AppendPacket(packet);
        SetHeldCountFrom(subBlock, static_cast<float>(m_nNumberOfHeldKeys + m_nNumberOfSustainedKeys));
        return;
    }
    if (type == 0xB0 && EndsAllNotes(packet.data1)) {
        // Every key held and every key the pedal holds counts as released: the layer ends their
        // notes in order with the block's others. The pedal's own state stays (a note played
        // while it is still down is held as before); its notes go with the rest.
        m_nNumberOfHeldKeys = 0;
        m_nNumberOfSustainedKeys = 0;
        SetHeldCountFrom(subBlock, 0.0f);
        AppendPacket(packet);
        return;
    }
    if (type == 0xB0 && packet.data1 == 64) {
        if (packet.data2 > 63) {
            if (!m_bSustainPedal) {
                m_bSustainPedal = true;
                m_nNumberOfSustainedKeys = 0;
            }
        } else if (m_bSustainPedal) {
            m_bSustainPedal = false;
            for (int i = 0; i < m_nNumberOfSustainedKeys; ++i) {
                MidiPacket off;
                std::memset(&off, 0, sizeof(off));
                off.sampleOffset = packet.sampleOffset;
                off.status = static_cast<uint8_t>(0x80 | (m_nSustainedChannels[i] & 0x0F));
                off.data1 = static_cast<uint8_t>(m_nSustainedNotes[i]);
                AppendPacket(off);
            }
            m_nNumberOfSustainedKeys = 0;
            SetHeldCountFrom(subBlock, static_cast<float>(m_nNumberOfHeldKeys));
        }
        return;
    }
    AppendPacket(packet);
}

int CMidiChannel::FindHeldKey(int16_t note, int channel) const {
    for (int i = 0; i < m_nNumberOfHeldKeys; ++i)
        if (m_nHeldNotes[i] == note && m_nHeldChannels[i] == channel) return i;
    return -1;
}

bool CMidiChannel::EndEverySound(uint32_t offset, int subBlock) {
    // Nothing held, sounding, arpeggiated or played earlier in the block: nothing to end, and the
    // block plays as without it.
    if (m_nNumberOfPackets == 0 && m_nNumberOfHeldKeys + m_nNumberOfSustainedKeys == 0 &&
        m_pLayer->GetNumberOfActiveNotes() == 0 && m_pLayer->GetNumberOfVoices() == 0 &&
        m_pLayer->GetArpeggiator()->GetNumberOfNotes() == 0)
        return false;
    // The one panic of the MIDI controllers.
    MidiPacket allNotesOff;
    std::memset(&allNotesOff, 0, sizeof(allNotesOff));
    allNotesOff.sampleOffset = offset;
    allNotesOff.status = 0xB0;
    allNotesOff.data1 = 123;
    HandleBlockPacket(allNotesOff, subBlock);
    return true;
}

void CMidiChannel::ServeTurnOff() {
    const bool asked = m_bTurnOffPending.exchange(false, std::memory_order_acq_rel);
    // A change of mode asks nothing of the events held back: they came before it was seen and
    // play after it, in the new mode, as their note-offs will.
    const bool changed = std::exchange(m_bMidiModeChanged, false);
    if (!asked && !changed) return;
    // Asked between blocks: at the block's start, before the host's packets.
    if (EndEverySound(0, 0)) ++m_nTurnOffsServed;
}

void CMidiChannel::TakeMidiMode(int mode) {
    if (mode == m_nMidiMode) return;
    m_nMidiMode = mode;
    m_bMidiModeChanged = true;
}

void CMidiChannel::ProcessMidiMessages(MidiPacket* packets, int count) {
    if (packets == nullptr || count < 0) count = 0;
    m_nNumberOfPackets = 0;
    const uint32_t lastOffset = count > 0 ? packets[count - 1].sampleOffset : 0;
    // The blocks' clock, which the events held back keep the frames they came at on.
    m_nBlockFrame = m_nNextBlockFrame;
    m_nNextBlockFrame += static_cast<uint32_t>(m_nBlockSize);
    ServeTurnOff();
    const int heldNow = m_nNumberOfHeldKeys;
    SetHeldCountFrom(0, static_cast<float>(heldNow + m_nNumberOfSustainedKeys));
    // The bank the block's changes select starts as the one set last; with nothing waiting, every
    // select received has been served.
    m_nTakenBankMSB = m_nBankSelectMSB;
    m_nTakenBankLSB = m_nBankSelectLSB;
    if (m_nNumberOfHeldBack == 0) {
        m_nReceivedBankMSB = m_nBankSelectMSB;
        m_nReceivedBankLSB = m_nBankSelectLSB;
    }
    // What a program change held back comes first once its sound is in place, then the host's.
    ServeHeldBackEvents(count);
    m_pHostPackets = packets;
    m_nNumberOfHostPackets = count;
    HandBlockInputOn(0, true);
    // The editor's notices: parameter values, and the on-screen keyboard's notes, which play
    // after the host's packets at the offset of the block's last one. They go through the
    // same key handling; the host's own list is never written past its end.
    while (SMessageQueueSlot* slot = m_InputQueue.ReadNextMessage()) {
        if (slot->type == eUIMessageParameterUpdate) {
            m_pPreset->SetParameterNormalizedFloatValue(slot->payload.parameterUpdate.parameterIndex,
                                                        slot->payload.parameterUpdate.value, false);
        } else if (slot->type == eUIMessageMidi) {
            const SMidiMessage& message = slot->payload.midi;
            MidiPacket packet;
            std::memset(&packet, 0, sizeof(packet));
            packet.sampleOffset = lastOffset;
            packet.status = message.status;
            packet.data1 = message.data.data.data1;
            packet.data2 = message.data.data.data2;
            if (packet.status >= 0x80) TakeBlockPacket(packet, SubBlockOf(lastOffset), StampOf(packet), true);
        }
    }
    MarkHostValuesReceived();
    m_pLayer->ProcessMidiMessages(m_pPacketList, m_nNumberOfPackets);
    m_nNonVoiceCount = m_nNumberOfPackets;
    m_nNonVoiceReadIndex = 0;
    m_nNonVoicePosition = 0;
}

// ---- Sub-block MIDI ----

void CMidiChannel::ProcessNonVoiceMessages(MidiPacket* list, int& count, int& position, int& readIndex) {
    const int length = m_nSubBlockSize * m_nOverSampleFactor;
    if (count > kPacketListCapacity) count = kPacketListCapacity;
    while (readIndex < count && static_cast<int64_t>(list[readIndex].sampleOffset) < position) ++readIndex;
    while (readIndex < count && static_cast<int64_t>(list[readIndex].sampleOffset) < position + length) {
        const MidiPacket& p = list[readIndex++];
        const int type = p.status >> 4;
        const short c = static_cast<short>(p.status & 0x0F);
        const int d1 = p.data1 & 0x7F;
        const int d2 = p.data2 & 0x7F;
        switch (type) {
            case 0xD:
                SetControllerValue(
                    129, false, false, c,
                    static_cast<short>(d1 * 128 +
                                       (m_PluginFormat == ePluginFormatHighResolutionPressure ? (p.extra & 0x7F) : 0)));
                break;
            case 0xE: SetControllerValue(128, false, false, c, static_cast<short>((d1 + d2 * 128) * 2 - 16384)); break;
            case 0xC: {
                const int nth = m_nProgramChangesServed++;
                TakeMidiProgram(static_cast<short>(d1), p.word2);
                AfterProgramChange(nth, position / length);
                break;
            }
            case 0xF:
                // What sounded before the stop ended at its frame, in the block's own MIDI.
                if (p.status == 0xFC) {
                    m_bPlaying = false;
                    m_pPreset->SetRendering(false);
                } else if (p.status == 0xFA) {
                    Rewind();
                }
                break;
            case 0xB: HandleController(c, d1, d2); break;
            default: break;
        }
    }
    position += length;
}

void CMidiChannel::HandleController(int channel, int number, int value) {
    if (number == 0) {
        m_nBankSelectMSB = static_cast<int16_t>(value);
        return;
    }
    if (number == 32) {
        m_nBankSelectLSB = static_cast<int16_t>(value);
        return;
    }
    // The mode messages end every note where the layer reads them, in order with the notes; the
    // mono and poly switches set the voice mode too. None is a controller's value.
    if (number == 120 || (number >= 123 && number <= 125)) return;
    if (number == 126 || number == 127) {
        SwitchVoiceMode(number == 126);
        return;
    }
    bool remote = false;
    for (int k = 0; k < 8; ++k) {
        if (number == GetRemoteControllerIndex(k) && value == GetRemoteControllerValue(k)) {
            m_OutputQueue.WriteMessage(static_cast<eUIMessage>(k + 1));
            remote = true;
            break;
        }
    }
    if (!remote) SetControllerValue(number, false, false, static_cast<short>(channel), static_cast<short>(value * 128));
    m_nLastControllerNumber = static_cast<int16_t>(number);
    m_nLastControllerValue = static_cast<int16_t>(value);
    CompleteLearning(channel);
}

void CMidiChannel::CompleteLearning(int channel) {
    const int target = m_nLearningTarget.load(std::memory_order_acquire);
    if (target >= 0 && m_nLastControllerNumber != 0) {
        // A global binding's save is file I/O: it goes to the engine's worker, never done here.
        if (m_bLearnGlobally && m_pEngine != nullptr) {
            m_pEngine->AddGlobalMidiMapping(target, m_nLastControllerNumber, channel);
            if (m_pWorkerQueue != nullptr) m_pWorkerQueue->WriteMessage(eUIMessageSaveGlobalMidiMappings);
        }
        m_pPreset->LearnControllerParameterMapping(m_nLastControllerNumber, static_cast<int16_t>(target),
                                                   static_cast<int16_t>(channel));
        m_nLearningTarget = -1;
    } else if (target <= -2) {
        const int k = -2 - target;
        if (k < 8) {
            m_nRemoteIndex[k].store(m_nLastControllerNumber, std::memory_order_relaxed);
            m_nRemoteValue[k].store(m_nLastControllerValue, std::memory_order_relaxed);
        }
        m_nLearningTarget = -1;
    }
}

void CMidiChannel::SetLearningTarget(int target, bool global) {
    m_nLastControllerNumber.store(0, std::memory_order_relaxed);
    m_nLastControllerValue.store(0, std::memory_order_relaxed);
    m_bLearnGlobally.store(global, std::memory_order_relaxed);
    // Last: the render thread that sees the target sees the cleared controller and the scope.
    m_nLearningTarget.store(target, std::memory_order_release);
}

int CMidiChannel::GetRemoteControllerIndex(int command) const {
    if (command < 0 || command >= 8) return -1;
    if (const int learnt = m_nRemoteIndex[command].load(std::memory_order_relaxed); learnt >= 0) return learnt;
    return m_pEngine != nullptr ? m_pEngine->GetNavigationControllerIndex(command) : 101;
}

SRemoteControllers CMidiChannel::GetRemoteControllers() const {
    SRemoteControllers remote;
    for (int command = 0; command < 8; ++command) remote.Add(GetRemoteControllerIndex(command));
    return remote;
}

int CMidiChannel::GetRemoteControllerValue(int command) const {
    if (command < 0 || command >= 8) return -1;
    if (const int learnt = m_nRemoteValue[command].load(std::memory_order_relaxed); learnt >= 0) return learnt;
    return m_pEngine != nullptr ? m_pEngine->GetNavigationControllerValue(command) : command + 1;
}

// ---- Controllers ----

void CMidiChannel::SetControllerValue(int number, bool, bool immediate, short channel, short value) {
    if (number < 0 || number >= kSlotsPerChannel || channel < 0 || channel >= kMidiChannels) return;
    if (number == 74 && m_pEngine != nullptr && m_pEngine->GetMapCC74ToCC1()) number = 1;
    const int slot = channel * kSlotsPerChannel + number;
    const float target = static_cast<float>(value) / CModulateableParameter::kFullScale;
    float& current = m_fControllerValues[slot];
    const SControllerMapping* mapping = MappingOfSlot(m_pPreset.get(), slot);
    const int mapped = MappedParameters(mapping);
    // A value the slot stands at already changes nothing only where its bound parameters stand at
    // it too: the slot's first value equal to its rest value, or a repeat after a load, the host
    // or the editor moved a bound parameter, reaches them as any other value does.
    if (target == current) {
        if (m_nControllerSteps[slot] == 0 && BoundParametersStandAt(m_pPreset.get(), mapping, mapped, target)) return;
        immediate = true;
    }
    // A controller bound to a discrete parameter (a switch, a choice) steps, it never glides.
    if (mapped > 0 && mapping->m_nDiscrete != 0) {
        immediate = true;
    } else if (m_nControllerJump[slot] != 0) {
        m_nControllerJump[slot] = 0;
        immediate = true;
    }
    const int32_t position = m_nControllerPositions[slot];
    const bool listed =
        position >= 0 && position < m_nNumberOfChangedControllers && m_nChangedControllers[position] == slot;
    if (!listed && m_nNumberOfChangedControllers >= kChangedListCapacity) {
        // No room left to glide in this block: the value is set at once, on the slot and on the
        // parameters bound to it.
        current = target;
        m_nControllerSteps[slot] = 0;
        SetBoundParameters(m_pPreset.get(), mapping, mapped, target);
        for (int m = 0; m < mapped; ++m) WriteParameterChangeToUserInterfaceQueue(mapping->m_nParameters[m], -1.0f);
    } else {
        if (!listed) {
            m_nControllerPositions[slot] = m_nNumberOfChangedControllers;
            m_nChangedControllers[m_nNumberOfChangedControllers++] = static_cast<int16_t>(slot);
        }
        if (NeverSmooths(number) || immediate) {
            m_nControllerSteps[slot] = 1;
            m_fControllerIncrements[slot] = target - current;
        } else {
            m_nControllerSteps[slot] = static_cast<int16_t>(m_nControllerSmoothingLength);
            m_fControllerIncrements[slot] = (target - current) * m_fControllerSmoothingReciprocal;
        }
    }
    m_bControllersChanged = true;
}

void CMidiChannel::ResetMPEControllersForChannel(int channel) {
    if (channel < 0 || channel >= kMidiChannels) return;
    static constexpr int kNumbers[9] = {1, 2, 4, 7, 10, 11, 74, 128, 129};
    for (int number : kNumbers) m_nControllerJump[channel * kSlotsPerChannel + number] = 1;
}

void CMidiChannel::GetMidiModulationSources(const int* slots, int count, int channel, float* values) const {
    const int c = channel < 0 || channel >= kMidiChannels ? 0 : channel;
    if (m_nMidiMode == 17 && c != 0) {
        for (int i = 0; i < count; ++i) values[i] = GetMidiModulationSource(slots[i], channel);
        return;
    }
    // Without the shared channel's part, each slot is its channel's value alone.
    const float* row = m_fControllerValues + c * kSlotsPerChannel;
    for (int i = 0; i < count; ++i) {
        const int slot = slots[i];
        values[i] = slot < 0 || slot >= kSlotsPerChannel ? 0.0f : row[slot];
    }
}

void CMidiChannel::SetMidiModulationSource(int slot, int channel, float value) {
    if (slot < 0 || slot >= kSlotsPerChannel || channel < 0 || channel >= kMidiChannels) return;
    m_fControllerValues[channel * kSlotsPerChannel + slot] = value;
}

float CMidiChannel::GetControllerIncrement(int slot, int channel) const {
    if (slot < 0 || slot >= kSlotsPerChannel || channel < 0 || channel >= kMidiChannels) return 0.0f;
    return m_fControllerIncrements[channel * kSlotsPerChannel + slot];
}

int CMidiChannel::GetControllerSteps(int slot, int channel) const {
    if (slot < 0 || slot >= kSlotsPerChannel || channel < 0 || channel >= kMidiChannels) return 0;
    return m_nControllerSteps[channel * kSlotsPerChannel + slot];
}

void CMidiChannel::UpdateControllerAndParameterChanges() {
    for (int i = 0; i < m_nNumberOfChangedControllers; ++i) {
        const int slot = m_nChangedControllers[i];
        if (slot < 0 || slot >= kNumberOfSlots || m_nControllerSteps[slot] <= 0) continue;
        float v = m_fControllerValues[slot] + m_fControllerIncrements[slot];
        const float lowest = slot % kSlotsPerChannel == 128 ? -1.0f : 0.0f;
        if (v > 1.0f) v = 1.0f;
        if (v < lowest) v = lowest;
        m_fControllerValues[slot] = v;
        --m_nControllerSteps[slot];
        // The bound parameters follow the controller.
        const SControllerMapping* mapping = MappingOfSlot(m_pPreset.get(), slot);
        SetBoundParameters(m_pPreset.get(), mapping, MappedParameters(mapping), v);
    }
    for (int i = 0; i < m_nNumberOfAutomations; ++i) {
        const int index = m_nAutomationIndexes[i];
        CModulateableParameter* parameter = index >= 0 ? m_pPreset->GetModulateableParameter(index) : nullptr;
        if (parameter == nullptr || parameter->m_nAutomationIndex < 0) continue;
        parameter->UpdateValue(m_nAutomationSmoothingLength);
    }
}

bool CMidiChannel::RequestWaveResourceLoad(int kind, int index) {
    if (m_pWorkerQueue == nullptr) return false;
    // Offline the render waits for the worker's load (it may block; a live render never does),
    // so that the wave sounds from the same block however fast or loaded the machine is.
    if (m_bRenderingOffline) return m_pWorkerQueue->WriteLoadWaveResourceMessageAndWait(kind, index, this);
    return m_pWorkerQueue->WriteLoadWaveResourceMessage(kind, index);
}

const float* CMidiChannel::CVoiceServices::NextDenormalNoise(int step) { return m_Channel.AdvanceDenormalNoise(step); }

uint32_t CMidiChannel::CVoiceServices::NextRandomSeed() { return m_Channel.AdvanceRandomSeed(); }

bool CMidiChannel::CVoiceServices::RequestWaveResourceLoad(int kind, int index) {
    return m_Channel.RequestWaveResourceLoad(kind, index);
}

int CMidiChannel::CVoiceServices::CountNoiseModels(bool hiss) const {
    const CMidiSynthEngine* engine = m_Channel.m_pEngine;
    if (engine == nullptr) return 0;
    return hiss ? engine->GetNumberOfHissNoiseModels() : engine->GetNumberOfNoiseModels();
}

SNoiseModel* CMidiChannel::CVoiceServices::GetNoiseModel(int index, bool hiss) {
    CMidiSynthEngine* engine = m_Channel.m_pEngine;
    return hiss ? engine->GetHissNoiseModel(index) : engine->GetNoiseModel(index);
}

int32_t& CMidiChannel::CVoiceServices::NoiseCursor(const SNoiseModel& model) {
    const int i = model.m_nIndex;
    return i >= 0 && i < SNoiseModel::kMaxModels ? m_Channel.m_nNoiseCursors[i] : m_Channel.m_nStrayNoiseCursor;
}

const SAnalogEnvelopeModel* CMidiChannel::CVoiceServices::GetAnalogEnvelopeModel(int index) const {
    CMidiSynthEngine* engine = m_Channel.m_pEngine;
    return engine != nullptr ? engine->GetAnalogEnvelopeModel(index) : nullptr;
}

float CMidiChannel::AutomationDistance(const CModulateableParameter& parameter, float value) {
    return (value - static_cast<float>(parameter.m_nValue) / CModulateableParameter::kFullScale) *
           CModulateableParameter::kFullScale;
}

bool CMidiChannel::IsAutomationSetAtOnce(const CModulateableParameter& parameter, float distance) const {
    return std::fabs(distance) < 1.0f ||
           (parameter.m_nAutomationIndex < 0 && m_nNumberOfAutomations >= kAutomationListCapacity);
}

int32_t CMidiChannel::GetAutomatedValueEnd(int index, float value) const {
    const CModulateableParameter* parameter = m_pPreset->GetModulateableParameter(index);
    if (parameter == nullptr) return m_pPreset->GetFloatValueCell(index, value, true);
    const float d = AutomationDistance(*parameter, value);
    if (IsAutomationSetAtOnce(*parameter, d)) return m_pPreset->GetFloatValueCell(index, value, false);
    return CModulateableParameter::RampEndFrom(parameter->m_nValue, d * m_fAutomationSmoothingReciprocal,
                                               m_nAutomationSmoothingLength);
}

void CMidiChannel::SetParameterValueAutomated(int index, float value, bool notify) {
    if (index < 0 || index >= m_pPreset->GetNumberOfParameters()) return;
    CModulateableParameter* parameter = m_pPreset->GetModulateableParameter(index);
    if (parameter == nullptr) {
        m_pPreset->SetParameterNormalizedFloatValue(index, value, notify);
        return;
    }
    const float d = AutomationDistance(*parameter, value);
    if (IsAutomationSetAtOnce(*parameter, d)) {
        parameter->ResetaAutomation();
        m_pPreset->SetParameterFloatValue(index, value, notify);
        return;
    }
    const int32_t slot = parameter->m_nAutomationIndex;
    const bool listed = slot >= 0 && slot < m_nNumberOfAutomations && m_nAutomationIndexes[slot] == index;
    int32_t position = slot;
    if (!listed) {
        position = m_nNumberOfAutomations++;
        m_nAutomationIndexes[position] = static_cast<int16_t>(index);
        m_nAutomationNotify[position] = notify ? 1 : 0;
    }
    parameter->StartAutomation(d * m_fAutomationSmoothingReciprocal);
    parameter->m_nAutomationIndex = position;
    // The parameter is set to where the glide goes: the editor, a host and the ports read that
    // value while the cell steps toward it.
    m_pPreset->SetGlideTarget(index, value);
    if (notify) WriteParameterChangeToUserInterfaceQueue(index, value);
}

void CMidiChannel::SetHostParameterValue(int index, float value, bool glide) {
    if (index < 0 || index >= m_pPreset->GetNumberOfParameters()) return;
    if (index < kHostValueCount) {
        uint8_t& state = m_HostValueStates[index];
        if ((state & kHostValueWaiting) == 0) m_WaitingHostValues[m_nWaitingHostValues++] = static_cast<int16_t>(index);
        state = static_cast<uint8_t>(kHostValueWaiting | (glide ? kHostValueGlided : 0));
        m_HostValues[index] = value;
    }
    if (glide)
        SetParameterValueAutomated(index, value, true);
    else
        m_pPreset->SetParameterFloatValue(index, value, false);
}

void CMidiChannel::MarkHostValuesReceived() {
    // They came before this block's MIDI: they stay after the changes received up to its end, and
    // a change received later replaces them.
    for (int i = 0; i < m_nWaitingHostValues; ++i) {
        const int index = m_WaitingHostValues[i];
        m_HostValueBefore[index] = m_nChangesReceived + 1;
        m_HostValueStates[index] =
            static_cast<uint8_t>((m_HostValueStates[index] & kHostValueGlided) | kHostValueMarked);
    }
    m_nWaitingHostValues = 0;
}

void CMidiChannel::ApplyHostValuesAfter(uint32_t change) {
    if (change == 0) return;
    for (int index = 0; index < kHostValueCount; ++index) {
        const uint8_t state = m_HostValueStates[index];
        if (state == 0) continue;
        const bool after =
            (state & kHostValueWaiting) != 0 || static_cast<int32_t>(m_HostValueBefore[index] - change) > 0;
        if (!after) continue;
        // At once: the sound the change loaded is the start, not a glide's.
        CModulateableParameter* parameter = m_pPreset->GetModulateableParameter(index);
        if (parameter != nullptr) parameter->ResetaAutomation();
        if ((state & kHostValueGlided) != 0 && parameter == nullptr)
            m_pPreset->SetParameterNormalizedFloatValue(index, m_HostValues[index], false);
        else
            m_pPreset->SetParameterFloatValue(index, m_HostValues[index], false);
    }
}

template <typename Each>
void CMidiChannel::ForEachAutomationRamp(Each each) const {
    // A ramp that ended stays listed until the list is compacted: its parameter's slot is gone.
    for (int i = 0; i < m_nNumberOfAutomations; ++i) {
        const int index = m_nAutomationIndexes[i];
        CModulateableParameter* parameter = index >= 0 ? m_pPreset->GetModulateableParameter(index) : nullptr;
        if (parameter != nullptr && parameter->m_nAutomationIndex == i) each(index, *parameter);
    }
}

void CMidiChannel::EndAutomationRamps() {
    ForEachAutomationRamp(
        [this](int, CModulateableParameter& parameter) { parameter.EndAutomation(m_nAutomationSmoothingLength); });
}

void CMidiChannel::CopyGlideEnds(int32_t* cells, int count) const {
    ForEachAutomationRamp([this, cells, count](int index, const CModulateableParameter& parameter) {
        if (index < count) cells[index] = parameter.GetRampEnd(m_nAutomationSmoothingLength);
    });
}

void CMidiChannel::ResetControllers() {
    // A value still gliding to what was set lands there: a start-over (an export's start) plays
    // the values set, never one part of the way to them.
    EndAutomationRamps();
    std::memset(m_fControllerValues, 0, sizeof(m_fControllerValues));
    for (int c = 0; c < kMidiChannels; ++c) {
        m_fControllerValues[c * kSlotsPerChannel + 7] = 1.0f;
        m_fControllerValues[c * kSlotsPerChannel + 10] = 64.0f / 127.0f;
    }
    std::memset(m_fControllerIncrements, 0, sizeof(m_fControllerIncrements));
    std::memset(m_nControllerSteps, 0, sizeof(m_nControllerSteps));
    for (int32_t& position : m_nControllerPositions) position = -1;
    std::memset(m_nControllerJump, 0, sizeof(m_nControllerJump));
    for (int16_t& slot : m_nChangedControllers) slot = -1;
    m_nNumberOfChangedControllers = 0;
    for (int16_t& index : m_nAutomationIndexes) index = -1;
    std::memset(m_nAutomationNotify, 0, sizeof(m_nAutomationNotify));
    m_nNumberOfAutomations = 0;
    m_bControllersChanged = false;
    m_bPlaying = false;
    for (int i = 0; i < CComplexMidiSynthPreset::kNumberOfVisibleParameters; ++i) {
        CModulateableParameter* parameter = m_pPreset->GetModulateableParameter(i);
        if (parameter != nullptr) parameter->ResetaAutomation();
    }
    m_Record.m_MasterVolume.ResetaAutomation();
}

short CMidiChannel::GetVelocity(short velocity) const {
    float r =
        static_cast<float>(ReadPresetParameter(ParameterIndex::kVelocityCurve)) / CModulateableParameter::kFullScale;
    r = r < 0.0f ? 0.0f : (r > 1.0f ? 1.0f : r);
    const int R = static_cast<int>(r * 2047.0f);
    const int row = R / 256;
    const float fr = static_cast<float>(R % 256) / 256.0f;
    const float x = static_cast<float>(velocity) / 127.0f;
    const int K = x <= 0.0f ? 0 : (x > 1.0f ? 262143 : static_cast<int>(x * 262143.0f));
    const int i = K / 256;
    const float fv = static_cast<float>(K % 256) / 256.0f;
    const float* lower = CMidiSynthEngine::EnvelopeCurves[row];
    const float* upper = CMidiSynthEngine::EnvelopeCurves[row + 1];
    const float a = 127.0f * (lower[i] + fv * (lower[i + 1] - lower[i]));
    const float b = 127.0f * (upper[i] + fv * (upper[i + 1] - upper[i]));
    return static_cast<short>(a + fr * (b - a) + 0.1f);
}

int CMidiChannel::GetPitchBendUpSemitones() const {
    const int global = m_pEngine != nullptr ? m_pEngine->GetGlobalPitchBendRangeUp() : 0;
    return global != 0 ? global - 1 : m_Record.m_Layer.m_nParameter16 / 128;
}

int CMidiChannel::GetPitchBendDownSemitones() const {
    const int global = m_pEngine != nullptr ? m_pEngine->GetGlobalPitchBendRangeDown() : 0;
    return global != 0 ? global - 1 : m_Record.m_Layer.m_nParameter17 / 128;
}

// ---- Notices to the editor and the host ----

void CMidiChannel::WriteParameterChangeToUserInterfaceQueue(int index, float value) {
    if (!m_bEditorAttached) return;
    if (value < 0.0f) value = m_pPreset->GetParameterFloatValue(index);
    m_OutputQueue.WriteParameterUpdateMessage(index, value);
}

void CMidiChannel::SendChangedControllersAndParametersToUserInterface() {
    int kept = 0;
    for (int i = 0; i < m_nNumberOfChangedControllers; ++i) {
        const int slot = m_nChangedControllers[i];
        if (slot < 0 || slot >= kNumberOfSlots) continue;
        const SControllerMapping* mapping = MappingOfSlot(m_pPreset.get(), slot);
        const int mapped = MappedParameters(mapping);
        for (int m = 0; m < mapped; ++m) WriteParameterChangeToUserInterfaceQueue(mapping->m_nParameters[m], -1.0f);
        if (m_nControllerSteps[slot] > 0) {
            m_nChangedControllers[kept] = static_cast<int16_t>(slot);
            m_nControllerPositions[slot] = kept++;
        } else {
            m_nControllerPositions[slot] = -1;
        }
    }
    for (int i = kept; i < m_nNumberOfChangedControllers; ++i) m_nChangedControllers[i] = -1;
    m_nNumberOfChangedControllers = kept;
    kept = 0;
    for (int i = 0; i < m_nNumberOfAutomations; ++i) {
        const int index = m_nAutomationIndexes[i];
        CModulateableParameter* parameter = index >= 0 ? m_pPreset->GetModulateableParameter(index) : nullptr;
        if (parameter == nullptr || parameter->m_nAutomationIndex < 0) continue;
        m_nAutomationIndexes[kept] = static_cast<int16_t>(index);
        m_nAutomationNotify[kept] = m_nAutomationNotify[i];
        parameter->m_nAutomationIndex = kept++;
    }
    for (int i = kept; i < m_nNumberOfAutomations; ++i) m_nAutomationIndexes[i] = -1;
    m_nNumberOfAutomations = kept;
    if (kept == 0 && m_nNumberOfChangedControllers == 0) m_bControllersChanged = false;
}

void CMidiChannel::SendVoiceMidiMessagesToUserInterface() {
    if (!m_bEditorAttached) return;
    const SMidiMessage* messages = m_pLayer->GetMessages();
    const int count = m_pLayer->GetNumberOfMessages();
    for (int i = 0; i < count; ++i) {
        const uint8_t status = messages[i].status;
        const uint8_t type = status >> 4;
        if ((status >= 0x80 && status <= 0x9F) || type == 0xB || type == 0xD || type == 0xE)
            m_OutputQueue.WriteMidiMessage(messages[i]);
    }
}

bool CMidiChannel::SendMidiOutputEvents(int* count, MidiPacket* list, int room) {
    if (count == nullptr) return false;
    *count = 0;
    if (list == nullptr || room <= 0) return false;
    const CLockScope<CComplexMidiSynthPreset> presetLock(PresetLockUnlessHeld());
    const SMidiMessage* messages = m_pLayer->GetMessages();
    const int n = m_pLayer->GetNumberOfMessages();
    // The layer counts in frames of the oversampled rate; the host's block in its own frames.
    const int64_t factor = m_nOverSampleFactor > 1 ? m_nOverSampleFactor : 1;
    for (int i = 0; i < n && *count < room; ++i) {
        if (messages[i].status < 0x80) continue;
        MidiPacket& p = list[(*count)++];
        std::memset(&p, 0, sizeof(p));
        p.sampleOffset = static_cast<uint32_t>((messages[i].timeStamp / factor) & 0xFFFFFFFF);
        p.status = messages[i].status;
        p.data1 = messages[i].data.data.data1;
        p.data2 = messages[i].data.data.data2;
    }
    return *count > 0;
}
