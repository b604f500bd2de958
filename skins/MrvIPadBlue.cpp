#include "skins/MrvIPadBlue.h"

extern const char kMrvIPadBlueRows[];

MrvIPadBlue::MrvIPadBlue(UIEditorInterface* controller)
    : UISkin(controller,
             SSkinInfo{"MrvIPadBlue", 1024, 768, true, false, true, "", kMrvIPadBlueRows, "skins/MrvIPadBlue.rows"}) {}
