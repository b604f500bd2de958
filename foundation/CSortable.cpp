#include "foundation/CSortable.h"

#include <utility>

namespace {

// Quicksort with the range's first element as pivot. The forward scan stops at the first item
// above the pivot, the backward scan at the first item not above it. Recursing into the smaller
// part keeps the depth logarithmic even for sorted input.
void QuickSort(std::vector<CSortable*>& v, int first, int last) {
    while (first < last) {
        CSortable* pivot = v[first];
        int i = first + 1;
        int j = last;
        for (;;) {
            while (i <= last && v[i]->CompareTo(pivot) <= 0) {
                ++i;
            }
            while (j > first && v[j]->CompareTo(pivot) > 0) {
                --j;
            }
            if (i >= j) {
                break;
            }
            std::swap(v[i], v[j]);
        }
        std::swap(v[first], v[j]);
        if (j - first < last - j) {
            QuickSort(v, first, j - 1);
            first = j + 1;
        } else {
            QuickSort(v, j + 1, last);
            last = j - 1;
        }
    }
}

}  // namespace

CSortable::~CSortable() = default;

int CSortable::CompareTo(CSortable* /*other*/) { return 0; }

void CSortable::Sort(std::vector<CSortable*>& vector, int first, int last) {
    const int size = static_cast<int>(vector.size());
    if (last == -999) {
        last = size - 1;
    }
    if (first < 0 || last >= size || first >= last) {
        return;
    }
    QuickSort(vector, first, last);
}
