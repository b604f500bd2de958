// The check of a file or folder name the user typed or picked, and the one way such a name is
// joined to its folder: what could leave the folder, hide the file or be cut short is refused.
#pragma once

#include <string>

class CUserFileName {
public:
    // The longest path a name may make with its folder (the library's path buffers hold 511).
    static constexpr size_t kMaxPathLength = 511;

    // False for an empty name and for one holding "/", "\", "..", a control character or
    // beginning with ".".
    static bool IsAcceptable(const std::string& name);
    // folder + "/" + name into path; false (path left as it was) when the name is not
    // acceptable or the path would be longer than kMaxPathLength rather than cut.
    static bool JoinPath(const std::string& folder, const std::string& name, std::string& path);
};
