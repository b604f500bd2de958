// The channel's block MIDI hand-off to the layer and its notices to and from the editor.
#include <cstring>

#include "engine/CMIDILayer.h"
#include "engine/CMidiChannel.h"
#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/CModulateableParameter.h"

void CMidiChannel::ProcessMidiMessages(MidiPacket* packets, int count) {
    m_nNumberOfPackets = 0;
    // The host's packets first, as they are (the format's extra byte cleared).
    for (int i = 0; i < count && m_nNumberOfPackets < kPacketListCapacity; ++i) {
        MidiPacket& packet = m_pPacketList[m_nNumberOfPackets++];
        packet = packets[i];
        if (m_PluginFormat != ePluginFormatHighResolutionPressure) packet.extra = 0;
    }
    // Then the editor's notices: parameter values and the on-screen keyboard's notes, which
    // play at the offset of the block's last packet. Notes beyond the list's room are dropped.
    const uint32_t lastOffset = count > 0 ? packets[count - 1].sampleOffset : 0;
    while (SMessageQueueSlot* slot = m_InputQueue.ReadNextMessage()) {
        if (slot->type == eUIMessageParameterUpdate) {
            m_pPreset->SetParameterNormalizedFloatValue(slot->payload.parameterUpdate.parameterIndex,
                                                        slot->payload.parameterUpdate.value, false);
        } else if (slot->type == eUIMessageMidi && m_nNumberOfPackets < kPacketListCapacity) {
            const SMidiMessage& message = slot->payload.midi;
            MidiPacket& packet = m_pPacketList[m_nNumberOfPackets++];
            std::memset(&packet, 0, sizeof(packet));
            packet.sampleOffset = lastOffset;
            packet.status = message.status;
            packet.data1 = message.data.data.data1;
            packet.data2 = message.data.data.data2;
        }
    }
    m_pLayer->ProcessMidiMessages(m_pPacketList, m_nNumberOfPackets);
}

void CMidiChannel::ResetControllers() {
    m_bPlaying = false;
    for (int i = 0; i < CComplexMidiSynthPreset::kNumberOfVisibleParameters; ++i) {
        CModulateableParameter* parameter = m_pPreset->GetModulateableParameter(i);
        if (parameter != nullptr) parameter->ResetaAutomation();
    }
    m_Record.m_MasterVolume.ResetaAutomation();
}

void CMidiChannel::WriteParameterChangeToUserInterfaceQueue(int index, float value) {
    if (!m_bEditorAttached) return;
    if (value < 0.0f) value = m_pPreset->GetParameterFloatValue(index);
    m_OutputQueue.WriteParameterUpdateMessage(index, value);
}

void CMidiChannel::SendChangedControllersAndParametersToUserInterface() {
    // The controller and automation lists that feed this come with the channel's MIDI handling.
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
