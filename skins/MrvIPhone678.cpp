#include "skins/MrvIPhone678.h"

extern const char kMrvIPhone678Rows[];

MrvIPhone678::MrvIPhone678(UIEditorInterface* controller)
    : UISkin(controller,
             SSkinInfo{"MrvIPhone678", 667, 375, true, true, false, "", kMrvIPhone678Rows, "skins/MrvIPhone678.rows"}) {
}
