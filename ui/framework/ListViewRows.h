// The arguments every list row takes: strip, tag, name, the four styles, row and scrollbar
// sizes, multiple selection, sorting and the items.
#pragma once

#include <vector>

#include "ui/framework/UIViewRegistry.h"

namespace listrows {

std::vector<SViewArgSpec> ListArgs();

}  // namespace listrows
