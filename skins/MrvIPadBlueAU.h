// The blue iPad layout of the instrument unit's editor, 1024 by 335 points: its identity; its
// registries, view tree and dialogs are its view rows (MrvIPadBlueAU.rows).
#pragma once

#include "ui/framework/UISkin.h"

class MrvIPadBlueAU : public UISkin {
public:
    explicit MrvIPadBlueAU(UIEditorInterface* controller);
};
