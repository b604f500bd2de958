// The instrument unit's metallic editor for iPad views of 1024 by 335 points: its identity; its
// registries, view tree and dialogs are its view rows (MrvIPadAU.rows).
#pragma once

#include "ui/framework/UISkin.h"

class MrvIPadAU : public UISkin {
public:
    explicit MrvIPadAU(UIEditorInterface* controller);
};
