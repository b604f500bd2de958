// The channel's render cost for the workloads its speed is judged by, at 48 kHz: nothing playing (never played, while the tails of notes ring, after they died), the default sound per voice, a fuller voice, all six effect slots, on the live and the offline path.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <vector>

#include "bench/BenchEnvironment.h"
#include "dsp/core/CRenderContext.h"
#include "engine/CChannelInterface.h"
#include "engine/CLayerEffectChain.h"
#include "engine/MidiPacket.h"
#include "foundation/EngineStructures.h"

namespace {

constexpr int kRate = 48000;
constexpr int kHostBlock = 256;

using PatchEdit = std::function<void(SComplexMidiSynthChunk&)>;

// The default sound: the record as the installed parameter definitions leave it.
void DefaultSound(SComplexMidiSynthChunk&) {}

// Two oscillators of four unison voices each, both filters on, no effects.
void FullerVoice(SComplexMidiSynthChunk& r) {
    for (auto& oscillator : r.m_Layer.m_Oscillators) {
        oscillator.m_nBypass = 0;
        oscillator.m_nUnisonVoices = 3 * 128;
    }
    for (auto& filter : r.m_Layer.m_Filters) filter.m_nBypass = 0;
    for (int32_t& slot : r.m_Layer.m_nEffectSlots) slot = 0;
}

// The default sound through distortion, ensemble, phaser, chorus, echo and reverb.
void SixEffects(SComplexMidiSynthChunk& r) {
    const int numbers[] = {CLayerEffectChain::eDistortion, CLayerEffectChain::eEnsemble, CLayerEffectChain::ePhaser,
                           CLayerEffectChain::eChorus,     CLayerEffectChain::eEcho,     CLayerEffectChain::eReverb};
    for (int s = 0; s < 6; ++s) r.m_Layer.m_nEffectSlots[s] = numbers[s] * 128;
}

// Echo and reverb in the first two slots, as the sound mirovel-render plays by default selects
// them: state that idles between notes.
void EchoAndReverb(SComplexMidiSynthChunk& r) {
    for (int32_t& slot : r.m_Layer.m_nEffectSlots) slot = 0;
    r.m_Layer.m_nEffectSlots[0] = CLayerEffectChain::eEcho * 128;
    r.m_Layer.m_nEffectSlots[1] = CLayerEffectChain::eReverb * 128;
    r.m_Layer.m_Echo.m_nBypass = 0;
    r.m_Layer.m_Reverb.m_nBypass = 0;
}

// One measured block, out of line, so that an instruction counter can count the measured blocks
// alone: valgrind --tool=callgrind --toggle-collect='*RenderMeasuredBlock*'.
[[gnu::noinline]] void RenderMeasuredBlock(CChannelInterface& channel, float* left, float* right, int block) {
    channel.ProcessMidiMessagesAndRenderAudio(nullptr, 0, nullptr, nullptr, left, right, block);
}

// range(0): held notes; range(1): 1 for the offline path; with played, the notes are struck,
// held for a second and released, and the channel renders on for the seconds after (30 s: past
// every voice's and effect's tail) before it is measured with nothing playing. Counters: the
// render speed as a multiple of real time, CPU seconds per audio second and, with notes held, ns
// per voice-sample.
void RunWorkload(benchmark::State& state, const PatchEdit& edit, int played = 0, int after = 30) {
    const int notes = static_cast<int>(state.range(0));
    const bool offline = state.range(1) != 0;
    bench::CChannelBenchEngine engine(kRate);
    if (!engine.IsLoaded()) {
        state.SkipWithError("the installed parameter definitions or configuration could not be read");
        return;
    }
    {
        auto channel = NewChannel(engine.Get(), kRate, ePluginFormatAudioUnit);
        channel->SetRenderingOffline(offline);
        SComplexMidiSynthChunk& r = *channel->GetChunk();
        r.m_nNumberOfVoices = 3 * 128;  // 16 voices
        edit(r);
        int block = 0, sub = 0;
        channel->CalculateBufferSize(kHostBlock, &block, &sub);
        channel->SetEngineBufferSize(static_cast<short>(block), static_cast<short>(sub));
        channel->StartPlayback(true, true, true);
        std::vector<float> left(static_cast<size_t>(block)), right(static_cast<size_t>(block));
        std::vector<MidiPacket> packets(static_cast<size_t>(notes));
        for (int i = 0; i < notes; ++i) {
            packets[static_cast<size_t>(i)] = MidiPacket{};
            packets[static_cast<size_t>(i)].status = 0x90;
            packets[static_cast<size_t>(i)].data1 = static_cast<uint8_t>(36 + 2 * i);
            packets[static_cast<size_t>(i)].data2 = 100;
        }
        channel->ProcessMidiMessagesAndRenderAudio(packets.data(), notes, nullptr, nullptr, left.data(), right.data(),
                                                   block);
        // Past the attack and past the factor's first change.
        for (int i = 0; i < 16; ++i)
            channel->ProcessMidiMessagesAndRenderAudio(nullptr, 0, nullptr, nullptr, left.data(), right.data(), block);
        if (played > 0) {
            std::vector<MidiPacket> struck(static_cast<size_t>(played)), released(static_cast<size_t>(played));
            for (int i = 0; i < played; ++i) {
                MidiPacket& on = struck[static_cast<size_t>(i)];
                MidiPacket& off = released[static_cast<size_t>(i)];
                on = off = MidiPacket{};
                on.status = 0x90;
                off.status = 0x80;
                on.data1 = off.data1 = static_cast<uint8_t>(36 + 2 * i);
                on.data2 = 100;
            }
            channel->ProcessMidiMessagesAndRenderAudio(struck.data(), played, nullptr, nullptr, left.data(),
                                                       right.data(), block);
            for (int i = 0; i < kRate / block; ++i)
                channel->ProcessMidiMessagesAndRenderAudio(nullptr, 0, nullptr, nullptr, left.data(), right.data(),
                                                           block);
            channel->ProcessMidiMessagesAndRenderAudio(released.data(), played, nullptr, nullptr, left.data(),
                                                       right.data(), block);
            for (int i = 0; i < after * kRate / block; ++i)
                channel->ProcessMidiMessagesAndRenderAudio(nullptr, 0, nullptr, nullptr, left.data(), right.data(),
                                                           block);
        }
        const int voices = channel->GetNumberOfVoices();
        for (auto _ : state) {
            RenderMeasuredBlock(*channel, left.data(), right.data(), block);
            benchmark::DoNotOptimize(left.data());
            benchmark::ClobberMemory();
        }
        if (voices != notes) state.SkipWithError("not every note got a voice");
        // The oversampling factor the path ran at, so that a table of results shows it.
        state.counters["factor"] = channel->GetRenderContext()->GetOverSampleFactor();
        const double audioSeconds = static_cast<double>(block) / kRate;
        state.counters["realtime_x"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsIterationInvariantRate);
        state.counters["cpu_per_audio_s"] = benchmark::Counter(
            audioSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
        if (notes > 0) {
            state.counters["ns_per_voice_sample"] =
                benchmark::Counter(static_cast<double>(notes * block) * 1e-9,
                                   benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
        }
    }
}

void BM_Idle(benchmark::State& state) { RunWorkload(state, DefaultSound); }
void BM_IdleEchoAndReverb(benchmark::State& state) { RunWorkload(state, EchoAndReverb); }
// The idle channel after 16 notes have sounded and died away, to set beside BM_Idle's; and a
// second after their release, their voices gone and the effects' tails still ringing.
void BM_IdleAfterPlaying(benchmark::State& state) { RunWorkload(state, DefaultSound, 16); }
void BM_IdleEchoAndReverbAfterPlaying(benchmark::State& state) { RunWorkload(state, EchoAndReverb, 16); }
void BM_IdleWhileTailsRing(benchmark::State& state) { RunWorkload(state, DefaultSound, 16, 1); }
void BM_IdleEchoAndReverbWhileTailsRing(benchmark::State& state) { RunWorkload(state, EchoAndReverb, 16, 1); }
void BM_DefaultSound(benchmark::State& state) { RunWorkload(state, DefaultSound); }
void BM_FullerVoice(benchmark::State& state) { RunWorkload(state, FullerVoice); }
void BM_SixEffects(benchmark::State& state) { RunWorkload(state, SixEffects); }

}  // namespace

BENCHMARK(BM_Idle)->Args({0, 0})->Args({0, 1})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdleEchoAndReverb)->Args({0, 0})->Args({0, 1})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdleAfterPlaying)->Args({0, 0})->Args({0, 1})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdleEchoAndReverbAfterPlaying)->Args({0, 0})->Args({0, 1})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdleWhileTailsRing)->Args({0, 0})->Args({0, 1})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdleEchoAndReverbWhileTailsRing)->Args({0, 0})->Args({0, 1})->Unit(benchmark::kMicrosecond);
// Every count of held notes from 1 to 16, on both paths: the cost of each added voice as the
// filter's groups fill (a count whose voices take more passes shows as a step).
BENCHMARK(BM_DefaultSound)->ArgsProduct({benchmark::CreateDenseRange(1, 16, 1), {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullerVoice)->Args({16, 0})->Args({16, 1})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SixEffects)->Args({16, 0})->Args({16, 1})->Unit(benchmark::kMicrosecond);
