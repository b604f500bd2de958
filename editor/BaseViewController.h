// The editor controller: the extension's view controller and Audio Unit factory; for now its skin list, skin choice and engine access.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "audiounit/CSkinFitter.h"
#include "library/CSkinTable.h"
#include "platform/audiotoolbox/AudioToolboxTypes.h"
#include "platform/foundation/CGGeometry.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSUserDefaults.h"

class CComplexMidiSynthPreset;
class CEngineDisplayTables;
class CMidiChannel;
class CMidiSynthEngine;
class MirovelAUv3AudioUnit;

class BaseViewController : public CSkinFitter {
public:
    // The suite of user defaults that the app and the extension share.
    static constexpr const char* kAppGroupSuiteName = "group.com.dravoaudio.mirovel";

    // initWithNibName:bundle: with the editor state of initialize.
    BaseViewController();
    ~BaseViewController() override;
    BaseViewController(const BaseViewController&) = delete;
    BaseViewController& operator=(const BaseViewController&) = delete;

    // The Audio Unit factory: type 'aumf' makes the effect, any other type the instrument.
    // Null (error filled) when the unit cannot be created.
    std::shared_ptr<MirovelAUv3AudioUnit> createAudioUnitWithComponentDescription(
        const AudioComponentDescription& description, NSError* error);
    void setAudioUnit(std::shared_ptr<MirovelAUv3AudioUnit> unit);
    const std::shared_ptr<MirovelAUv3AudioUnit>& audioUnit() const { return _audioUnit; }

    // Null while there is no unit.
    CComplexMidiSynthPreset* getPreset() const;
    CMidiSynthEngine* getEngine() const;
    CMidiChannel* getSynth() const;

    // ---- Skins ----
    // The device's list of the installed skin table: the iPad's Blue list (settings key
    // "SkinIndex" 0) or its Metallic one, every other device the iPhone's; empty when the table
    // cannot be read (a message says why).
    // The fit rule: the last skin that fits the main screen and whose size the view reaches
    // to nine tenths; else the closest aspect ratio (below a difference of 1); else 0.
    int findSkinIndexForWidth(int width, int height) const override;
    // Keeps the size and shows the skin the fit rule picks for it.
    void selectSkinForSize(int width, int height) override;
    int getCurrentSkinIndex() const { return _currentSkinIndex; }
    // Clamps to the list; an equal index does nothing; otherwise the shown skin is removed and
    // the new one created.
    void setCurrentSkinIndex(int index);
    CGSize skinSize() const { return _skinSize; }
    void setSkinSize(CGSize size) { _skinSize = size; }
    const std::vector<SSkinEntry>& skins() const { return _skins; }

protected:
    // Hooks of the skin switch; the views come with the editor's skins.
    virtual void removeCurrentSkin() {}
    virtual void createCurrentSkin() {}

private:
    void initialize();
    void releaseDisplayTables();
    void createSkins();

    std::shared_ptr<MirovelAUv3AudioUnit> _audioUnit;
    bool _isAudioUnit = false;
    // What the views' curves and shapes read of the engine; handed over while a unit is set.
    std::unique_ptr<CEngineDisplayTables> _displayTables;
    bool _isinternetreachable = false;
    std::unique_ptr<NSUserDefaults> _settings;
    std::vector<SSkinEntry> _skins;
    int _currentSkinIndex = -1;
    CGSize _skinSize;
};
