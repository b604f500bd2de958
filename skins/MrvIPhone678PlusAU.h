// The instrument unit's editor for iPhones whose view is about 736 points wide, in its short
// form of 736 by 242 points: its identity; its registries, view tree and dialogs are its view
// rows (MrvIPhone678PlusAU.rows).
#pragma once

#include "ui/framework/UISkin.h"

class MrvIPhone678PlusAU : public UISkin {
public:
    explicit MrvIPhone678PlusAU(UIEditorInterface* controller);
};
