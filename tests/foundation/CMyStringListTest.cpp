// Tests of the owned string list: duplicate handling by hash, multi-value adds, removal and sorting.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/CMyStringList.h"
#include "foundation/CStringHelpers.h"

namespace {

std::vector<std::string> Contents(const CMyStringList& list) {
    std::vector<std::string> out;
    for (int k = 0; k < list.Count(); ++k) {
        out.emplace_back(list.GetString(k));
    }
    return out;
}

// Every listed string is found at its own position (the lookup follows the array).
void ExpectLookupConsistent(const CMyStringList& list) {
    // This holds for lists without repeats or cut strings: after adding A, B, A the lookup gives 2
    // for "A", so position 0 would fail, and a string cut to 63 characters is not found by its
    // shortened text.
    for (int k = 0; k < list.Count(); ++k) {
        EXPECT_EQ(list.IndexOf(list.GetString(k)), k) << list.GetString(k);
    }
}

// The commas of a braced list would split a macro's arguments, so the comparisons below put
// Strings{...} in parentheses.
typedef std::vector<std::string> Strings;

TEST(CMyStringList, AddWithAndWithoutDuplicates) {
    CMyStringList list;
    EXPECT_EQ(list.Add("A", false, false), 0);
    EXPECT_EQ(list.Add("B", false, false), 1);
    EXPECT_EQ(list.Add("A", true, false), 0);  // the second argument changes nothing
    EXPECT_EQ(Contents(list), (Strings{"A", "B"}));

    // With duplicates allowed the lookup moves to the newest copy, position 2 here, not 0.
    EXPECT_EQ(list.Add("A", false, true), 2);
    EXPECT_EQ(Contents(list), (Strings{"A", "B", "A"}));
    EXPECT_EQ(list.IndexOf("A"), 2);
    EXPECT_EQ(list.IndexOf("a"), -1);  // case-sensitive
    EXPECT_EQ(list.IndexOf("C"), -1);
}

TEST(CMyStringList, StoresOwnCopies) {
    CMyStringList list;
    char text[] = "Bass";
    list.Add(text, false, false);
    text[0] = 'X';
    EXPECT_STREQ(list.GetString(0), "Bass");
    EXPECT_NE(list.GetString(0), text);
}

TEST(CMyStringList, SameHashIsSameString) {
    // These two texts share their 32-bit hash code.
    ASSERT_EQ(CStringHelpers::GetHashCode("bbb0"), CStringHelpers::GetHashCode("AaAo"));
    CMyStringList list;
    list.Add("bbb0", false, false);
    // The hash alone decides whether a string is there already: the second text is not stored, and
    // looking it up gives the position of the first.
    EXPECT_EQ(list.Add("AaAo", false, false), 0);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.IndexOf("AaAo"), 0);
}

TEST(CMyStringList, LongStringsAreCutButFoundByFullText) {
    const std::string full(70, 'x');
    const std::string other = std::string(69, 'x') + "y";  // same first 63 characters
    CMyStringList list;
    list.Add(full.c_str(), false, false);
    list.Add("a", false, false);
    EXPECT_EQ(list.Add(other.c_str(), false, false), 2);  // a different full text is a new string
    EXPECT_EQ(strlen(list.GetString(0)), 63u);
    EXPECT_EQ(std::string(list.GetString(0)), full.substr(0, 63));
    // The key is the hash of the 70 characters passed to Add, not of the 63 stored, so the
    // shortened text finds nothing.
    EXPECT_EQ(list.IndexOf(full.c_str()), 0);
    EXPECT_EQ(list.IndexOf(full.substr(0, 63).c_str()), -1);

    // Sorting and removing renumber the lookup; the cut string keeps its full-text key.
    list.Sort();
    EXPECT_EQ(list.IndexOf("a"), 0);
    // Both long strings are stored as the same 63 characters, so their order after sorting is left
    // open. Together they hold positions 1 and 2, sum 3, and once "a" is gone 0 and 1, sum 1.
    EXPECT_EQ(list.IndexOf(full.c_str()) + list.IndexOf(other.c_str()), 3);
    list.Remove("a");
    EXPECT_EQ(list.IndexOf(full.c_str()) + list.IndexOf(other.c_str()), 1);
    list.Remove(full.c_str());
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.IndexOf(other.c_str()), 0);
}

TEST(CMyStringList, AddMultiple) {
    const struct {
        const char* text;
        // A separator of 0 turns the split off. With a backslash, Bass\Sub first adds Bass and
        // then the whole piece.
        char subSeparator;
        bool allowDuplicate;
        Strings contents;
        // The position of the last piece added or found: in Bass\Sub%Bass\Lead%Bass% the final
        // Bass is already at 0, so the call returns 0 although the list has three strings.
        int last;
    } cases[] = {
        {"x%y%", 0, false, {"x", "y"}, 1},
        {"x%y", 0, false, {"x", "y"}, 1},
        {"x%%y%", 0, false, {"x", "y"}, 1},
        {"Bass\\Sub%", '\\', false, {"Bass", "Bass\\Sub"}, 1},
        {"Bass\\Sub%Bass\\Lead%Bass%", '\\', false, {"Bass", "Bass\\Sub", "Bass\\Lead"}, 0},
        {"Bass\\Sub%", 0, false, {"Bass\\Sub"}, 0},
        {"Bass\\Sub", '\\', false, {"Bass\\Sub"}, 0},  // the final rest is added without the split
        {"x%x%", 0, true, {"x", "x"}, 1},
        {"x%x", 0, true, {"x"}, 0},  // the final rest is never a duplicate
        {"", 0, false, {""}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CMyStringList list;
        EXPECT_EQ(list.AddMultiple(c.text, false, '%', c.allowDuplicate, c.subSeparator), c.last);
        EXPECT_EQ(Contents(list), c.contents);
    }
}

TEST(CMyStringList, AddMultipleCutsPiecesAndKeepsTheText) {
    const std::string longPiece(80, 'p');
    std::string text = longPiece + "%q%";
    const std::string before = text;
    CMyStringList list;
    list.AddMultiple(text.c_str(), false, '%', false, '\\');
    EXPECT_EQ(text, before);
    EXPECT_EQ(Contents(list), (Strings{longPiece.substr(0, 63), "q"}));
    // Here the shortened text is the key, unlike in a direct Add, where the full text is.
    EXPECT_EQ(list.IndexOf(longPiece.substr(0, 63).c_str()), 0);  // a piece is keyed as copied

    CMyStringList empty;
    empty.AddMultiple("", false, '%', false, 0);
    EXPECT_EQ(empty.AddMultiple("", false, '%', false, 0), 0);
    EXPECT_EQ(empty.Count(), 1);
}

TEST(CMyStringList, RemoveRenumbers) {
    CMyStringList list;
    list.AddMultiple("a%b%c%", false, '%', false, 0);
    list.Remove("a");
    EXPECT_EQ(Contents(list), (Strings{"b", "c"}));
    EXPECT_EQ(list.IndexOf("c"), 1);
    EXPECT_EQ(list.IndexOf("a"), -1);
    list.Remove("zz");
    EXPECT_EQ(list.Count(), 2);
    ExpectLookupConsistent(list);

    // With a duplicate, removing finds the later copy and the earlier one becomes findable.
    CMyStringList dup;
    dup.Add("A", false, false);
    dup.Add("B", false, false);
    dup.Add("A", false, true);
    // Removing position 2 must point the lookup back at position 0; dropping the key alone would
    // leave the remaining A unfindable.
    dup.Remove("A");
    EXPECT_EQ(Contents(dup), (Strings{"A", "B"}));
    EXPECT_EQ(dup.IndexOf("A"), 0);
}

TEST(CMyStringList, SortFollowsLookup) {
    CMyStringList list;
    list.Add("b", false, false);
    list.Add("a", false, false);
    list.Sort();
    EXPECT_EQ(list.IndexOf("a"), 0);
    EXPECT_STREQ(list.GetString(0), "a");

    CMyStringList many;
    many.AddMultiple("Pad%Bass%lead%Arp%Bass\\Sub%FX%", false, '%', false, '\\');
    many.Sort();
    // The order goes by character code: capitals come before small letters, which puts lead last,
    // and Bass before the longer Bass\Sub. The split adds no second Bass, so six strings remain.
    EXPECT_EQ(Contents(many), (Strings{"Arp", "Bass", "Bass\\Sub", "FX", "Pad", "lead"}));
    ExpectLookupConsistent(many);
}

TEST(CMyStringList, ClearAndGetAllStrings) {
    CMyStringList list;
    char out[64];
    strcpy(out, "untouched");
    list.GetAllStrings(out, ", ", 63);
    EXPECT_STREQ(out, "untouched");  // an empty list writes nothing

    list.AddMultiple("abc%def%", false, '%', false, 0);
    list.GetAllStrings(out, ", ", 63);
    EXPECT_STREQ(out, "abc, def");

    char limited[16];
    memset(limited, '#', sizeof(limited));
    // The limit counts characters without the terminating NUL: five characters fill indexes 0 to
    // 4, the NUL goes to 5 and the # at 6 stays. The buffer therefore needs one byte more than the
    // limit.
    list.GetAllStrings(limited, "%", 5);
    EXPECT_STREQ(limited, "abc%d");
    EXPECT_EQ(limited[6], '#');

    // Clear has to empty the lookup with the strings; a leftover key would make the next Add
    // report an old position instead of storing.
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.IndexOf("abc"), -1);
    EXPECT_EQ(list.Add("abc", false, false), 0);
}

}  // namespace
