// The instrument unit's metallic editor for iPad views of 1194 by 354 points, its panels on six
// pages: its identity; its registries, view tree and dialogs are its view rows
// (MrvIPadProAU6.rows).
#pragma once

#include "ui/framework/UISkin.h"

class MrvIPadProAU6 : public UISkin {
public:
    explicit MrvIPadProAU6(UIEditorInterface* controller);
};
