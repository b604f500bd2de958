// The instrument unit's blue editor for wide, short iPad views, 1366 by 335 points: a header
// strip above a tab view of six pages. Its identity; its registries, view tree and dialogs are
// its view rows (MrvIPadBlueProAU4.rows).
#pragma once

#include "ui/framework/UISkin.h"

class MrvIPadBlueProAU4 : public UISkin {
public:
    explicit MrvIPadBlueProAU4(UIEditorInterface* controller);
};
