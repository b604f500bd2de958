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
    return index < m_nNumberOfServedHeldBack ? m_ServedHeldBack[index]
                                             : m_pHostPackets[index - m_nNumberOfServedHeldBack];
}

bool CMidiChannel::FitsInBlock(const MidiPacket& packet) const {
    int needs = 1;
    if (packet.status == 0xFC)
        needs = 2;
    else if ((packet.status & 0xF0) == 0xB0 && packet.data1 == 64 && packet.data2 <= 63 && m_bSustainPedal)
        needs = m_nNumberOfSustainedKeys;
    return m_nNumberOfPackets + needs <= kPacketListCapacity;
}

uint32_t CMidiChannel::StampOf(const MidiPacket& packet) const {
    const uint32_t factor = m_nOverSampleFactor > 0 ? static_cast<uint32_t>(m_nOverSampleFactor) : 1u;
    return m_nBlockFrame + packet.sampleOffset / factor;
}

void CMidiChannel::TakeBlockPacket(MidiPacket& packet, int subBlock, uint32_t stamp, bool arriving) {
    if (m_nNumberOfHeldBack == kHeldBackCapacity && !MakeRoomToHoldBack(packet, packet.sampleOffset)) return;
    if (arriving) ReceivePacket(packet);
    // Behind what waits, the packet waits too: the events are served in their order.
    if (m_bHoldingBack || m_bHoldingForTime || m_nNumberOfHeldBack > 0 || !FitsInBlock(packet)) {
        HoldBack(packet, stamp);
        return;
    }
    ServeBlockPacket(packet, subBlock);
}

void CMidiChannel::ServeBlockPacket(MidiPacket& packet, int subBlock) {
    HandleBlockPacket(packet, subBlock);
    // The bank a change among them selects, as the sub-blocks will have set it.
    if (IsBankSelect(packet))
        (packet.data1 == 0 ? m_nTakenBankMSB : m_nTakenBankLSB) = static_cast<int16_t>(packet.data2 & 0x7F);
    // Offline the change loads where it stands and what follows is handed on after it.
    if (!IsProgramChange(packet)) return;
    const int index = m_nProgramChangesTaken++;
    // A change a load asked after it has taken the place of loads nothing: nothing waits for it.
    if (m_bHoldingBack || IsSettled(packet.word2) || !HoldsBackFor(packet.data1, m_nTakenBankMSB, m_nTakenBankLSB))
        return;
    m_bHoldingBack = true;
    m_nHeldChangeIndex = index;
    m_bHeldChangePosted = false;
    m_bHeldChangeLoaded = false;
    // Events still waiting behind the change (it was served from the list's front) wait on for
    // it, their turn-offs counted from when they began to wait.
    if (m_nNumberOfHeldBack == 0) m_nHeldTurnOffs = m_nTurnOffsAsked.load(std::memory_order_acquire);
}

void CMidiChannel::ReceivePacket(MidiPacket& packet) {
    if (IsBankSelect(packet)) {
        (packet.data1 == 0 ? m_nReceivedBankMSB : m_nReceivedBankLSB) = static_cast<int16_t>(packet.data2 & 0x7F);
        return;
    }
    if (!IsProgramChange(packet)) return;
    if (++m_nChangesReceived == 0) ++m_nChangesReceived;
    packet.word2 = m_nChangesReceived;
    if (!AssignsProgram(packet.data1, m_nReceivedBankMSB, m_nReceivedBankLSB)) return;
    const uint16_t program = static_cast<uint16_t>((packet.data1 & 0x7F) + 128 * (m_nReceivedBankLSB & 0x7F));
    m_nLastLoadingChange.store(
        uint64_t{m_nChangesReceived} << 32 | uint64_t{static_cast<uint16_t>(m_nReceivedBankMSB)} << 16 | program,
        std::memory_order_release);
}

void CMidiChannel::HoldBack(const MidiPacket& packet, uint32_t stamp) {
    if (m_nNumberOfHeldBack >= kHeldBackCapacity) return;
    if (m_nNumberOfHeldBack == 0 && !m_bHoldingBack) m_nHeldTurnOffs = m_nTurnOffsAsked.load(std::memory_order_acquire);
    if (MayBeOverridden(packet)) m_bHeldBackValuesDistinct = false;
    if (ShapesSound(packet) || IsNoteOn(packet)) m_bHeldBackHasNoneToLetGo = false;
    MidiPacket& held = HeldBackAt(m_nNumberOfHeldBack++);
    held = packet;
    // Its frame in the block means nothing once it waits: served, it takes the frame it is
    // served at.
    held.sampleOffset = stamp;
}

void CMidiChannel::DropFirstHeldBack() {
    m_nFirstHeldBack = (m_nFirstHeldBack + 1) & (kHeldBackCapacity - 1);
    --m_nNumberOfHeldBack;
}

bool CMidiChannel::MakeRoomToHoldBack(const MidiPacket& packet, uint32_t offset) {
    // Served together at a block's start, an overridden value would never be heard.
    if (DropOverriddenValues(packet) > 0) return true;
    // A hold that outlasts the list plays on in the sound before the change, in order (a change
    // that waits for its time loads at once).
    if (m_bHoldingBack || m_bHoldingForTime) {
        EndHoldingBack();
        ServeHeldBackFromFront(offset);
        if (m_nNumberOfHeldBack < kHeldBackCapacity) return true;
    }
    // More than the blocks can serve: what only shapes the sound goes first, then the notes
    // struck and released within the list, then what would start a note; every note that sounds
    // keeps its end.
    if (LetGoOfHeldBack(packet)) return true;
    // Only note-offs, releases, changes and system messages wait: the turn-off ends what the
    // one let go of would have.
    if (EndsNotes(packet)) AskTurnOff();
    return false;
}

int CMidiChannel::DropOverriddenValues(const MidiPacket& packet) {
    // No two values of one place wait since the last look, and the packet is none: nothing to
    // drop. A block looks a few times at most, so that a flood of values of thousands of places
    // costs the render no more than a few reads of the list.
    if ((m_bHeldBackValuesDistinct && !MayBeOverridden(packet)) || m_nOverrideLooksLeft <= 0) return 0;
    --m_nOverrideLooksLeft;
    CEventLetGo& letGo = *m_pHeldBackLetGo;
    letGo.Start(GetRemoteControllers());
    for (int i = 0; i < m_nNumberOfHeldBack; ++i) letGo.Count(HeldBackAt(i));
    letGo.Count(packet);
    letGo.PlanOverridden();
    const int dropped = KeepHeldBack(letGo);
    letGo.Keeps(packet);
    m_bHeldBackValuesDistinct = true;
    return dropped;
}

int CMidiChannel::KeepHeldBack(CEventLetGo& letGo) {
    int kept = 0;
    for (int i = 0; i < m_nNumberOfHeldBack; ++i) {
        const MidiPacket held = HeldBackAt(i);
        if (letGo.Keeps(held)) HeldBackAt(kept++) = held;
    }
    const int dropped = m_nNumberOfHeldBack - kept;
    m_nNumberOfHeldBack = kept;
    return dropped;
}

bool CMidiChannel::LetGoOfHeldBack(const MidiPacket& packet) {
    if (m_bHeldBackHasNoneToLetGo) return false;
    CEventLetGo& letGo = *m_pHeldBackLetGo;
    letGo.Start(GetRemoteControllers());
    for (int i = 0; i < m_nNumberOfHeldBack; ++i) letGo.Count(HeldBackAt(i));
    letGo.Count(packet);
    letGo.Plan(kHeldBackCapacity, kHeldBackLetGoAtOnce);
    // Nothing of the list could go: it holds nothing that only shapes the sound or starts a note
    // until such a packet waits again.
    if (KeepHeldBack(letGo) == 0) m_bHeldBackHasNoneToLetGo = true;
    return letGo.Keeps(packet);
}

void CMidiChannel::EndHoldingBack() {
    m_bHoldingBack = false;
    m_bHoldingForTime = false;
    m_bHeldChangeLoaded = false;
    const uint32_t asked = m_nTurnOffsAsked.load(std::memory_order_acquire);
    if (m_nHeldTurnOffs == asked) return;
    m_nHeldTurnOffs = asked;
    // A turn-off asked while they waited ends what they would have started.
    int kept = 0;
    for (int i = 0; i < m_nNumberOfHeldBack; ++i) {
        const MidiPacket held = HeldBackAt(i);
        if (!IsNoteOn(held)) HeldBackAt(kept++) = held;
    }
    m_nNumberOfHeldBack = kept;
}

void CMidiChannel::ServeHeldBackFromFront(uint32_t offset) {
    while (!m_bHoldingBack && m_nNumberOfHeldBack > 0 && FitsInBlock(HeldBackAt(0))) {
        MidiPacket packet = HeldBackAt(0);
        DropFirstHeldBack();
        // Where the input stands: after every packet handed on before.
        packet.sampleOffset = offset;
        ServeBlockPacket(packet, SubBlockOf(offset));
    }
}

bool CMidiChannel::AssignsProgram(uint8_t program, int16_t bankMSB, int16_t bankLSB) const {
    // A change to a program the MIDI banks leave empty loads nothing: nothing waits for it.
    const IEngineLibrary* library = m_pEngine != nullptr ? m_pEngine->Library() : nullptr;
    return library != nullptr &&
           library->MayLoadProgramChange(bankMSB, static_cast<short>((program & 0x7F) + 128 * (bankLSB & 0x7F)));
}

bool CMidiChannel::HoldsBackFor(uint8_t program, int16_t bankMSB, int16_t bankLSB) const {
    if (m_bRenderingOffline || !AssignsProgram(program, bankMSB, bankLSB)) return false;
    const CMessageQueue* queue = ProgramChangeQueue();
    return queue != nullptr && queue->IsServed();
}

bool CMidiChannel::WaitsForProgramChange(int incoming) const {
    if (!m_bHeldChangePosted || m_bHeldChangeLoaded || m_nNumberOfHeldBack + incoming > kHeldBackCapacity) return false;
    const CMessageQueue* queue = ProgramChangeQueue();
    // The worker finishes the job once the new sound is in place (or the program holds none);
    // where the render applied it at this block's start, the sound is in place already.
    return queue != nullptr && queue->IsServed() && !queue->FinishedThrough(m_nHeldChangeSequence);
}

void CMidiChannel::MarkHeldChangeLoaded() {
    const CMessageQueue* queue = ProgramChangeQueue();
    if (m_bHoldingBack && m_bHeldChangePosted && queue != nullptr && queue->FinishedThrough(m_nHeldChangeSequence - 1))
        m_bHeldChangeLoaded = true;
}

bool CMidiChannel::ServeHeldBackEvents(int incoming) {
    m_nNumberOfServedHeldBack = 0;
    m_nHoldFromServed = -1;
    m_nOverrideLooksLeft = kOverrideLooksPerBlock;
    if (m_bHoldingBack && WaitsForProgramChange(incoming)) return true;
    if (m_bHoldingForTime && static_cast<int32_t>(m_nBlockFrame - m_nHoldUntilFrame) < 0 &&
        m_nNumberOfHeldBack + incoming <= kHeldBackCapacity)
        return true;
    EndHoldingBack();
    ReleaseHeldBack();
    return false;
}

void CMidiChannel::ReleaseHeldBack() {
    const int count = m_nNumberOfHeldBack;
    // The changes among them that would hold back again, each in the bank selected before it,
    // and the last note struck before the first of them.
    uint64_t holding[kHeldBackCapacity / 64] = {};
    int16_t bankMSB = m_nTakenBankMSB, bankLSB = m_nTakenBankLSB;
    int first = -1, last = -1, lastNote = -1;
    int16_t firstMSB = 0, firstLSB = 0, lastMSB = 0, lastLSB = 0;
    for (int i = 0; i < count; ++i) {
        const MidiPacket& held = HeldBackAt(i);
        if (IsBankSelect(held)) (held.data1 == 0 ? bankMSB : bankLSB) = static_cast<int16_t>(held.data2 & 0x7F);
        if (first < 0 && IsNoteOn(held)) lastNote = i;
        if (!IsProgramChange(held) || !HoldsBackFor(held.data1, bankMSB, bankLSB)) continue;
        holding[i >> 6] |= uint64_t{1} << (i & 63);
        if (first < 0) {
            first = i;
            firstMSB = bankMSB;
            firstLSB = bankLSB;
        }
        last = i;
        lastMSB = bankMSB;
        lastLSB = bankLSB;
    }
    // They stay at the input's front for this block, at its first frame; what the block's list
    // cannot take waits again, behind them.
    int served = 0;
    auto serve = [this, &served](const MidiPacket& packet, uint32_t stamp) {
        m_ServedHeldBack[served] = packet;
        m_ServedHeldBack[served].sampleOffset = 0;
        m_ServedHeldBackStamps[served++] = stamp;
    };
    const uint32_t firstStamp = first >= 0 ? HeldBackAt(first).sampleOffset : 0;
    const int32_t played = lastNote >= 0 ? static_cast<int32_t>(firstStamp - HeldBackAt(lastNote).sampleOffset) : 0;
    if (first > 0 && played > 0) {
        // The notes the player struck last before the change sound as long before its load ends
        // them as they did before it came (what the player heard of them); what follows waits
        // with it.
        for (int i = 0; i < count; ++i) serve(HeldBackAt(i), HeldBackAt(i).sampleOffset);
        m_nHoldFromServed = first;
        m_nHoldUntilFrame = m_nBlockFrame + static_cast<uint32_t>(played);
    } else if (last > first && count < kHeldBackCapacity) {
        // A later change overtook the first: the last loads in the first's place, in its own
        // bank, and what came between them waits for its sound. The bank selects stay where
        // they were too, so that the bank ends where they leave it.
        for (int i = 0; i < first; ++i) serve(HeldBackAt(i), HeldBackAt(i).sampleOffset);
        const MidiPacket& change = HeldBackAt(last);
        MidiPacket select = change;
        select.status = static_cast<uint8_t>(0xB0 | (change.status & 0x0F));
        if (lastMSB != firstMSB) {
            select.data1 = 0;
            select.data2 = static_cast<uint8_t>(lastMSB);
            serve(select, firstStamp);
        }
        if (lastLSB != firstLSB) {
            select.data1 = 32;
            select.data2 = static_cast<uint8_t>(lastLSB);
            serve(select, firstStamp);
        }
        serve(change, firstStamp);
        for (int i = first + 1; i < count; ++i)
            if (i > last || (holding[i >> 6] & (uint64_t{1} << (i & 63))) == 0)
                serve(HeldBackAt(i), HeldBackAt(i).sampleOffset);
    } else {
        for (int i = 0; i < count; ++i) serve(HeldBackAt(i), HeldBackAt(i).sampleOffset);
    }
    m_nNumberOfServedHeldBack = served;
    m_nNumberOfHeldBack = 0;
    m_nFirstHeldBack = 0;
}

void CMidiChannel::HandBlockInputOn(int first, bool fromBlockStart) {
    // At the block's start the list holds a turn-off served before the input. Taken again after
    // a change that loaded inside the render, what the first pass held back of it goes.
    if (fromBlockStart) {
        m_nHeldBackAtInputStart = m_nNumberOfHeldBack;
    } else {
        m_nNumberOfPackets = 0;
        m_nNumberOfHeldBack = m_nHeldBackAtInputStart;
    }
    m_nInputListStart = first;
    m_nProgramChangesServed = 0;
    m_nProgramChangesTaken = 0;
    const int inputs = m_nNumberOfServedHeldBack + m_nNumberOfHostPackets;
    for (int i = first; i < inputs; ++i) {
        if (i == m_nHoldFromServed) m_bHoldingForTime = true;
        MidiPacket& packet = BlockInput(i);
        const bool served = i < m_nNumberOfServedHeldBack;
        const uint32_t stamp = served ? m_ServedHeldBackStamps[i] : StampOf(packet);
        TakeBlockPacket(packet, SubBlockOf(packet.sampleOffset), stamp, fromBlockStart && !served);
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
    // The block's start gave the layer the sound before's discrete settings (its effect chain,
    // trigger mode, glide, voice stealing, tuning): the new sound's go in here, so that what
    // follows the change plays in them from its frame rather than from the next block's start.
    m_pLayer->UpdateDiscreteParameters();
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
