// The instrument unit's metallic editor for large iPad views of 1366 by 335 points: its
// identity; its registries, view tree and dialogs are its view rows (MrvIPadProAU4.rows).
#pragma once

#include "ui/framework/UISkin.h"

class MrvIPadProAU4 : public UISkin {
public:
    explicit MrvIPadProAU4(UIEditorInterface* controller);
};
