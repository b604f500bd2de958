// One voice graph rendering ticks: the per-tick cost of the module graph with its envelopes and LFOs.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/CADSREnvelopeGenerator.h"
#include "engine/CComplexMidiSynth.h"
#include "engine/CLFO.h"
#include "engine/CMIDILayer.h"
#include "engine/CMidiChannel.h"
#include "engine/CMidiSynthEngine.h"
#include "foundation/EngineStructures.h"

namespace {

// Holds one note on a single voice graph and times its ticks, each a RenderAudio followed by
// resampling four envelopes and three LFOs. The graph is driven directly, and the mix is read from
// the channel's layer. The layer settings are edited after StartPlayback and before the graph is
// built on that layer.
void BM_VoiceGraphTick(benchmark::State& state) {
    CMidiSynthEngine::InitializeStaticTables();
    CMidiSynthEngine::CalculateEnvelopeDurations(44100, 1.0f, 11000.0f);
    CMidiSynthEngine engine;
    CMidiChannel channel(&engine, 44100, ePluginFormatAudioUnit);
    channel.StartPlayback(true, true, true);
    SComplexMidiSynthLayerChunk& layer = channel.GetChunk()->m_Layer;
    layer.m_nParameter13 = 2 * 128;  // serial routing through both filters
    for (auto& envelope : layer.m_Envelopes) {
        envelope.m_Amount.m_nValue = 16256;
        envelope.m_Stages[0].m_Time.m_nValue = 40 * 128;
        envelope.m_Stages[1].m_Level.m_nValue = 8000;
    }
    CComplexMidiSynth graph(44100, &engine, &channel, channel.GetLayer(), -1, 0);
    graph.SetLayer(channel.GetLayer());
    graph.SetPlaybackRate(44100);
    SMidiMessage on{};
    on.status = 0x90;
    on.data.voice.NoteNumber = 60;
    on.data.voice.NoteVelocity = 100;
    // No note-off follows, so the note stays held through the whole timed loop.
    graph.ProcessMidiMessage(on);
    for (auto _ : state) {
        graph.RenderAudio(false);
        for (int k = 0; k < 4; ++k) graph.GetEnvelope(k)->ReSampleSynth();
        for (int n = 0; n < 3; ++n) graph.GetLFO(n)->ReSampleSynth();
        benchmark::DoNotOptimize(channel.GetLayer()->GetVoiceMixLeft()[0]);
    }
    // Items are samples: each tick counts as one channel buffer, so the rate reads as samples per
    // second for one voice.
    state.SetItemsProcessed(state.iterations() * channel.GetBufferSize());
}
BENCHMARK(BM_VoiceGraphTick);

}  // namespace
