// The one test of a browser column's filter for "nothing picked".
#pragma once

#include <cstring>

// A browser column passes "(All)" (or its pattern form "(All)%") when nothing in it is picked;
// no filter and an empty one mean the same.
namespace presetfilter {

inline bool IsAllFilter(const char* filter) {
    return filter == nullptr || filter[0] == '\0' || std::strcmp(filter, "(All)") == 0 ||
           std::strcmp(filter, "(All)%") == 0;
}

}  // namespace presetfilter
