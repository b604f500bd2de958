// The factory waves one by one as their aliasing is measured: the installed waves' names, a wave alone on the default sound's first oscillator saved as a preset, one held note of it rendered and what it folds back.
#pragma once

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <system_error>
#include <vector>

#include "bench/LibraryChord.h"
#include "dsp/oscillators/CFFTProcessor.h"
#include "engine/MidiPacket.h"
#include "tools/gen/presetgen/CFactoryPresetGenerator.h"

namespace factorywaves {

// A held note's measure skips its first kSkip frames (the attack) and measures the next kCount.
constexpr size_t kSkip = 4800, kCount = 8192;

// The waves of the folder by category and name ("Additive\Harmonics 1-8"), sorted, the members
// of multi-sample groups (named by their note, "Tonewheel.C7") left out.
inline std::vector<std::string> FactoryWaves(const std::filesystem::path& folder) {
    const std::regex member(R"(.*\.[A-G]#?-?[0-9]\.wav)");
    std::vector<std::string> waves;
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec)) {
        const std::string file = entry.path().filename().string();
        if (entry.is_regular_file() && entry.path().extension() == ".wav" && !std::regex_match(file, member))
            waves.push_back(entry.path().parent_path().filename().string() + "\\" + entry.path().stem().string());
    }
    std::sort(waves.begin(), waves.end());
    return waves;
}

// The wave alone on the first oscillator of the channel's preset, its filters and effects set
// aside, saved to path: as a wavetable where it is one, else as a single-cycle wave.
inline bool SaveWavePreset(CChannelInterface& channel, const std::string& wave, const std::string& path) {
    CComplexMidiSynthPreset& preset = *channel.GetPreset();
    for (const char* type : {"Wavetable", "Waveform"}) {
        SFactoryPresetSource source;
        source.name = "Wave";
        for (const std::string& line : {std::string("o1t1 = ") + type, "o1w1 = " + wave, std::string("f1bp = Bypassed"),
                                        std::string("f2bp = Bypassed"), std::string("fxbp = On")})
            source.settings.push_back({line, wave});
        CFactoryPresetGenerator generator(preset);
        std::string error;
        if (!generator.Apply(source, error)) continue;
        preset.CopyTemporaryParameters(false);
        return channel.SavePreset(path.c_str());
    }
    return false;
}

// At least frames of one note of the player's sound at velocity 100, struck by the first block
// and held, both sides summed.
inline void RenderHeldNote(librarychord::CChordPlayer& player, int key, size_t frames, std::vector<float>& x) {
    x.clear();
    for (int b = 0; x.size() < frames; ++b) {
        MidiPacket note{};
        note.status = 0x90;
        note.data1 = static_cast<uint8_t>(key);
        note.data2 = 100;
        player.Play(&note, b == 0 ? 1 : 0);
        for (int i = 0; i < player.GetBlock(); ++i) x.push_back(player.Left()[i] + player.Right()[i]);
    }
}

// What count frames of a held note of f0 at rate fold back against its strongest partial, in dB
// (-200 where nothing does), counted wherever it lies: the frames windowed (4-term
// Blackman-Harris, whose side lobes lie 92 dB down, so that a partial's skirt is not counted),
// padded to fft's length (four times count) and transformed; the strongest bin near a harmonic
// below the Nyquist frequency is the reference, the strongest bin farther from every harmonic
// what folded back. Near is within 40 Hz for 8192 frames at 48 kHz (about seven of the
// window's bins, whose main lobe spans four either side), and within the same count of bins for
// other counts and rates: 65536 frames resolve notes down to about 12 Hz.
inline double FoldedBack(const float* span, size_t count, double f0, double rate, CFFTProcessor& fft) {
    const double near = 40.0 * (8192.0 / static_cast<double>(count)) * (rate / 48000.0);
    const size_t padded = 4 * count;
    std::vector<float> in(padded, 0.0f);
    for (size_t i = 0; i < count; ++i) {
        const double a = 2.0 * M_PI * static_cast<double>(i) / static_cast<double>(count);
        const double w = 0.35875 - 0.48829 * std::cos(a) + 0.14128 * std::cos(2.0 * a) - 0.01168 * std::cos(3.0 * a);
        in[i] = static_cast<float>(w * span[i]);
    }
    std::vector<SComplexNumber> out(padded);
    fft.FFT(in.data(), out.data());
    double strongest = 0.0, folded = 0.0;
    for (size_t k = 1; k <= padded / 2; ++k) {
        const double hz = static_cast<double>(k) * rate / static_cast<double>(padded);
        const double m = std::hypot(out[k].re, out[k].im);
        const double nearest = std::max(1.0, std::round(hz / f0)) * f0;
        if (std::fabs(hz - nearest) < near) {
            if (nearest < rate / 2) strongest = std::max(strongest, m);
        } else if (hz >= near) {
            folded = std::max(folded, m);
        }
    }
    return strongest > 0.0 && folded > 0.0 ? 20.0 * std::log10(folded / strongest) : -200.0;
}

}  // namespace factorywaves
