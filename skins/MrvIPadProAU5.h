// The instrument unit's metallic editor for tall large iPad views of 1366 by 604 points: its
// identity; its registries and view tree are its view rows (MrvIPadProAU5.rows), which use the
// blocks of MrvIPadProAU4.
#pragma once

#include "ui/framework/UISkin.h"

class MrvIPadProAU5 : public UISkin {
public:
    explicit MrvIPadProAU5(UIEditorInterface* controller);
};
