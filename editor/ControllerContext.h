// The editor controller's side of its collaborators' context: each call forwards to the controller.
#pragma once

#include "editor/BaseViewController.h"
#include "editor/EditorContext.h"

class BaseViewController::CControllerContext final : public IEditorContext {
public:
    explicit CControllerContext(BaseViewController& controller) : _controller(controller) {}

    UIView* namedView(const char* name) const override { return _controller.getViewWithName(name).get(); }
    const ParameterEditorList* editorList(int tag) const override { return _controller.editorList(tag); }
    void showParameterValue(int tag, float value) override { _controller.showParameterValue(tag, value); }
    const std::vector<UIView*>& modulationSourceListeners() const override {
        return _controller.modulationSourceListeners();
    }
    CComplexMidiSynthPreset* preset() const override { return _controller.getPreset(); }
    CMidiSynthEngine* engine() const override { return _controller.getEngine(); }
    CMidiChannel* synth() const override { return _controller.getSynth(); }
    CPresetManager* presetManager() const override { return _controller.getPresetManager(); }
    CStandaloneHost* appHost() const override { return _controller._audioController; }
    bool isAudioUnit() const override { return _controller._isAudioUnit; }
    MainPoster mainPoster() const override {
        auto post = _controller.mainPoster();
        return [post](Task task) { post([task = std::move(task)](BaseViewController&) { task(); }); };
    }
    void alert(const std::string& title, const std::string& message, int buttons, Task yes, Task no) override {
        _controller.displayAlertWithTitle(title, message, buttons, std::move(yes), std::move(no), {});
    }
    void saveGlobalSettings() override { _controller.saveGlobalSettings(); }

private:
    BaseViewController& _controller;
};
