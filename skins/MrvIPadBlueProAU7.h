// The instrument unit's blue editor for tall iPad views, 1194 by 710 points: four main pages over
// a keyboard strip. Its identity; its registries, view tree and dialogs are its view rows
// (MrvIPadBlueProAU7.rows).
#pragma once

#include "ui/framework/UISkin.h"

class MrvIPadBlueProAU7 : public UISkin {
public:
    explicit MrvIPadBlueProAU7(UIEditorInterface* controller);
};
