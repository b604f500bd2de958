// The standalone app's editor for iPhones of 736 by 414 points: the instrument unit's 736-point
// editor's pages under its header, a swipeable bar of page buttons and modulation sources, the
// keyboard's settings and the on-screen keyboard with its two wheels. Its identity; its
// registries, view tree and dialogs are its view rows (MrvIPhone678Plus.rows).
#pragma once

#include "ui/framework/UISkin.h"

class MrvIPhone678Plus : public UISkin {
public:
    explicit MrvIPhone678Plus(UIEditorInterface* controller);
};
