// The instrument unit's tall metallic editor for iPad views of 1024 by 669 points: the short
// metallic editor's header over pages twice its height, with the engine settings and the news
// along the bottom. Its identity; its registries, view tree and dialogs are its view rows
// (MrvIPadAU2.rows), written as their difference from the short metallic editor's.
#pragma once

#include "ui/framework/UISkin.h"

class MrvIPadAU2 : public UISkin {
public:
    explicit MrvIPadAU2(UIEditorInterface* controller);
};
