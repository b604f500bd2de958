// Tests of the sortable item base: quicksort over item pointers through the virtual comparison.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "foundation/CSortable.h"

namespace {

// Ordered like a skin entry: by name, then by scale, smaller first.
class CNamedItem : public CSortable {
public:
    CNamedItem(std::string name, int scale) : m_sName(std::move(name)), m_nScale(scale) {}
    // The cast is unchecked, so the vectors sorted here may hold only CNamedItem objects. The name
    // decides first: "b" with scale 100 comes after "a" with scale 250.
    int CompareTo(CSortable* other) override {
        const CNamedItem* item = static_cast<const CNamedItem*>(other);
        const int byName = m_sName.compare(item->m_sName);
        if (byName != 0) {
            return byName;
        }
        // The scales in these tests lie between 1 and 250, so the subtraction cannot overflow.
        return m_nScale - item->m_nScale;
    }
    std::string m_sName;
    int m_nScale;
};

// The returned pointers do not own the items. The vector passed in must outlive them, and it keeps
// its order when the pointers are sorted.
std::vector<CSortable*> Pointers(std::vector<std::unique_ptr<CNamedItem>>& items) {
    std::vector<CSortable*> out;
    for (auto& item : items) {
        out.push_back(item.get());
    }
    return out;
}

TEST(CSortable, SortsByCompareTo) {
    std::vector<std::unique_ptr<CNamedItem>> items;
    uint32_t x = 99;
    for (int k = 0; k < 300; ++k) {
        x = x * 196314165u + 907633515u;
        // Five names and four scales (100, 150, 200, 250) give at most 20 different keys for 300
        // items, so many comparisons return 0.
        items.push_back(std::make_unique<CNamedItem>(std::string(1, static_cast<char>('a' + (x >> 24) % 5)),
                                                     static_cast<int>((x >> 8) % 4) * 50 + 100));
    }
    std::vector<CSortable*> v = Pointers(items);
    // With -999 as the last index the whole vector is sorted.
    CSortable::Sort(v, 0, -999);
    ASSERT_EQ(v.size(), items.size());
    for (size_t k = 1; k < v.size(); ++k) {
        EXPECT_LE(v[k - 1]->CompareTo(v[k]), 0) << k;
    }
    std::vector<CSortable*> original = Pointers(items);
    // Both lists are sorted by address to compare their contents. The order check alone would also
    // pass if the sort had lost one item and repeated another.
    std::sort(original.begin(), original.end());
    std::vector<CSortable*> sorted = v;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, original);  // the same items, each once
}

TEST(CSortable, RangesAndEmptyVectors) {
    std::vector<std::unique_ptr<CNamedItem>> items;
    for (const char* name : {"d", "c", "b", "a", "e"}) {
        items.push_back(std::make_unique<CNamedItem>(name, 100));
    }
    std::vector<CSortable*> v = Pointers(items);
    const std::vector<CSortable*> before = v;
    // First and last index are equal, so there is a single element and nothing to move.
    CSortable::Sort(v, 2, 2);
    EXPECT_EQ(v, before);
    // Both ends are included: c, b, a at 1 to 3 become a, b, c, while d and e outside the range
    // stay in place.
    CSortable::Sort(v, 1, 3);
    EXPECT_EQ(v[0], before[0]);
    EXPECT_EQ(v[1], before[3]);
    EXPECT_EQ(v[2], before[2]);
    EXPECT_EQ(v[3], before[1]);
    EXPECT_EQ(v[4], before[4]);

    std::vector<CSortable*> empty;
    CSortable::Sort(empty, 0, -999);
    EXPECT_TRUE(empty.empty());
}

TEST(CSortable, BaseComparisonIsNeutral) {
    CSortable a;
    CSortable b;
    EXPECT_EQ(a.CompareTo(&b), 0);
    // The same pointer appears twice on purpose. The sort must end although nothing compares as
    // smaller, and it must keep both entries.
    std::vector<CSortable*> v = {&a, &b, &a};
    CSortable::Sort(v, 0, -999);
    EXPECT_EQ(std::count(v.begin(), v.end(), &a), 2);
    EXPECT_EQ(std::count(v.begin(), v.end(), &b), 1);

    // Deleting through the base runs the derived destructor (checked by the leak sanitizer).
    CSortable* item = new CNamedItem("x", 1);
    // The item holds a std::string, which would not be released if the base destructor were not
    // virtual.
    delete item;
}

}  // namespace
