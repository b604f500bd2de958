// Base of list items that order themselves through a virtual comparison, with a quicksort over item
// pointers.
#include "foundation/CSortable.h"

#include "foundation/CQuickSort.h"

CSortable::~CSortable() = default;

int CSortable::CompareTo(CSortable* /*other*/) { return 0; }

void CSortable::Sort(std::vector<CSortable*>& vector, int first, int last) {
    CQuickSort::Sort(vector, first, last, [](CSortable* item, CSortable* other) { return item->CompareTo(other) > 0; });
}
