// The instrument unit's tall metallic editor for iPad views of 1024 by 669 points: the short
// metallic editor's header over pages twice its height, with the engine settings and the news along
// the bottom.
#include "skins/MrvIPadAU2.h"

extern const char kMrvIPadAU2Rows[];

MrvIPadAU2::MrvIPadAU2(UIEditorInterface* controller)
    : UISkin(controller,
             SSkinInfo{"MrvIPadAU2", 1024, 669, false, false, true, "", kMrvIPadAU2Rows, "skins/MrvIPadAU2.rows"}) {}
