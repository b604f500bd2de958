// The unit's factory and user presets, its full state and its view configurations.
#include <cstring>
#include <string>
#include <vector>

#include "audiounit/MirovelAUv3AudioUnit.h"
#include "engine/CChannelInterface.h"
#include "library/CPresetManager.h"
#include "library/SPresetMetadata.h"
#include "platform/foundation/DispatchQueue.h"

namespace {

// Where the n-th record of the library's "Factory Presets" bank is stored; false when the list
// is shorter.
bool FindFactoryPreset(CPresetManager* manager, int64_t number, std::string* path, std::string* name,
                       std::string* bankFile) {
    if (manager == nullptr || number < 0) return false;
    manager->Lock();
    int64_t position = 0;
    bool found = false;
    for (const SPresetMetadata* record : manager->GetLocalPresets()) {
        if (std::strcmp(record->m_szBankName, "Factory Presets") != 0) continue;
        if (position++ != number) continue;
        *path = record->m_szPath;
        *name = record->m_szName;
        *bankFile = record->m_szBankFile;
        found = true;
        break;
    }
    manager->Unlock();
    return found;
}

}  // namespace

std::optional<AUAudioUnitPreset> MirovelAUv3AudioUnit::currentPreset() const {
    if (_currentPreset && _currentPreset->number < 0) return _currentPreset;
    if (_currentFactoryPresetIndex >= 0 && static_cast<size_t>(_currentFactoryPresetIndex) < _factoryPresets.size())
        return _factoryPresets[static_cast<size_t>(_currentFactoryPresetIndex)];
    return std::nullopt;
}

void MirovelAUv3AudioUnit::setCurrentPreset(const AUAudioUnitPreset* preset) {
    if (preset == nullptr) return;
    if (preset->number < 0) {
        // A user preset is only remembered; the host restores its sound through setFullState.
        if (preset->name.empty()) return;
        _currentPreset = *preset;
        _currentFactoryPresetIndex = -1;
        return;
    }
    _currentPreset = *preset;
    _currentFactoryPresetIndex = static_cast<int32_t>(preset->number);
    // The number names the entry of the factory list, so a user preset that shares its name
    // never stands in for it.
    std::string path, name, bankFile;
    if (m_pSynth == nullptr || !FindFactoryPreset(getServices().presets, preset->number, &path, &name, &bankFile))
        return;
    if (!bankFile.empty())
        m_pSynth->LoadPreset(name.c_str(), bankFile.c_str(), -1);
    else
        m_pSynth->LoadPreset(path.c_str(), -1);
}

NSDictionary MirovelAUv3AudioUnit::fullState() {
    NSDictionary state;
    std::vector<unsigned char> chunk;
    if (m_pSynth != nullptr && m_pSynth->SavePreset(chunk) && !chunk.empty())
        state.setObject(NSData(chunk.begin(), chunk.end()), "data");
    else
        state.setObject(NSData(), "data");
    return state;
}

void MirovelAUv3AudioUnit::setFullState(const NSDictionary& state) { loadFullState(state); }

bool MirovelAUv3AudioUnit::loadFullState(const NSDictionary& state) {
    const NSData* data = state.dataForKey("data");
    if (data == nullptr || data->empty() || m_pSynth == nullptr) return false;
    // The channel checks the chunk and leaves the preset as it was when the chunk fails.
    const NSData copy(*data);
    return m_pSynth->LoadPreset(copy.data(), static_cast<int>(copy.size())) == 0;
}

std::vector<size_t> MirovelAUv3AudioUnit::supportedViewConfigurations(
    const std::vector<AUAudioUnitViewConfiguration>& availableViewConfigurations) {
    std::vector<size_t> supported;
    for (size_t i = 0; i < availableViewConfigurations.size(); ++i) {
        const AUAudioUnitViewConfiguration& configuration = availableViewConfigurations[i];
        if (_viewController == nullptr ||
            _viewController->findSkinIndexForWidth(static_cast<int>(configuration.width()),
                                                   static_cast<int>(configuration.height())) >= 0)
            supported.push_back(i);
    }
    return supported;
}

void MirovelAUv3AudioUnit::selectViewConfiguration(const AUAudioUnitViewConfiguration& viewConfiguration) {
    const int width = static_cast<int>(viewConfiguration.width());
    const int height = static_cast<int>(viewConfiguration.height());
    // The unit and its controller are looked up when the task runs: either may have gone.
    DispatchQueue::main().async([weakUnit = weak_from_this(), width, height]() {
        const std::shared_ptr<MirovelAUv3AudioUnit> unit = weakUnit.lock();
        CSkinFitter* controller = unit ? unit->viewController() : nullptr;
        if (controller != nullptr) controller->selectSkinForSize(width, height);
    });
}
