// The factory library as its speed and its sound are checked: a unit over the installed resources, the library's sounds in order, and one sound (or the default sound) holding an 8-note chord, or any notes a block starts with, on the live or the offline path at 48 kHz, seeded.
#pragma once

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "audiounit/MirovelAUv3AudioUnit.h"
#include "dsp/core/CRenderContext.h"
#include "engine/CChannelInterface.h"
#include "engine/CLayerEffectChain.h"
#include "engine/CMIDILayer.h"
#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/EngineStructures.h"
#include "library/CPresetManager.h"
#include "library/SPresetMetadata.h"
#include "platform/audiotoolbox/AVAudioFormat.h"
#include "platform/foundation/PlatformEnvironment.h"
#include "tools/render/CFactoryLibrary.h"

namespace librarychord {

constexpr int kRate = 48000;
constexpr int kHostBlock = 256;
constexpr int kChordNotes = 8;

struct SSound {
    std::string name, path, bankFile;  // an empty name: the default sound
    bool IsDefault() const { return name.empty(); }
    std::string Title() const { return IsDefault() ? std::string("(default sound)") : name; }
};

// The user's folders (app group, library, caches, temporary, documents) below a fresh folder of
// the system's temporary folder while it lives, so that the library is the installed one alone:
// the user's own caches may list other installations' sounds. The resources stay the program's.
class CPrivateFolders {
public:
    CPrivateFolders() {
        std::string pattern = (std::filesystem::temp_directory_path() / "mirovel-library-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) return;
        m_Root = pattern;
        const std::pair<platform::FolderKind, const char*> kinds[] = {
            {platform::FolderKind::AppGroupContainer, "AppGroup"},
            {platform::FolderKind::Library, "Library"},
            {platform::FolderKind::Caches, "Caches"},
            {platform::FolderKind::Temporary, "tmp"},
            {platform::FolderKind::Documents, "Documents"}};
        for (const auto& [kind, name] : kinds) {
            std::filesystem::create_directories(m_Root / name);
            platform::SetFolder(kind, (m_Root / name).string());
        }
    }
    ~CPrivateFolders() {
        platform::ResetEnvironmentOverrides();
        std::error_code ec;
        if (!m_Root.empty()) std::filesystem::remove_all(m_Root, ec);
    }
    CPrivateFolders(const CPrivateFolders&) = delete;
    CPrivateFolders& operator=(const CPrivateFolders&) = delete;
    bool IsReady() const { return !m_Root.empty(); }

private:
    std::filesystem::path m_Root;
};

// The default sound first, then the factory sounds in the library's order. The library starts
// with the engine's first unit; CPrivateFolders should be in place before.
inline std::vector<SSound> LibrarySounds(std::string& error) {
    std::vector<SSound> sounds{SSound{}};
    // The unit holds the library's services while they are read.
    const std::unique_ptr<MirovelAUv3AudioUnit> unit = CFactoryLibrary::CreateUnit(error);
    CPresetManager* manager = unit != nullptr ? unit->getServices().presets : nullptr;
    if (manager == nullptr) return sounds;
    manager->Lock();
    for (const SPresetMetadata* r : manager->GetLocalPresets())
        if (std::strcmp(r->m_szBankName, "Factory Presets") == 0)
            sounds.push_back({r->m_szName, r->m_szPath, r->m_szBankFile});
    manager->Unlock();
    return sounds;
}

// One sound on one path: a unit of its own at 48 kHz (or the rate given), its channel seeded and playing, the chord
// (keys 36, 38, ... 50 at velocity 100, as the peers' chord workload plays them) struck by the
// first block. Blocks are rendered straight through the channel, 256 frames a call.
class CChordPlayer {
public:
    bool Prepare(const SSound& sound, bool offline, uint32_t seed, std::string& error, int rate = kRate) {
        m_pUnit = CFactoryLibrary::CreateUnit(error);
        if (m_pUnit == nullptr) return false;
        MirovelAUv3AudioUnit& unit = *m_pUnit;
        NSError unitError;
        const std::shared_ptr<AVAudioFormat> format = AVAudioFormat::initStandardFormatWithSampleRate(rate, 2);
        if (!unit.outputBus()->setFormat(format, &unitError)) {
            error = "the unit refuses the format: " + unitError.localizedDescription;
            return false;
        }
        // Offline, a program change completes before the channel renders on.
        unit.setRenderingOffline(offline);
        m_pChannel = unit.getSynth();
        CChannelInterface& channel = *m_pChannel;
        if (sound.IsDefault()) {
            // The record as the installed parameter definitions leave it, at 16 voices.
            channel.ResetPresetToParameterDefaults();
            channel.GetPreset()->CopyTemporaryParameters(false);
            channel.GetChunk()->m_nNumberOfVoices = 3 * 128;
        } else {
            const int result = sound.bankFile.empty()
                                   ? channel.LoadPreset(sound.path.c_str(), -1)
                                   : channel.LoadPreset(sound.name.c_str(), sound.bankFile.c_str(), -1);
            if (result != 0) {
                error = "\"" + sound.name + "\" does not load";
                return false;
            }
            channel.GetPreset()->CopyTemporaryParameters(false);
        }
        channel.GetRenderContext()->SetRandomSeed(seed);
        if (channel.GetLayer() != nullptr && channel.GetLayer()->GetEffectChain() != nullptr)
            channel.GetLayer()->GetEffectChain()->SetDitherSeed(seed);
        if (!unit.allocateRenderResourcesAndReturnError(&unitError)) {
            error = "no render resources: " + unitError.localizedDescription;
            return false;
        }
        int block = 0, sub = 0;
        channel.CalculateBufferSize(kHostBlock, &block, &sub);
        channel.SetEngineBufferSize(static_cast<short>(block), static_cast<short>(sub));
        m_nBlock = block;
        m_nSubBlock = sub;
        channel.StartPlayback(true, true, true);
        m_Left.assign(static_cast<size_t>(block), 0.0f);
        m_Right.assign(static_cast<size_t>(block), 0.0f);
        return true;
    }

    // Strikes the chord with the block when strike is set, releases it with release.
    void Render(bool strike = false, bool release = false) {
        MidiPacket packets[kChordNotes];
        int count = 0;
        if (strike || release) {
            for (int i = 0; i < kChordNotes; ++i) {
                packets[i] = MidiPacket{};
                packets[i].status = strike ? 0x90 : 0x80;
                packets[i].data1 = static_cast<uint8_t>(36 + 2 * i);
                packets[i].data2 = strike ? 100 : 0;
            }
            count = kChordNotes;
        }
        Play(packets, count);
    }

    // Renders one block that starts with the events.
    void Play(MidiPacket* packets, int count) {
        m_pChannel->ProcessMidiMessagesAndRenderAudio(count > 0 ? packets : nullptr, count, nullptr, nullptr,
                                                      m_Left.data(), m_Right.data(), m_nBlock);
    }

    const float* Left() const { return m_Left.data(); }
    const float* Right() const { return m_Right.data(); }
    int GetBlock() const { return m_nBlock; }
    int GetSubBlock() const { return m_nSubBlock; }
    int GetFactor() const { return m_pChannel->GetRenderContext()->GetOverSampleFactor(); }
    int GetVoices() const { return m_pChannel->GetNumberOfVoices(); }
    // The sound as a preset file.
    bool SavePreset(const char* path) const { return m_pChannel->SavePreset(path); }

    ~CChordPlayer() {
        if (m_pUnit != nullptr) m_pUnit->deallocateRenderResources();
    }

private:
    std::unique_ptr<MirovelAUv3AudioUnit> m_pUnit;
    CChannelInterface* m_pChannel = nullptr;
    int m_nBlock = kHostBlock, m_nSubBlock = 0;
    std::vector<float> m_Left, m_Right;
};

}  // namespace librarychord
