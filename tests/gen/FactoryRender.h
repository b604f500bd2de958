// The factory library as its tests play it: a unit over the installed resources, the sounds it lists, a sound loaded into the channel, and a render by the render tool of a MIDI file made of notes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audiounit/MirovelAUv3AudioUnit.h"
#include "engine/CChannelInterface.h"
#include "foundation/CUserFile.h"
#include "library/CPresetManager.h"
#include "library/SPresetMetadata.h"
#include "support/LibraryServicesFixture.h"
#include "support/TestPaths.h"
#include "support/TestSupport.h"
#include "tools/MidiFileFixtures.h"
#include "tools/render/CFactoryLibrary.h"
#include "tools/render/CWaveFileInput.h"

class CComplexMidiSynthPreset;

namespace factoryrender {

// The user's folders of the tests' units and renders: folders of their own, so that no preset,
// scale or setting of the machine's user enters what they measure.
inline const testsupport::TempFolder& UserFolders() { return testsupport::ProcessFolder(); }

// A unit over the installed resources and the tests' user folders, as a host creates it.
inline std::unique_ptr<MirovelAUv3AudioUnit> MakeUnit() {
    testsupport::UsePlatformFoldersBelow(UserFolders());
    std::string error;
    std::unique_ptr<MirovelAUv3AudioUnit> unit = CFactoryLibrary::CreateUnit(error);
    EXPECT_NE(unit, nullptr) << error;
    return unit;
}

struct SFactorySound {
    std::string name, path, bankFile, categories, styles, attributes, author;
};

// The library's factory sounds in its order.
inline std::vector<SFactorySound> FactorySounds() {
    std::vector<SFactorySound> sounds;
    CPresetManager* manager = testsupport::LibraryServicesOf().presets;
    if (manager == nullptr) return sounds;
    manager->Lock();
    for (const SPresetMetadata* r : manager->GetLocalPresets())
        if (std::strcmp(r->m_szBankName, "Factory Presets") == 0)
            sounds.push_back({r->m_szName, r->m_szPath, r->m_szBankFile, r->m_szCategories, r->m_szStyles,
                              r->m_szAttributes, r->m_szAuthor});
    manager->Unlock();
    return sounds;
}

// Loads the sound into the unit's channel and applies it, as a host's choice of it would. Made
// apart, so that a test of rendered sound does not compile the preset's class.
CComplexMidiSynthPreset* LoadSound(MirovelAUv3AudioUnit& unit, const SFactorySound& sound);

struct SNote {
    int key;
    int velocity;
    double start, length;  // seconds
};

// A format-0 file at 120 BPM (960 ticks a second) that plays the notes.
inline bool WriteNotes(const std::string& path, const std::vector<SNote>& notes) {
    using namespace midifixtures;
    struct SEvent {
        uint32_t tick;
        int status, key, velocity;
    };
    std::vector<SEvent> events;
    for (const SNote& n : notes) {
        events.push_back({static_cast<uint32_t>(n.start * 960.0 + 0.5), 0x90, n.key, n.velocity});
        events.push_back({static_cast<uint32_t>((n.start + n.length) * 960.0 + 0.5), 0x80, n.key, 0});
    }
    // In time order, a note-off before a note-on at the same tick.
    std::stable_sort(events.begin(), events.end(), [](const SEvent& a, const SEvent& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.status < b.status;
    });
    Bytes track;
    Tempo(track, 0, 500000);
    uint32_t at = 0;
    for (const SEvent& e : events) {
        Event(track, e.tick - at, {e.status, e.key, e.velocity});
        at = e.tick;
    }
    const Bytes file = File(Header(0, 1, 480), {Track(track)});
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    return std::fclose(out) == 0 && written;
}

// The sound playing the MIDI file, with the tail after its last event, its random sources from
// the seed, rendered as a user renders it: by the render tool in a process of its own, over the
// tests' user folders. Renders in one process are not alike (the recorded noise's players share
// one segment cursor, and each unit's channel stays with the engine). False when the tool refuses
// or the file cannot be read back. bits: the file's samples, 32-bit float or 16- or 24-bit integers.
inline bool Render(const std::string& sound, const std::string& midi, double tail, int rate,
                   testsupport::TempFolder& folder, CWaveFileInput& wave, uint32_t seed = 1, int bits = 32) {
    const std::string wav = folder.File("out.wav");
    const testsupport::TempFolder& user = UserFolders();
    const std::vector<std::string> environment = testsupport::EnvironmentWith(
        {"MIROVEL_APP_GROUP_DIR=" + user.File("AppGroup"), "MIROVEL_LIBRARY_DIR=" + user.File("Library"),
         "MIROVEL_CACHES_DIR=" + user.File("Caches"), "MIROVEL_TMP_DIR=" + user.File("tmp"),
         "MIROVEL_DOCUMENTS_DIR=" + user.File("Documents")});
    const int status = testsupport::RunShowingFailures(
        {testpaths::RenderExecutable(), "--preset", sound, "--midi", midi, "--tail", std::to_string(tail), "--rate",
         std::to_string(rate), "--seed", std::to_string(seed), "--bits", std::to_string(bits), "-o", wav},
        &environment);
    if (status != 0) return false;
    std::vector<uint8_t> bytes;
    std::string error;
    return CUserFile::Read(wav.c_str(), 1u << 30, bytes, error) && wave.Parse(bytes.data(), bytes.size(), wav, error);
}

// A shard of a factory suite: a unit over the installed library (which the players' units
// share) and its sounds in order.
class LibraryShardTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        unit = MakeUnit();
        ASSERT_NE(unit, nullptr);
        sounds = FactorySounds();
        ASSERT_GE(sounds.size(), 96u);
    }
    std::unique_ptr<MirovelAUv3AudioUnit> unit;
    std::vector<SFactorySound> sounds;
};

}  // namespace factoryrender
