#include "engine/CSynthVoice.h"

#include "engine/CComplexMidiSynth.h"
#include "engine/CMIDILayer.h"

CSynthVoice::CSynthVoice(int rate, CMidiSynthEngine* engine, CMidiChannel* channel, CMidiLayer* layer, short a,
                         short b)
    : m_pChannel(channel), m_pLayer(layer), m_nCurrent(0), m_nMode(kModeSingle) {
    for (auto& graph : m_pGraphs) {
        graph = std::make_unique<CComplexMidiSynth>(rate, engine, channel, layer, a, b);
        graph->SetLayer(layer);
    }
}

CSynthVoice::~CSynthVoice() = default;

void CSynthVoice::ProcessMidiMessage(SMidiMessage& message) {
    const bool noteOn = (message.status & 0xF0) == 0x90;
    if (noteOn && m_pLayer->GetMidiMode() == 17) m_pLayer->ResetMPEControllersForChannel(message.status & 0x0F);
    CComplexMidiSynth* current = m_pGraphs[m_nCurrent].get();
    if (noteOn && m_pLayer->GetVoiceTriggerMode() == 0 && current->GetState() != eMidiNoteEnded) {
        CComplexMidiSynth* other = m_pGraphs[1 - m_nCurrent].get();
        if (current->GetState() == eMidiNotePlaying) other->CopyStateFromOtherSynth(current);
        current->SetState(eMidiNoteHandedOver);
        m_nCurrent = 1 - m_nCurrent;
        m_nMode = kModeBoth;
        current = other;
    }
    current->ProcessMidiMessage(message);
}

void CSynthVoice::RenderAudio(bool add) {
    m_pGraphs[m_nCurrent]->RenderAudio(add);
    if (m_nMode != kModeBoth) return;
    CComplexMidiSynth* other = m_pGraphs[1 - m_nCurrent].get();
    other->RenderAudio(true);
    if (other->VoiceIsTurnedOff()) m_nMode = kModeSingle;
}

void CSynthVoice::RenderIdle() { m_pGraphs[m_nCurrent]->RenderIdle(); }

void CSynthVoice::Reset(bool clear) { m_pGraphs[m_nCurrent]->Reset(clear); }

void CSynthVoice::UpdateDiscreteParameters() { m_pGraphs[m_nCurrent]->UpdateDiscreteParameters(); }

void CSynthVoice::SetPlaybackRate(int rate) {
    for (auto& graph : m_pGraphs) graph->SetPlaybackRate(rate);
}

void CSynthVoice::PrepareForPlayback() {
    for (auto& graph : m_pGraphs) graph->PrepareForPlayback();
}

EMidiNoteState CSynthVoice::GetCurrentState() const { return m_pGraphs[m_nCurrent]->GetCurrentState(); }

short CSynthVoice::GetCurrentNote() const { return m_pGraphs[m_nCurrent]->GetCurrentNote(); }

short CSynthVoice::GetChannel() const { return m_pGraphs[m_nCurrent]->GetChannel(); }

EMidiNoteState CSynthVoice::GetState() const { return m_pGraphs[m_nCurrent]->GetState(); }

bool CSynthVoice::VoiceIsTurnedOff() const { return m_pGraphs[m_nCurrent]->VoiceIsTurnedOff(); }

float** CSynthVoice::GetModulators() { return m_pGraphs[m_nCurrent]->GetModulators(); }

CModulationSource* CSynthVoice::GetModulationSources() { return m_pGraphs[m_nCurrent]->GetModulationSources(); }
