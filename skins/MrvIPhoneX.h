// The standalone app's editor for iPhones of 812 by 375 points: a header strip, one page of the
// synthesizer at a time, a swipeable bar and the keyboard with its wheels. Its identity; its
// registries, view tree and dialogs are its view rows (MrvIPhoneX.rows).
#pragma once

#include "ui/framework/UISkin.h"

class MrvIPhoneX : public UISkin {
public:
    explicit MrvIPhoneX(UIEditorInterface* controller);
};
