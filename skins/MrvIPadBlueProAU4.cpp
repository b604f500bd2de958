// The instrument unit's blue editor for wide, short iPad views, 1366 by 335 points: a header strip
// above a tab view of six pages.
#include "skins/MrvIPadBlueProAU4.h"

extern const char kMrvIPadBlueProAU4Rows[];

MrvIPadBlueProAU4::MrvIPadBlueProAU4(UIEditorInterface* controller)
    : UISkin(controller, SSkinInfo{"MrvIPadBlueProAU4", 1366, 335, false, false, true, "", kMrvIPadBlueProAU4Rows,
                                   "skins/MrvIPadBlueProAU4.rows"}) {}
