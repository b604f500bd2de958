// Ordered list of owned short strings (at most 63 characters) with a lookup by their case-sensitive hash code.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

class CMyStringList {
public:
    // Room of each stored string: 63 characters and the NUL.
    static constexpr int kStringSize = 64;

    CMyStringList();
    ~CMyStringList();
    CMyStringList(const CMyStringList&) = delete;
    CMyStringList& operator=(const CMyStringList&) = delete;

    // Appends a copy of text (cut to 63 characters) and returns its position; when a string
    // with the same hash (of the full text) is listed and allowDuplicate is false, returns that
    // position instead. The second argument has no effect.
    int Add(const char* text, bool ignored, bool allowDuplicate);
    // Adds every non-empty piece that a separator ends (and, with a subSeparator, the part of
    // the piece before it first), then a rest after the last separator. Returns the position
    // of the last string added.
    int AddMultiple(const char* text, bool ignored, char separator, bool allowDuplicate, char subSeparator);
    // Removes the string with text's hash, if listed, and renumbers the lookup.
    void Remove(const char* text);
    // Position of the string with text's hash, or -1.
    int IndexOf(const char* text) const;
    // The string at index (0 <= index < Count()).
    char* GetString(int index) const;
    int Count() const;
    void Clear();
    // Ascending byte order; the lookup follows the strings to their new positions.
    void Sort();
    // The strings joined by separator into out (at most length characters); an empty list
    // leaves out untouched.
    void GetAllStrings(char* out, const char* separator, int length) const;

private:
    void RebuildLookup();

    std::vector<char*> m_vStrings;
    // Hash of the full text each string was added with (a cut string keeps its original hash).
    std::vector<uint32_t> m_vHashes;
    std::map<uint32_t, int> m_mLookup;
};
