#include "skins/MrvIPadProAU5.h"

extern const char kMrvIPadProAU5Rows[];

MrvIPadProAU5::MrvIPadProAU5(UIEditorInterface* controller)
    : UISkin(controller, SSkinInfo{"MrvIPadProAU5", 1366, 604, false, false, true, "", kMrvIPadProAU5Rows,
                                   "skins/MrvIPadProAU5.rows"}) {}
