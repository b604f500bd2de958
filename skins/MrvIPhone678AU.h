// The instrument unit's short editor for iPhones 667 points wide, 667 by 202 points, one page of
// the synthesizer at a time: its identity; its registries, view tree and dialogs are its view
// rows (MrvIPhone678AU.rows).
#pragma once

#include "ui/framework/UISkin.h"

class MrvIPhone678AU : public UISkin {
public:
    explicit MrvIPhone678AU(UIEditorInterface* controller);
};
