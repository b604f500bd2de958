// The editor controller's side of its collaborators' context: each call forwards to the controller.
#pragma once

#include "editor/BaseViewController.h"
#include "editor/EditorContext.h"

// Adapts the controller to IEditorContext, so that collaborators need to know only the interface.
// It keeps nothing but a reference, so the controller must outlive it, and each answer is read
// from the controller at the time of the call. Many calls pass straight through; others guard a
// pointer that may be null, run several controller steps in order, or reshape a callback.
class BaseViewController::CControllerContext final : public IEditorContext {
public:
    explicit CControllerContext(BaseViewController& controller) : _controller(controller) {}

    // The result is a bare pointer that does not keep the view alive, so a caller should look the
    // name up again rather than store it.
    UIView* namedView(const char* name) const override { return _controller.getViewWithName(name).get(); }
    const ParameterEditorList* editorList(int tag) const override { return _controller.editorList(tag); }
    void showParameterValue(int tag, float value) override { _controller.showParameterValue(tag, value); }
    const std::vector<UIView*>& modulationSourceListeners() const override {
        return _controller.modulationSourceListeners();
    }
    void redrawParameter(int index) override { _controller.invalidateEditors(index, false); }
    void redrawAll() override {
        // Without a top view there is nothing to redraw, and the call does nothing.
        if (_controller._topView) _controller._topView->setNeedsDisplay();
    }
    void refreshPresetBrowser() override {
        // The five filters are set up first and the preset browser last, so the browser is
        // initialized with the filters already in place.
        _controller.initializeBrowserAuthorFilter();
        _controller.initializeBrowserStyleFilter();
        _controller.initializeBrowserAttributesFilter();
        _controller.initializeBrowserCategoryFilter();
        _controller.initializeBrowserBankFilter();
        _controller.initializePresetBrowser();
    }
    void followPresetLibrary() override { _controller.followPresetLibrary(); }
    bool importWaveformFiles(const std::vector<std::string>& paths, const std::string& sourceFolder, int& index,
                             int& type) override {
        // index and type are the caller's own variables, passed on by reference, so what the
        // controller writes to them reaches the caller.
        return _controller.importWaveformFiles(paths, sourceFolder, index, type);
    }
    int importScaleFiles(const std::vector<std::string>& paths, const std::string& folder) override {
        return _controller.importScaleFiles(paths, folder);
    }
    std::string midiLog() const override { return _controller._host ? _controller._host->getMidiLog() : std::string(); }
    CComplexMidiSynthPreset* preset() const override { return _controller.getPreset(); }
    CEngineInterface* engine() const override { return _controller.getEngine(); }
    CChannelInterface* synth() const override { return _controller.getSynth(); }
    CPresetManager* presetManager() const override { return _controller.getPresetManager(); }
    SLibraryServices services() const override { return _controller.services(); }
    CStandaloneHost* appHost() const override { return _controller._audioController; }
    bool isAudioUnit() const override { return _controller._isAudioUnit; }
    MainPoster mainPoster() const override {
        // The controller's poster is copied into the returned function, which therefore does not
        // refer to this context object and may be kept after it is gone.
        auto post = _controller.mainPoster();
        // The controller's poster takes a function of the controller, while an IEditorContext task
        // takes no argument. The inner lambda bridges the two: it owns the moved task and ignores
        // the controller it is given.
        return [post](Task task) { post([task = std::move(task)](BaseViewController&) { task(); }); };
    }
    void alert(const std::string& title, const std::string& message, int buttons, Task yes, Task no) override {
        _controller.displayAlertWithTitle(title, message, buttons, std::move(yes), std::move(no), {});
    }
    void saveGlobalSettings() override { _controller.saveGlobalSettings(); }
    std::shared_ptr<UIViewController> presentedController() const override {
        return _controller.presentedViewController();
    }
    void dismissPresented() override { _controller.dismissViewControllerAnimated(false, nullptr); }
    void showBusy(bool shown) override {
        if (shown)
            _controller.showBusyIndicator();
        else
            _controller.hideBusyIndicator();
    }
    void hideMenu() override {
        // The menu is looked up at the moment of the call; with none shown, nothing is hidden.
        if (UIView* menu = _controller.getCurrentMenu()) _controller.hideMenu(menu);
    }
    void selectHeaderPage(int page) override { _controller.selectHeaderPage(page); }
    void showTooltipTexts(const std::string& name, const std::string& value) override {
        _controller.showTooltipTexts(name, value);
    }
    void clearBrowserFilters() override { _controller.clearSearchFilters(); }
    bool internetReachable() const override { return _controller._isinternetreachable; }

private:
    // Not owned.
    BaseViewController& _controller;
};
