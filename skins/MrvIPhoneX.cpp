// The standalone app's editor for iPhones of 812 by 375 points: a header strip, one page of the
// synthesizer at a time, a swipeable bar and the keyboard with its wheels.
#include "skins/MrvIPhoneX.h"

extern const char kMrvIPhoneXRows[];

MrvIPhoneX::MrvIPhoneX(UIEditorInterface* controller)
    : UISkin(controller,
             SSkinInfo{"MrvIPhoneX", 812, 375, true, true, false, "", kMrvIPhoneXRows, "skins/MrvIPhoneX.rows"}) {}
