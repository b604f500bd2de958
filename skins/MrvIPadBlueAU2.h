// The blue iPad layout of the instrument unit's editor for a view of 1024 by 670 points: its
// identity; its registries and view tree are its view rows (MrvIPadBlueAU2.rows).
#pragma once

#include "ui/framework/UISkin.h"

class MrvIPadBlueAU2 : public UISkin {
public:
    explicit MrvIPadBlueAU2(UIEditorInterface* controller);
};
