// The main screen's bounds in points, settable so that tests and hosts choose the device.
#pragma once

#include "platform/foundation/CGGeometry.h"

namespace platform {

// An override set by SetMainScreenBounds, else MIROVEL_SCREEN_SIZE ("1024x768"), else the
// device model's landscape screen: 1024 by 768 points for an iPad, 667 by 375 otherwise.
CGRect GetMainScreenBounds();
// A size of 0 by 0 drops the override.
void SetMainScreenBounds(double width, double height);

}  // namespace platform
