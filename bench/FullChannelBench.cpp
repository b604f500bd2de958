// A full channel: 16 held notes of a two-oscillator patch with four unison voices each, both filters and two effects, at 44.1 kHz.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/BenchEnvironment.h"
#include "engine/CChannelInterface.h"
#include "engine/MidiPacket.h"
#include "foundation/EngineStructures.h"

namespace {

constexpr int kRate = 44100;
constexpr int kNotes = 16;

// range(0): host frames per block. Reports the time per block and, as a counter, the render
// time as a fraction of real time per sounding voice.
void BM_FullChannel(benchmark::State& state) {
    const int frames = static_cast<int>(state.range(0));
    bench::CChannelBenchEngine engine(kRate);
    if (!engine.IsLoaded()) {
        state.SkipWithError("the installed parameter definitions or configuration could not be read");
        return;
    }
    {
        auto channel = NewChannel(engine.Get(), kRate, ePluginFormatAudioUnit);
        SComplexMidiSynthChunk& r = *channel->GetChunk();
        r.m_nNumberOfVoices = 3 * 128;  // 4 x 4 = 16 voices
        r.m_MasterVolume.m_nValue = 12000;
        for (auto& oscillator : r.m_Layer.m_Oscillators) {
            oscillator.m_nBypass = 0;
            oscillator.m_nUnisonVoices = 3 * 128;
        }
        for (auto& filter : r.m_Layer.m_Filters) filter.m_nBypass = 0;
        r.m_Layer.m_nEffectSlots[0] = 1 * 128;   // distortion
        r.m_Layer.m_nEffectSlots[1] = 10 * 128;  // reverb
        int block = 0, sub = 0;
        channel->CalculateBufferSize(frames, &block, &sub);
        channel->SetEngineBufferSize(static_cast<short>(block), static_cast<short>(sub));
        channel->StartPlayback(true, true, true);
        std::vector<float> left(static_cast<size_t>(block)), right(static_cast<size_t>(block));
        std::vector<MidiPacket> notes(kNotes);
        for (int i = 0; i < kNotes; ++i) {
            notes[static_cast<size_t>(i)] = MidiPacket{};
            notes[static_cast<size_t>(i)].status = 0x90;
            notes[static_cast<size_t>(i)].data1 = static_cast<uint8_t>(40 + 3 * i);
            notes[static_cast<size_t>(i)].data2 = 100;
        }
        channel->ProcessMidiMessagesAndRenderAudio(notes.data(), kNotes, nullptr, nullptr, left.data(), right.data(),
                                                   block);
        const int voices = channel->GetNumberOfVoices();
        for (auto _ : state) {
            channel->ProcessMidiMessagesAndRenderAudio(nullptr, 0, nullptr, nullptr, left.data(), right.data(), block);
            benchmark::DoNotOptimize(left.data());
            benchmark::ClobberMemory();
        }
        if (voices != kNotes) state.SkipWithError("not every note got a voice");
        state.SetItemsProcessed(state.iterations() * block);
        state.counters["voices"] = voices;
        // Seconds of audio per iteration; the framework divides by the time per iteration.
        state.counters["realtime_x"] =
            benchmark::Counter(static_cast<double>(block) / kRate, benchmark::Counter::kIsIterationInvariantRate);
    }
}

}  // namespace

BENCHMARK(BM_FullChannel)->Arg(512)->Arg(128)->Unit(benchmark::kMicrosecond);
