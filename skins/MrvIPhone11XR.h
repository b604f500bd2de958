// The standalone app's editor for iPhones of 896 by 414 points: a header strip, one page of the
// synthesizer at a time, a swipeable page bar, the keyboard strip and the keyboard with its
// wheels. Its identity; its registries, view tree and dialogs are its view rows
// (MrvIPhone11XR.rows).
#pragma once

#include "ui/framework/UISkin.h"

class MrvIPhone11XR : public UISkin {
public:
    explicit MrvIPhone11XR(UIEditorInterface* controller);
};
