#include "skins/MrvIPadAU.h"

extern const char kMrvIPadAURows[];

MrvIPadAU::MrvIPadAU(UIEditorInterface* controller)
    : UISkin(controller,
             SSkinInfo{"MrvIPadAU", 1024, 335, false, false, true, "", kMrvIPadAURows, "skins/MrvIPadAU.rows"}) {}
