// The standalone app's editor for iPhones of 667 by 375 points: the instrument unit's short
// editor's pages under a header, with a swipeable bottom bar and the on-screen keyboard.
#include "skins/MrvIPhone678.h"

extern const char kMrvIPhone678Rows[];

MrvIPhone678::MrvIPhone678(UIEditorInterface* controller)
    : UISkin(controller,
             SSkinInfo{"MrvIPhone678", 667, 375, true, true, false, "", kMrvIPhone678Rows, "skins/MrvIPhone678.rows"}) {
}
