// The standalone app's editor for iPhones of 736 by 414 points: the instrument unit's 736-point
// editor's pages under its header, a swipeable bar of page buttons and modulation sources, the
// keyboard's settings and the on-screen keyboard with its two wheels.
#include "skins/MrvIPhone678Plus.h"

extern const char kMrvIPhone678PlusRows[];

// Only the app offers the layout, though it claims all three device kinds.
MrvIPhone678Plus::MrvIPhone678Plus(UIEditorInterface* controller)
    : UISkin(controller, SSkinInfo{"MrvIPhone678Plus", 736, 414, true, true, true, "", kMrvIPhone678PlusRows,
                                   "skins/MrvIPhone678Plus.rows"}) {}
