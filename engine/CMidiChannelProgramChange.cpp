// The channel's events after a program change or a voice-mode switch: handed on to the new sound
// after a load inside the render, held back behind a load on the worker, the layer's voices in a
// switched mode from the switch on.
#include "engine/CMIDILayer.h"
#include "engine/CMidiChannel.h"
#include "engine/CMidiSynthEngine.h"
#include "engine/IEngineLibrary.h"
#include "foundation/CMessageQueue.h"
#include "foundation/CTarvexWorkerThread.h"
#include "foundation/generated/ParameterNames.h"

namespace {

bool IsProgramChange(const MidiPacket& packet) { return (packet.status & 0xF0) == 0xC0; }

}  // namespace

int CMidiChannel::SubBlockOf(uint32_t offset) const {
    const int tick = m_nSubBlockSize * m_nOverSampleFactor;
    return tick > 0 ? static_cast<int>(offset / static_cast<uint32_t>(tick)) : 0;
}

CMessageQueue* CMidiChannel::ProgramChangeQueue() const {
    if (m_pWorkerQueue != nullptr) return m_pWorkerQueue;
    return m_pEngine != nullptr ? m_pEngine->GetWorkerThread()->GetMessageQueue() : nullptr;
}

MidiPacket& CMidiChannel::BlockInput(int index) {
    return index < m_nNumberOfServedHeldBack ? m_HeldBack[index] : m_pHostPackets[index - m_nNumberOfServedHeldBack];
}

void CMidiChannel::TakeBlockPacket(MidiPacket& packet, int subBlock) {
    if (m_bHoldingBack) {
        if (m_nNumberOfHeldBack < kHeldBackCapacity) {
            m_HeldBack[m_nNumberOfHeldBack++] = packet;
            return;
        }
        // More than the list holds in one block: the rest goes on in the sound before.
    }
    HandleBlockPacket(packet, subBlock);
    // The bank a change among them selects, as the sub-blocks will have set it.
    if ((packet.status & 0xF0) == 0xB0 && (packet.data1 == 0 || packet.data1 == 32))
        (packet.data1 == 0 ? m_nTakenBankMSB : m_nTakenBankLSB) = static_cast<int16_t>(packet.data2 & 0x7F);
    // Offline the change loads where it stands and what follows is handed on after it.
    if (!IsProgramChange(packet)) return;
    const int index = m_nProgramChangesTaken++;
    if (m_bRenderingOffline || m_bHoldingBack || !AssignsProgram(packet.data1)) return;
    const CMessageQueue* queue = ProgramChangeQueue();
    if (queue == nullptr || !queue->IsServed()) return;
    m_bHoldingBack = true;
    m_nHeldChangeIndex = index;
    m_bHeldChangePosted = false;
    m_nHeldTurnOffs = m_nTurnOffsAsked.load(std::memory_order_acquire);
}

bool CMidiChannel::AssignsProgram(uint8_t program) const {
    // A change to a program the MIDI banks leave empty loads nothing: nothing waits for it.
    const IEngineLibrary* library = m_pEngine != nullptr ? m_pEngine->Library() : nullptr;
    return library != nullptr &&
           library->MayLoadProgramChange(m_nTakenBankMSB,
                                         static_cast<short>((program & 0x7F) + 128 * (m_nTakenBankLSB & 0x7F)));
}

bool CMidiChannel::WaitsForProgramChange(int incoming) const {
    if (!m_bHeldChangePosted || m_nNumberOfHeldBack + incoming > kHeldBackCapacity) return false;
    const CMessageQueue* queue = ProgramChangeQueue();
    // The worker finishes the job once the new sound is in place (or the program holds none).
    return queue != nullptr && queue->IsServed() && !queue->FinishedThrough(m_nHeldChangeSequence);
}

bool CMidiChannel::ServeHeldBackEvents(int incoming) {
    m_nNumberOfServedHeldBack = 0;
    if (!m_bHoldingBack) return false;
    if (WaitsForProgramChange(incoming)) return true;
    m_bHoldingBack = false;
    // A turn-off asked while they waited ends what they would have started.
    const bool turnedOff = m_nHeldTurnOffs != m_nTurnOffsAsked.load(std::memory_order_acquire);
    int kept = 0;
    for (int i = 0; i < m_nNumberOfHeldBack; ++i) {
        MidiPacket packet = m_HeldBack[i];
        if (turnedOff && (packet.status & 0xF0) == 0x90 && packet.data2 != 0) continue;
        packet.sampleOffset = 0;
        m_HeldBack[kept++] = packet;
    }
    // They stay at the list's front for this block; a change among them holds back anew behind
    // them, into places already read.
    m_nNumberOfHeldBack = 0;
    m_nNumberOfServedHeldBack = kept;
    return false;
}

void CMidiChannel::HandBlockInputOn(int first, bool fromBlockStart) {
    // At the block's start the list holds a turn-off served before the input.
    if (!fromBlockStart) m_nNumberOfPackets = 0;
    m_nInputListStart = first;
    m_nProgramChangesServed = 0;
    m_nProgramChangesTaken = 0;
    const int inputs = m_nNumberOfServedHeldBack + m_nNumberOfHostPackets;
    for (int i = first; i < inputs; ++i) {
        MidiPacket& packet = BlockInput(i);
        TakeBlockPacket(packet, SubBlockOf(packet.sampleOffset));
    }
    if (fromBlockStart) return;
    m_pLayer->ProcessMidiMessages(m_pPacketList, m_nNumberOfPackets, false);
    m_nNonVoiceCount = m_nNumberOfPackets;
    m_nNonVoiceReadIndex = 0;
}

void CMidiChannel::AfterProgramChange(int nth, int subBlock) {
    // What is held back waits for this change, once the worker's queue has it (or not at all).
    if (m_bHoldingBack && !m_bHeldChangePosted && nth == m_nHeldChangeIndex) {
        m_bHeldChangePosted = m_bPostedChange;
        m_nHeldChangeSequence = m_nPostedChangeSequence;
    }
    if (!m_bLoadedInsideRender) return;
    m_bLoadedInsideRender = false;
    // The load ended every voice and emptied the keys, the layer's messages of the block with
    // them; what followed the change in the block's input plays in the new sound at its frame.
    const int inputs = m_nNumberOfServedHeldBack + m_nNumberOfHostPackets;
    int seen = 0;
    for (int i = m_nInputListStart; i < inputs; ++i) {
        if (!IsProgramChange(BlockInput(i)) || seen++ != nth) continue;
        SetHeldCountFrom(subBlock, static_cast<float>(m_nNumberOfHeldKeys + m_nNumberOfSustainedKeys));
        HandBlockInputOn(i + 1, false);
        return;
    }
}

void CMidiChannel::SwitchVoiceMode(bool mono) {
    SetParameterValueAutomated(ParameterIndex::kVoiceMode, mono ? 1.0f : 0.0f, true);
    // The voices take the mode here rather than at the next block, which would end the keys
    // struck after the switch.
    UpdateLayerVoices(false);
}
