#include "skins/MrvIPadAU2.h"

extern const char kMrvIPadAU2Rows[];

MrvIPadAU2::MrvIPadAU2(UIEditorInterface* controller)
    : UISkin(controller,
             SSkinInfo{"MrvIPadAU2", 1024, 669, false, false, true, "", kMrvIPadAU2Rows, "skins/MrvIPadAU2.rows"}) {}
