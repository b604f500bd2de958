// The editor controller's tests: an iPad of 1024 by 768 points, a hand-driven clock, and an
// empty main queue and no alert at the start and at the end of each test.
#pragma once

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/MainScreen.h"
#include "platform/foundation/PlatformEnvironment.h"
#include "platform/uikit/MediaClock.h"
#include "platform/uikit/UIAlertController.h"
#include "tests/support/TestSupport.h"

namespace editortest {

class EditorTest : public testsupport::PlatformTest {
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
        PlatformTest::TearDown();
    }
};

}  // namespace editortest
