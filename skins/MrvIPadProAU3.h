// The instrument unit's metallic editor for 12.9-inch iPad views of 1366 by 925 points: its
// identity; its registries, view tree and dialogs are its view rows (MrvIPadProAU3.rows).
#pragma once

#include "ui/framework/UISkin.h"

class MrvIPadProAU3 : public UISkin {
public:
    explicit MrvIPadProAU3(UIEditorInterface* controller);
};
