#include "skins/MrvIPadApp.h"

extern const char kMrvIPadAppRows[];

MrvIPadApp::MrvIPadApp(UIEditorInterface* controller)
    : UISkin(controller,
             SSkinInfo{"MrvIPadApp", 1024, 768, true, false, true, "", kMrvIPadAppRows, "skins/MrvIPadApp.rows"}) {}
