// The instrument unit's tall editor for iPhones 667 points wide, 667 by 315 points: the short
// one with page buttons and modulation sources below its pages. Its identity; its registries,
// view tree and dialogs are its view rows (MrvIPhone678AU2.rows).
#pragma once

#include "ui/framework/UISkin.h"

class MrvIPhone678AU2 : public UISkin {
public:
    explicit MrvIPhone678AU2(UIEditorInterface* controller);
};
