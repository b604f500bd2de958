// The instrument unit's editor for iPhones whose view is about 896 points wide, in its tall
// form of 896 by 354 points: its identity; its registries, view tree and dialogs are its view
// rows (MrvIPhone11XRAU2.rows).
#pragma once

#include "ui/framework/UISkin.h"

class MrvIPhone11XRAU2 : public UISkin {
public:
    explicit MrvIPhone11XRAU2(UIEditorInterface* controller);
};
