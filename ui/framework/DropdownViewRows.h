// What the dropdown classes' view rows share: the strip, group, tag, name and style arguments
// and the tab view named by its view name.
#pragma once

#include <string>
#include <vector>

#include "ui/framework/UIImageList.h"
#include "ui/framework/UIViewRegistry.h"

class CChunkInstance;
class UIMultiview;

namespace dropdownrows {

std::vector<SViewArgSpec> CommonArgs();
UIImageListPtr Strip(const CViewArgs& a);
// The row's parameter group in the controller's preset; null for the root group.
CChunkInstance* Group(const CViewArgs& a);
// The tab view the argument names (null when the row names none); false with the reason when
// no tab view has that name.
bool TabView(const CViewArgs& a, const char* key, UIMultiview*& tabs, std::string& reason);

}  // namespace dropdownrows
