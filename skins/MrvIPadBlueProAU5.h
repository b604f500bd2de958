// The instrument unit's blue editor for a view of 1366 by 604 points: four pages under a header
// bar; its identity; its registries, view tree and dialogs are its view rows
// (MrvIPadBlueProAU5.rows).
#pragma once

#include "ui/framework/UISkin.h"

class MrvIPadBlueProAU5 : public UISkin {
public:
    explicit MrvIPadBlueProAU5(UIEditorInterface* controller);
};
