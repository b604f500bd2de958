// The instrument unit's blue editor for a view of 1194 by 354 points: six pages between a header
// bar and a bar of modulation sources; its identity; its registries, view tree and dialogs are
// its view rows (MrvIPadBlueProAU6.rows).
#pragma once

#include "ui/framework/UISkin.h"

class MrvIPadBlueProAU6 : public UISkin {
public:
    explicit MrvIPadBlueProAU6(UIEditorInterface* controller);
};
