// The editor tests' device: an iPad of 1024 by 768 points, a manual clock, empty main queue and
// no alerts open; and the start of an editor as a host does it.
#pragma once

#include <gtest/gtest.h>

#include "editor/BaseViewController.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/MainScreen.h"
#include "platform/foundation/PlatformEnvironment.h"
#include "platform/uikit/MediaClock.h"
#include "platform/uikit/UIAlertController.h"
#include "tests/support/TestSupport.h"
#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UIKWMenu.h"
#include "ui/views/UIPresetSaveDropdown.h"

#include <string>
#include <vector>

class EditorFixture : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        platform::SetDeviceModel("iPad");
        platform::SetMainScreenBounds(1024, 768);
        platform::MediaClock::shared().setManual(0.0);
        DispatchQueue::main().clear();
        UIAlertController::forgetOpenAlerts();
    }
    void TearDown() override {
        DispatchQueue::main().clear();
        UIAlertController::forgetOpenAlerts();
        platform::SetMainScreenBounds(0, 0);
        PlatformTest::TearDown();
    }
    static AudioComponentDescription Instrument() {
        AudioComponentDescription description;
        description.componentType = kAudioUnitType_MusicDevice;
        return description;
    }
    // Unit first, then the view of the host's size, then the main queue.
    static void StartUnitThenView(BaseViewController& controller, double width = 1024, double height = 335) {
        ASSERT_TRUE(controller.createAudioUnitWithComponentDescription(Instrument(), nullptr));
        DispatchQueue::main().drain();
        controller.view()->setFrame(CGRectMake(0, 0, width, height));
        DispatchQueue::main().drain();
    }
    // A control of the tag reports the value to the controller, as the skin's control would.
    static void SendTag(BaseViewController& controller, int tag, float value = 0.0f) {
        auto control =
            UIBaseView::Create<UIBaseControl>(CGRectMake(0, 0, 20, 20), nullptr, nullptr, nullptr, &controller);
        controller.removeEditor(control.get(), control->getControlTag());
        control->setControlTag(tag);
        control->setControlValue(value);
        controller.onControlValueChanged(control.get());
        controller.removeEditor(control.get(), tag);
    }
    // The save button's commands as its menu lists them.
    static std::vector<std::string> SaveMenuItems(BaseViewController& controller) {
        auto* save = dynamic_cast<UIPresetSaveDropdown*>(controller.getViewWithName("_saveButton").get());
        std::vector<std::string> items;
        if (save == nullptr) return items;
        save->populateMenuItems();
        for (const SMenuItem& item : save->getMenu()->menuItems())
            if (item.type == SMenuItem::kItem) items.push_back(item.text);
        return items;
    }
    // "title: message" of every open alert.
    static std::vector<std::string> AlertTexts() {
        std::vector<std::string> texts;
        for (const auto& alert : UIAlertController::openAlerts())
            texts.push_back(alert->title() + ": " + alert->message());
        return texts;
    }
};
