// The instrument unit's tall metallic editor for iPad views of 1194 by 710 points: both rows of
// panels on one page and a keyboard bar along the bottom. Its identity; its registries, view tree
// and dialogs are its view rows (MrvIPadProAU7.rows), written as their difference from the short
// metallic editor's.
#pragma once

#include "ui/framework/UISkin.h"

class MrvIPadProAU7 : public UISkin {
public:
    explicit MrvIPadProAU7(UIEditorInterface* controller);
};
