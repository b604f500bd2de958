// The instrument unit's blue editor for tall iPad views, 1194 by 710 points: four main pages over a
// keyboard strip.
#include "skins/MrvIPadBlueProAU7.h"

extern const char kMrvIPadBlueProAU7Rows[];

MrvIPadBlueProAU7::MrvIPadBlueProAU7(UIEditorInterface* controller)
    : UISkin(controller, SSkinInfo{"MrvIPadBlueProAU7", 1194, 710, false, false, true, "", kMrvIPadBlueProAU7Rows,
                                   "skins/MrvIPadBlueProAU7.rows"}) {}
