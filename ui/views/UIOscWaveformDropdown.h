// One oscillator's waveform as a small graph; a tap opens the menu of every source it can use
// (basic shapes, noise models, single-cycle waveforms, wavetables, the audio inputs), and a
// choice writes the oscillator's type and waveform as one edit.
#pragma once

#include "platform/uikit/NSTimer.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIDropInteraction.h"
#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UIStyle.h"

class UIGestureRecognizer;
class UIKWMenu;

class DropWaveFile;

class UIOscWaveformDropdown : public UIBaseControl, public UIDropInteractionDelegate {
public:
    static constexpr int kNumberOfTags = 6;
    // Tag positions: waveform, type, first and second shape values, algorithm, wavetable position.
    enum { kWaveform = 0, kType = 1, kShape1 = 2, kShape2 = 3, kAlgorithm = 4, kPosition = 5 };
    static constexpr int kImportWaveforms = -1;
    static constexpr int kExportWaveforms = -2;

    // A missing tag is given as "".
    UIOscWaveformDropdown(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* const* tags,
                          int numberOfTags, UIEditorInterface* editor, std::string viewName, UIStylePtr textStyle);
    ~UIOscWaveformDropdown() override;

    const char* className() const override { return "UIOscWaveformDropdown"; }
    bool isTypeOf(const std::string& name) const override { return name == "OscWaveformDropdown"; }

    void populateMenuItems();
    UIKWMenu* getMenu() const { return _menu.get(); }
    // The menu id of the current type and waveform, -1 when none.
    int markedMenuId() const;
    void handleSingleTap();
    bool updateValueFromMenu(UIView* menu) override;
    void menuClosing(UIView* menu) override;
    void drawRect(CGRect rect) override;

    // WAV files or folders dropped on it are saved among the user's waveforms, imported and
    // selected as one edit.
    bool canHandleSession(const std::shared_ptr<UIDropSession>& session) override;
    void performDrop(const std::shared_ptr<UIDropSession>& session) override;
    void saveDroppedWaveforms(const std::vector<std::shared_ptr<DropWaveFile>>& files,
                              const std::vector<std::string>& suggestedNames);

    bool showsNoise() const { return m_bShowNoise; }
    bool showsWavetables() const { return m_bShowWavetables; }

private:
    bool hasTag(int position) const;
    float value(int position) const;
    void setParameter(int position, float value);
    int addEntries(UIKWMenu& menu, int type, int firstId);

    UIStylePtr _backgroundStyle;
    std::shared_ptr<UIKWMenu> _menu;
    int32_t _lastValue = -1;
    float _minValue = 0.0f, _maxValue = 0.0f;
    bool m_bShowNoise = false, m_bShowWavetables = false;
    int32_t m_nWavesequenceStartIndex = -1, m_nWaveTableStartIndex = -1, m_nNoiseStartIndex = -1,
            m_nAudioInStartIndex = -1;
    std::vector<int> m_menuIds;
    std::shared_ptr<UIDropInteraction> _dropInteraction;
    // A chosen waveform is loaded by the engine's worker: until it is, the display looks again
    // every tenth of a second, at most kLoadChecks times for one choice.
    static constexpr int kLoadChecks = 50;
    std::shared_ptr<NSTimer> _loadCheck;
    int _loadChecksLeft = kLoadChecks;
    int _checkedType = -1, _checkedWaveform = -1;
    void redrawWhenLoaded(int type, int waveform);
};
