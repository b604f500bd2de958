#include "editor/BaseViewController.h"

#include <cmath>

#include "audiounit/MirovelAUv3AudioUnit.h"
#include "editor/CEngineDisplayTables.h"
#include "platform/foundation/CUIHelpers.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/MainScreen.h"
#include "platform/foundation/PlatformEnvironment.h"
#include "ui/views/CDSPDisplayHelpers.h"

BaseViewController::BaseViewController() { initialize(); }

BaseViewController::~BaseViewController() {
    if (_audioUnit && _audioUnit->viewController() == this) _audioUnit->setViewController(nullptr);
    releaseDisplayTables();
}

void BaseViewController::releaseDisplayTables() {
    // The renderers must not keep reading through a source that goes away.
    if (_displayTables && CDSPDisplayHelpers::GetTables().waveforms == _displayTables.get())
        CDSPDisplayHelpers::SetTables(SDisplayTables());
    _displayTables.reset();
}

void BaseViewController::initialize() {
    _isinternetreachable = true;
    _settings = std::make_unique<NSUserDefaults>(kAppGroupSuiteName);
    _skinSize = CGSizeMake(0, 0);
    _currentSkinIndex = -1;
    createSkins();
}

void BaseViewController::createSkins() {
    _skins.clear();
    CSkinTable table;
    std::string error;
    if (table.Load(CSkinTable::GetInstalledPath(), error)) {
        if (platform::GetDeviceModel().rfind("iPad", 0) == 0)
            _skins = table.GetList("iPad", _settings->integerForKey("SkinIndex") == 0 ? "Blue" : "Metallic");
        else
            _skins = table.GetList("iPhone", "Default");
    } else {
        // A broken install: the editor has no skin to show, and says why.
        CUIHelpers::DisplayMessage(nullptr, "Mirovel", error.c_str(), eMessageBoxButtonsOK, eMessageBoxTypeError);
    }
    _isAudioUnit = true;
    _currentSkinIndex = -1;
}

// ---- The Audio Unit ----

std::shared_ptr<MirovelAUv3AudioUnit> BaseViewController::createAudioUnitWithComponentDescription(
    const AudioComponentDescription& description, NSError* error) {
    const bool isEffect = description.componentType == kAudioUnitType_MusicEffect;
    auto unit = std::make_shared<MirovelAUv3AudioUnit>();
    if (!unit->initWithComponentDescription(description, error, isEffect)) unit.reset();
    setAudioUnit(unit);
    return _audioUnit;
}

void BaseViewController::setAudioUnit(std::shared_ptr<MirovelAUv3AudioUnit> unit) {
    if (_audioUnit && _audioUnit != unit && _audioUnit->viewController() == this) _audioUnit->setViewController(nullptr);
    _audioUnit = std::move(unit);
    if (_audioUnit) _audioUnit->setViewController(this);
    releaseDisplayTables();
    if (getEngine() != nullptr) {
        _displayTables = std::make_unique<CEngineDisplayTables>(getEngine());
        _displayTables->Install();
    }
}

CComplexMidiSynthPreset* BaseViewController::getPreset() const { return _audioUnit ? _audioUnit->getPreset() : nullptr; }

CMidiSynthEngine* BaseViewController::getEngine() const { return _audioUnit ? _audioUnit->getEngine() : nullptr; }

CMidiChannel* BaseViewController::getSynth() const { return _audioUnit ? _audioUnit->getSynth() : nullptr; }

// ---- Skins ----

int BaseViewController::findSkinIndexForWidth(int width, int height) const {
    const CGRect screen = platform::GetMainScreenBounds();
    const int screenWidth = static_cast<int>(screen.size.width);
    const int screenHeight = static_cast<int>(screen.size.height);
    int found = -1;
    for (size_t i = 0; i < _skins.size(); ++i) {
        const int w = _skins[i].width;
        const int h = _skins[i].height;
        if (w <= screenWidth && h <= screenHeight && (9 * w) / 10 <= width && (9 * h) / 10 <= height)
            found = static_cast<int>(i);
    }
    if (found >= 0) return found;
    // No skin fits: the closest aspect ratio, when it comes within 1.
    if (height == 0) return 0;
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    float best = 1.0f;
    int answer = 0;
    for (size_t i = 0; i < _skins.size(); ++i) {
        if (_skins[i].height == 0) continue;
        const float difference =
            std::fabs(aspect - static_cast<float>(_skins[i].width) / static_cast<float>(_skins[i].height));
        if (difference < best) {
            best = difference;
            answer = static_cast<int>(i);
        }
    }
    return answer;
}

void BaseViewController::selectSkinForSize(int width, int height) {
    setSkinSize(CGSizeMake(width, height));
    setCurrentSkinIndex(findSkinIndexForWidth(width, height));
}

void BaseViewController::setCurrentSkinIndex(int index) {
    const int count = static_cast<int>(_skins.size());
    if (index >= count) index = count - 1;
    if (index < 0) index = 0;
    if (index == _currentSkinIndex) return;
    if (_currentSkinIndex >= 0) removeCurrentSkin();
    _currentSkinIndex = index;
    createCurrentSkin();
}
