// One of the layer's note slots: two module graphs, so that a note can finish its release while the
// next one sounds.
#include "engine/CSynthVoice.h"

#include "engine/CADSREnvelopeGenerator.h"
#include "engine/CComplexMidiSynth.h"
#include "engine/CMIDILayer.h"
#include "engine/CMidiChannel.h"

// Plays one voice through two module graphs: m_nCurrent picks the graph that takes messages and
// answers queries, while the other finishes an earlier note. In retrigger mode a note-on that
// finds the current note not yet ended swaps the two, and kModeBoth makes RenderAudio run both. If
// the graph swapped in still sounds, the note-on waits in m_PendingNoteOn until that graph has
// faded out or another message arrives. Once the other graph is off, the mode falls back to
// kModeSingle.
CSynthVoice::CSynthVoice(int rate, CMidiSynthEngine* engine, CMidiChannel* channel, CMidiLayer* layer, short a, short b)
    : m_pChannel(channel),
      m_pLayer(layer),
      m_nCurrent(0),
      m_nMode(kModeSingle),
      m_nSampleRate(rate),
      m_PendingNoteOn(),
      m_bPendingNoteOn(false),
      m_bPendingCopy(false) {
    // Both graphs exist from the start, so a retrigger only swaps an index and creates no graph.
    for (auto& graph : m_pGraphs) {
        graph = std::make_unique<CComplexMidiSynth>(rate, engine, channel, layer, a, b);
        graph->SetLayer(layer);
    }
}

CSynthVoice::~CSynthVoice() = default;

static_assert(CSynthVoice::kNumberOfModulators == CComplexMidiSynth::kNumberOfSources);
static_assert(std::atomic<float>::is_always_lock_free, "the render thread publishes without a lock");

void CSynthVoice::PublishModulators() {
    CComplexMidiSynth* graph = m_pGraphs[m_nCurrent].get();
    const float* const* outputs = graph->GetModulators();
    // Unrolled: every voice publishes every tick, and the count of each loop is fixed.
#pragma GCC unroll 25
    for (int i = 0; i < kNumberOfModulators; ++i) {
        // Relaxed order keeps each float whole but does not tie them together: a reader may see
        // values of two ticks side by side.
        m_fPublishedModulators[i].store(*outputs[i], std::memory_order_relaxed);
    }
#pragma GCC unroll 4
    for (int i = 0; i < kNumberOfEnvelopes; ++i) {
        m_fPublishedEnvelopePositions[i].store(graph->GetEnvelope(i)->m_fPosition, std::memory_order_relaxed);
    }
}

// On a bad index the result is false and both outputs keep their old values.
bool CSynthVoice::GetModulatorRange(int index, float& minimum, float& maximum) const {
    if (index < 0 || index >= kNumberOfModulators) return false;
    // Both graphs were made with the same ranges, and graph 0 never changes.
    const CModulationSource& source = m_pGraphs[0]->GetModulationSources()[index];
    minimum = source.m_fRangeMinimum;
    maximum = source.m_fRangeMaximum;
    return true;
}

void CSynthVoice::ProcessMidiMessage(SMidiMessage& message) {
    // Any further message for the voice plays the waiting note first, so it keeps its order.
    if (m_bPendingNoteOn) DeliverPendingNoteOn();
    const bool noteOn = (message.status & 0xF0) == 0x90;
    if (noteOn && m_pLayer->GetMidiMode() == 17) m_pLayer->ResetMPEControllersForChannel(message.status & 0x0F);
    CComplexMidiSynth* current = m_pGraphs[m_nCurrent].get();
    if (noteOn && m_pLayer->GetVoiceTriggerMode() == EVoiceTriggerMode::kRetrigger &&
        current->GetState() != eMidiNoteEnded) {
        CComplexMidiSynth* other = m_pGraphs[1 - m_nCurrent].get();
        // Read before SetState overwrites it: only a note still playing, not one in release, hands
        // its state on.
        const bool copy = current->GetState() == eMidiNotePlaying;
        current->SetState(eMidiNoteHandedOver);
        // From here m_nCurrent names the graph that will take the note, while the local current
        // still points to the old one, the source of the copy.
        m_nCurrent = 1 - m_nCurrent;
        if (m_nMode == kModeBoth && !other->VoiceIsTurnedOff()) {
            // The other graph still sounds an earlier release: cutting it would click, so it
            // fades out over a few milliseconds and takes the note after that.
            const int tick = m_pChannel->GetBufferSize() > 0 ? m_pChannel->GetBufferSize() : 1;
            // Seconds times rate gives samples, divided by the tick size and rounded to whole
            // ticks: 0.004 s at 48000 Hz would be 192 samples, or 3 ticks of 64.
            other->FadeOut(static_cast<int>(kFadeSeconds * static_cast<float>(m_nSampleRate) / tick + 0.5f));
            m_PendingNoteOn = message;
            m_bPendingNoteOn = true;
            m_bPendingCopy = copy;
            return;
        }
        if (copy) other->CopyStateFromOtherSynth(current);
        m_nMode = kModeBoth;
        current = other;
    }
    // An aftertouch reads the smoothing length of this block.
    current->RefreshVoiceContext();
    current->ProcessMidiMessage(message);
}

// The graphs were swapped when the note arrived, so the copy comes from the handed-over graph, in
// the state it has reached by now.
void CSynthVoice::DeliverPendingNoteOn() {
    m_bPendingNoteOn = false;
    CComplexMidiSynth* current = m_pGraphs[m_nCurrent].get();
    if (m_bPendingCopy) current->CopyStateFromOtherSynth(m_pGraphs[1 - m_nCurrent].get());
    current->ProcessMidiMessage(m_PendingNoteOn);
}

void CSynthVoice::RenderAudio(bool add) {
    CComplexMidiSynth* current = m_pGraphs[m_nCurrent].get();
    current->RenderAudio(add);
    PublishModulators();
    // Checked after the current graph has rendered, so the waiting note is first heard in the next
    // block.
    if (m_bPendingNoteOn && (current->IsFadedOut() || current->VoiceIsTurnedOff())) DeliverPendingNoteOn();
    if (m_nMode != kModeBoth) return;
    CComplexMidiSynth* other = m_pGraphs[1 - m_nCurrent].get();
    // Adds whatever the caller asked for, since the current graph's output is already in place.
    other->RenderAudio(true);
    EndOtherGraph();
}

void CSynthVoice::EndOtherGraph() {
    if (m_nMode == kModeBoth && m_pGraphs[1 - m_nCurrent]->VoiceIsTurnedOff()) m_nMode = kModeSingle;
}

// A waiting note rules out batching, because RenderAudio is what checks for the end of the fade.
bool CSynthVoice::CanBatchFilters() const {
    return !m_bPendingNoteOn && m_pGraphs[m_nCurrent]->CanBatchFilters() &&
           (m_nMode == kModeSingle || m_pGraphs[1 - m_nCurrent]->CanBatchFilters());
}

// The array needs room for two; the current graph comes first, and the second entry is written
// only in kModeBoth.
int CSynthVoice::GetBatchGraphs(CComplexMidiSynth** graphs) const {
    graphs[0] = m_pGraphs[m_nCurrent].get();
    if (m_nMode != kModeBoth) return 1;
    graphs[1] = m_pGraphs[1 - m_nCurrent].get();
    return 2;
}

void CSynthVoice::UseBufferSet(float* set) {
    for (auto& graph : m_pGraphs) graph->UseBufferSet(set);
}

void CSynthVoice::RenderIdle() { m_pGraphs[m_nCurrent]->RenderIdle(); }

bool CSynthVoice::IdlesWithoutWork() const { return m_pGraphs[m_nCurrent]->IdlesWithoutWork(); }

bool CSynthVoice::HasIdleWork() const { return m_pGraphs[m_nCurrent]->HasIdleWork(); }

// Leaves the other graph and the mode alone, so an earlier release rings on; Silence stops both.
void CSynthVoice::Reset(bool clear) {
    m_bPendingNoteOn = false;
    m_pGraphs[m_nCurrent]->Reset(clear);
}

void CSynthVoice::Silence() {
    m_bPendingNoteOn = false;
    for (auto& graph : m_pGraphs) graph->Reset(true);
    m_nMode = kModeSingle;
}

void CSynthVoice::UpdateDiscreteParameters() { m_pGraphs[m_nCurrent]->UpdateDiscreteParameters(); }

void CSynthVoice::SetPlaybackRate(int rate) {
    m_nSampleRate = rate;
    for (auto& graph : m_pGraphs) graph->SetPlaybackRate(rate);
}

void CSynthVoice::PrepareForPlayback() {
    for (auto& graph : m_pGraphs) graph->PrepareForPlayback();
}

static_assert(CSynthVoice::kDrifts == 2 * CComplexMidiSynth::kDrifts);

void CSynthVoice::SeedDrifts(uint32_t channelSeed, uint32_t first) {
    // The graphs take adjoining ranges: with 3 drifts each and first 12, they start at 12 and 15.
    for (uint32_t g = 0; g < 2; ++g) m_pGraphs[g]->SeedDrifts(channelSeed, first + g * CComplexMidiSynth::kDrifts);
}

// While a note-on waits, the voice stands for that note, held.
EMidiNoteState CSynthVoice::GetCurrentState() const {
    return m_bPendingNoteOn ? eMidiNotePlaying : m_pGraphs[m_nCurrent]->GetCurrentState();
}

short CSynthVoice::GetCurrentNote() const {
    return m_bPendingNoteOn ? m_PendingNoteOn.data.voice.NoteNumber : m_pGraphs[m_nCurrent]->GetCurrentNote();
}

short CSynthVoice::GetChannel() const {
    return m_bPendingNoteOn ? static_cast<short>(m_PendingNoteOn.status & 0x0F) : m_pGraphs[m_nCurrent]->GetChannel();
}

EMidiNoteState CSynthVoice::GetState() const {
    return m_bPendingNoteOn ? eMidiNotePlaying : m_pGraphs[m_nCurrent]->GetState();
}

// A waiting note keeps the voice from counting as off, even when the graph it waits for has gone
// silent.
bool CSynthVoice::VoiceIsTurnedOff() const { return !m_bPendingNoteOn && m_pGraphs[m_nCurrent]->VoiceIsTurnedOff(); }

// The pointers belong to the current graph, so fetch them again after a retrigger.
float** CSynthVoice::GetModulators() { return m_pGraphs[m_nCurrent]->GetModulators(); }

CModulationSource* CSynthVoice::GetModulationSources() { return m_pGraphs[m_nCurrent]->GetModulationSources(); }
