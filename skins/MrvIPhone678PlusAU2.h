// The instrument unit's editor for iPhones whose view is about 736 points wide, in its tall
// form of 736 by 354 points: its identity; its registries and view tree are its view rows
// (MrvIPhone678PlusAU2.rows), the short form's spread over a taller page.
#pragma once

#include "ui/framework/UISkin.h"

class MrvIPhone678PlusAU2 : public UISkin {
public:
    explicit MrvIPhone678PlusAU2(UIEditorInterface* controller);
};
