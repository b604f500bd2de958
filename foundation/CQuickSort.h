// The in-place quicksort over a vector range that the item and the string sorts share.
#pragma once

#include <utility>
#include <vector>

class CQuickSort {
public:
    // Sorts vector[first..last] (inclusive) in place so that no element is followed by one that
    // isAfter(element, other) puts before it; last = -999 means the last element. Ranges
    // outside the vector are left alone; equal elements keep no particular order.
    template <typename T, typename IsAfter>
    static void Sort(std::vector<T>& vector, int first, int last, IsAfter isAfter) {
        const int size = static_cast<int>(vector.size());
        if (last == -999) {
            last = size - 1;
        }
        if (first < 0 || last >= size || first >= last) {
            return;
        }
        SortRange(vector, first, last, isAfter);
    }

private:
    // The range's first element is the pivot. The forward scan stops at the first element
    // after the pivot, the backward scan at the first one not after it (at the latest the
    // pivot itself). Recursing into the smaller part keeps the depth logarithmic even for
    // sorted input.
    template <typename T, typename IsAfter>
    static void SortRange(std::vector<T>& v, int first, int last, IsAfter& isAfter) {
        while (first < last) {
            T pivot = v[first];
            int i = first + 1;
            int j = last;
            for (;;) {
                while (i <= last && !isAfter(v[i], pivot)) {
                    ++i;
                }
                while (j > first && isAfter(v[j], pivot)) {
                    --j;
                }
                if (i >= j) {
                    break;
                }
                std::swap(v[i], v[j]);
            }
            std::swap(v[first], v[j]);
            if (j - first < last - j) {
                SortRange(v, first, j - 1, isAfter);
                first = j + 1;
            } else {
                SortRange(v, j + 1, last, isAfter);
                last = j - 1;
            }
        }
    }
};
