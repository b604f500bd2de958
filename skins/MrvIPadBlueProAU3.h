// The instrument unit's blue editor for the largest iPad views, 1366 by 925 points, every module
// on one screen: its identity; its registries, view tree and dialogs are its view rows
// (MrvIPadBlueProAU3.rows).
#pragma once

#include "ui/framework/UISkin.h"

class MrvIPadBlueProAU3 : public UISkin {
public:
    explicit MrvIPadBlueProAU3(UIEditorInterface* controller);
};
