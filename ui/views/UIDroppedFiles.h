// Files dropped on a view, saved into one of the user's folders under the names the drop
// offered: a name is reduced to its last part, a name that climbs folders ("..") or is no file
// name is refused with a message, and a file of the same name is replaced only by a whole one.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "library/DropFile.h"

// The paths written, in drop order; the folder is made when missing. title heads the message.
std::vector<std::string> SaveDroppedFiles(const std::vector<std::shared_ptr<CDropFile>>& files,
                                          const std::vector<std::string>& suggestedNames, const std::string& folder,
                                          const std::string& extension, const std::string& title);
// The names the items offering any of the types suggest, in item order.
class UIDropSession;
std::vector<std::string> SuggestedNames(const UIDropSession& session, const std::vector<std::string>& types);
