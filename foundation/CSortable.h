// Base of list items that order themselves through a virtual comparison, with a quicksort over item pointers.
#pragma once

#include <vector>

class CSortable {
public:
    CSortable() = default;
    virtual ~CSortable();

    // Greater than 0 when this item sorts after other; the base orders nothing (0).
    virtual int CompareTo(CSortable* other);

    // Sorts vector[first..last] (inclusive) in place in ascending CompareTo order; last = -999
    // means the last element. Equal items keep no particular order; ranges outside the vector
    // are left alone.
    static void Sort(std::vector<CSortable*>& vector, int first, int last);
};
