// The app tests' device for the editor: a manual clock and audio output, in-memory MIDI devices,
// no alerts or requests left over, and the editor started as the app's window or a host starts
// it, on any skin of the installed table through the probe.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/AudioIOv2.h"
#include "app/CAppEditorHost.h"
#include "editor/AppGroupSuite.h"
#include "editor/EditorController.h"
#include "library/CSkinTable.h"
#include "platform/avfoundation/AVAudioSession.h"
#include "platform/avfoundation/AudioOutputManual.h"
#include "platform/coremidi/MIDIFakeDevices.h"
#include "platform/foundation/DispatchGlobalQueue.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/MainScreen.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/NetworkReachability.h"
#include "platform/foundation/PlatformEnvironment.h"
#include "platform/uikit/MediaClock.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIViewController.h"
#include "support/LibraryServicesFixture.h"
#include "support/TestSupport.h"
#include "tools/ui/CUiProbe.h"

class AppEditorFixture : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        platform::SetDeviceModel("iPhone");
        platform::MediaClock::shared().setManual(0.0);
        DispatchQueue::main().clear();
        UIAlertController::forgetOpenAlerts();
        platform::coremidi::fake::Install();
        InstallAudioOutputBackend(std::make_unique<AudioOutputManual>());
        AVAudioSession::sharedInstance().reset();
        AudioIOv2::ResetProcessFlags();
        IEditorController::forgetRatingPrompt();
        UIApplication::sharedApplication().forgetRequests();
        NetworkReachability::setStatusForTesting(eNetworkReachability::Wifi);
    }
    void TearDown() override {
        // Controls tell their editor when they go, so they go before the controller.
        releaseViews();
        m_pController.reset();
        DispatchGlobalQueue::global().waitUntilIdle();
        // A skin shown as a host shows it leaves its unit's engine running over this test's
        // folders; the app's own has gone with its controller.
        testsupport::EndEngine();
        DispatchQueue::main().clear();
        UIAlertController::forgetOpenAlerts();
        AVAudioSession::sharedInstance().reset();
        InstallAudioOutputBackend(nullptr);
        AudioIOv2::ResetProcessFlags();
        MIDINetworkSession::defaultSession().setEnabled(false);
        platform::coremidi::fake::Uninstall();
        NetworkReachability::stopNotifier();
        NetworkReachability::clearStatusForTesting();
        platform::SetMainScreenBounds(0, 0);
        PlatformTest::TearDown();
    }
    // The views a test keeps of its own, let go before the controller.
    virtual void releaseViews() {}

    // The app as its window starts it: the controller, its view loaded at the window's size,
    // then the main queue (the first layout pass).
    IEditorController& Start(double width, double height) {
        platform::SetMainScreenBounds(width, height);
        m_pController = MakeEditorController(CAppEditorHost::Factory());
        m_pController->viewController().view()->setFrame(CGRectMake(0, 0, width, height));
        m_pController->viewController().viewDidLoad();
        DispatchQueue::main().drain();
        return *m_pController;
    }

    // The skin of the table's row on its device at its design size, in the editor that offers
    // its list: the unit's as a host shows it for the extension's lists, the app's in its window
    // for its own; the probe drives it either way. False with the reason.
    bool ShowSkin(const CSkinTable& table, const SSkinTableRow& row, CUiProbe& probe, std::string& error) {
        const SSkinEntry& entry = row.skin;
        platform::SetDeviceModel(row.device);
        const bool app = row.list == CSkinTable::kAppList;
        NSUserDefaults defaults(kAppGroupSuiteName);
        // On iPad the stored index chooses the art: of the app's list in the app, of the two
        // lists in the unit.
        int skinIndex = row.list == "Metallic" ? 1 : 0;
        if (app) {
            const std::vector<SSkinEntry> list = table.GetList(row.device, row.list);
            while (list[static_cast<size_t>(skinIndex)].name != entry.name) ++skinIndex;
        }
        defaults.setInteger(skinIndex, "SkinIndex");
        if (!defaults.synchronize()) {
            error = "the skin index is not stored";
            return false;
        }
        if (app) {
            IEditorController& controller = Start(entry.width, entry.height);
            auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, entry.width, entry.height));
            window->addSubview(controller.viewController().view());
            probe.attach(window, &controller);
            return true;
        }
        const std::string size = std::to_string(entry.width) + " " + std::to_string(entry.height);
        std::ostringstream out;
        for (const std::string& command : {"editor " + size + " " + size, std::string("drain")}) {
            if (!probe.RunCommand(command, out, error)) {
                error = command + ": " + error;
                return false;
            }
        }
        return true;
    }

    std::unique_ptr<IEditorController> m_pController;
};
