// The instrument unit's metallic editor for iPad views of 1194 by 354 points, its panels on six
// pages: its identity; its registries, view tree and dialogs are its view rows
// (MrvIPadProAU6.rows).
#include "skins/MrvIPadProAU6.h"

extern const char kMrvIPadProAU6Rows[];

MrvIPadProAU6::MrvIPadProAU6(UIEditorInterface* controller)
    : UISkin(controller, SSkinInfo{"MrvIPadProAU6", 1194, 354, false, false, true, "", kMrvIPadProAU6Rows,
                                   "skins/MrvIPadProAU6.rows"}) {}
