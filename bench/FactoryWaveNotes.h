// The factory waves one by one as their aliasing is measured: the installed waves' names, a wave alone on the default sound's first oscillator saved as a preset, and one held note of it rendered.
#pragma once

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <system_error>
#include <vector>

#include "bench/LibraryChord.h"
#include "engine/MidiPacket.h"
#include "tools/gen/presetgen/CFactoryPresetGenerator.h"

namespace factorywaves {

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

}  // namespace factorywaves
