#include "skins/MrvIPhoneX.h"

extern const char kMrvIPhoneXRows[];

MrvIPhoneX::MrvIPhoneX(UIEditorInterface* controller)
    : UISkin(controller,
             SSkinInfo{"MrvIPhoneX", 812, 375, true, true, false, "", kMrvIPhoneXRows, "skins/MrvIPhoneX.rows"}) {}
