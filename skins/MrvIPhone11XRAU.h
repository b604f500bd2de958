// The instrument unit's editor for iPhones whose view is about 896 points wide, in its short
// form of 896 by 242 points: its identity; its registries, view tree and dialogs are its view
// rows (MrvIPhone11XRAU.rows).
#pragma once

#include "ui/framework/UISkin.h"

class MrvIPhone11XRAU : public UISkin {
public:
    explicit MrvIPhone11XRAU(UIEditorInterface* controller);
};
