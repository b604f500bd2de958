#include "editor/BaseViewController.h"

#include <cmath>

#include "audiounit/MirovelAUv3AudioUnit.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/MainScreen.h"
#include "platform/foundation/PlatformEnvironment.h"

namespace {

// The extension's skins, sorted by design width, then height (the fit rule relies on it).
const SSkinEntry kBlueIPadSkins[] = {
    {"MrvIPadBlueAU", 1024, 335},      {"MrvIPadBlueAU2", 1024, 670},     {"MrvIPadBlueProAU6", 1194, 354},
    {"MrvIPadBlueProAU7", 1194, 710},  {"MrvIPadBlueProAU4", 1366, 335},  {"MrvIPadBlueProAU5", 1366, 604},
    {"MrvIPadBlueProAU3", 1366, 925},
};
const SSkinEntry kMetallicIPadSkins[] = {
    {"MrvIPadAU", 1024, 335},     {"MrvIPadAU2", 1024, 669},    {"MrvIPadProAU6", 1194, 354},
    {"MrvIPadProAU7", 1194, 710}, {"MrvIPadProAU4", 1366, 335}, {"MrvIPadProAU5", 1366, 604},
    {"MrvIPadProAU3", 1366, 925},
};
const SSkinEntry kIPhoneSkins[] = {
    {"MrvIPhone678AU", 667, 202},     {"MrvIPhone678AU2", 667, 315}, {"MrvIPhone678PlusAU", 736, 242},
    {"MrvIPhone678PlusAU2", 736, 354}, {"MrvIPhone11XRAU", 896, 242}, {"MrvIPhone11XRAU2", 896, 354},
};

}  // namespace

BaseViewController::BaseViewController() { initialize(); }

BaseViewController::~BaseViewController() {
    if (_audioUnit && _audioUnit->viewController() == this) _audioUnit->setViewController(nullptr);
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
    if (platform::GetDeviceModel().rfind("iPad", 0) == 0) {
        const bool blue = _settings->integerForKey("SkinIndex") == 0;
        for (const SSkinEntry& skin : blue ? kBlueIPadSkins : kMetallicIPadSkins) _skins.push_back(skin);
    } else {
        for (const SSkinEntry& skin : kIPhoneSkins) _skins.push_back(skin);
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
