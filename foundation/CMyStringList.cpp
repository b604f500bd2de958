// Ordered list of owned short strings (at most 63 characters) with a lookup by their case-sensitive
// hash code.
#include "foundation/CMyStringList.h"

#include <cstring>

#include "foundation/CStringHelpers.h"

namespace {

// Copies at most 63 characters of text into a new 64-byte array.
char* NewShortString(const char* text) {
    char* copy = new char[CMyStringList::kStringSize];
    size_t n = strnlen(text, CMyStringList::kStringSize - 1);
    memcpy(copy, text, n);
    copy[n] = '\0';
    return copy;
}

// Appends text to out so that out holds at most length characters and its NUL.
void AppendLimited(char* out, const char* text, int length) {
    // The count stops at length, so out needs room for length + 1 characters. With length 5 and
    // out holding "abc,", one character still fits, and appending "def" gives "abc,d".
    size_t current = strnlen(out, static_cast<size_t>(length));
    if (current >= static_cast<size_t>(length)) {
        out[length] = '\0';
        return;
    }
    size_t n = strnlen(text, static_cast<size_t>(length) - current);
    memcpy(out + current, text, n);
    out[current + n] = '\0';
}

}  // namespace

CMyStringList::CMyStringList() = default;

CMyStringList::~CMyStringList() { Clear(); }

int CMyStringList::Add(const char* text, bool /*ignored*/, bool allowDuplicate) {
    if (text == nullptr) {
        text = "";
    }
    // The hash is taken from the full text before it is cut to 63 characters, and lookups compare
    // hashes only, not the stored text.
    const uint32_t hash = CStringHelpers::GetHashCode(text);
    if (!allowDuplicate) {
        auto found = m_mLookup.find(hash);
        if (found != m_mLookup.end()) {
            return found->second;
        }
    }
    const int position = static_cast<int>(m_vStrings.size());
    m_vStrings.push_back(NewShortString(text));
    m_vHashes.push_back(hash);
    // With duplicates allowed, the newest position replaces the older one. "A" added at 0 and
    // again at 2 is then found at 2.
    m_mLookup[hash] = position;
    return position;
}

int CMyStringList::AddMultiple(const char* text, bool ignored, char separator, bool allowDuplicate, char subSeparator) {
    if (text == nullptr) {
        return -1;
    }
    int last = -1;
    const char* pieceStart = text;
    const char* p = text;
    for (; *p != '\0'; ++p) {
        if (*p != separator) {
            continue;
        }
        if (p > pieceStart) {
            char piece[kStringSize];
            size_t n = static_cast<size_t>(p - pieceStart);
            // A piece is cut here, before Add hashes it, so its hash covers at most 63 characters.
            // The rest after the last separator goes to Add uncut.
            if (n > kStringSize - 1) {
                n = kStringSize - 1;
            }
            memcpy(piece, pieceStart, n);
            piece[n] = '\0';
            if (subSeparator != '\0') {
                // With separator ',' and subSeparator '.', "a.x,b" put into an empty list adds
                // "a", "a.x" and "b" and returns 2. The sub-separator is put back afterwards so
                // that the whole piece can follow its first part.
                char* sub = strchr(piece, subSeparator);
                if (sub != nullptr) {
                    *sub = '\0';
                    last = Add(piece, ignored, allowDuplicate);
                    *sub = subSeparator;
                }
            }
            last = Add(piece, ignored, allowDuplicate);
        }
        pieceStart = p + 1;
    }
    // A rest after the last separator (or a text without any) is added once, as it is.
    if (p == text || p[-1] != separator) {
        last = Add(pieceStart, false, false);
    }
    return last;
}

void CMyStringList::Remove(const char* text) {
    auto found = m_mLookup.find(CStringHelpers::GetHashCode(text != nullptr ? text : ""));
    if (found == m_mLookup.end()) {
        return;
    }
    const int position = found->second;
    // The vector holds plain pointers and erasing one frees nothing, so the array is released
    // first. Among duplicates, this is the one the lookup points to.
    delete[] m_vStrings[static_cast<size_t>(position)];
    m_vStrings.erase(m_vStrings.begin() + position);
    m_vHashes.erase(m_vHashes.begin() + position);
    // Every string behind the removed one has moved down by one, which makes the stored positions
    // stale.
    RebuildLookup();
}

int CMyStringList::IndexOf(const char* text) const {
    auto found = m_mLookup.find(CStringHelpers::GetHashCode(text != nullptr ? text : ""));
    return found != m_mLookup.end() ? found->second : -1;
}

char* CMyStringList::GetString(int index) const { return m_vStrings[static_cast<size_t>(index)]; }

int CMyStringList::Count() const { return static_cast<int>(m_vStrings.size()); }

void CMyStringList::Clear() {
    for (char* text : m_vStrings) {
        delete[] text;
    }
    m_vStrings.clear();
    m_vHashes.clear();
    m_mLookup.clear();
}

void CMyStringList::Sort() {
    // Keyed by pointer address, so equal texts stay separate entries. The hashes are carried along
    // rather than recomputed, because a cut string no longer yields the hash of its full text.
    std::map<const char*, uint32_t> hashOf;
    for (size_t k = 0; k < m_vStrings.size(); ++k) {
        hashOf[m_vStrings[k]] = m_vHashes[k];
    }
    CStringHelpers::SortStrings(m_vStrings, 0, -999);
    for (size_t k = 0; k < m_vStrings.size(); ++k) {
        m_vHashes[k] = hashOf[m_vStrings[k]];
    }
    RebuildLookup();
}

void CMyStringList::GetAllStrings(char* out, const char* separator, int length) const {
    if (out == nullptr || length < 0 || m_vStrings.empty()) {
        return;
    }
    // AppendLimited measures what out already holds, so out must start as an empty string.
    out[0] = '\0';
    for (size_t k = 0; k < m_vStrings.size(); ++k) {
        if (k > 0 && separator != nullptr) {
            AppendLimited(out, separator, length);
        }
        AppendLimited(out, m_vStrings[k], length);
    }
}

void CMyStringList::RebuildLookup() {
    m_mLookup.clear();
    for (size_t k = 0; k < m_vStrings.size(); ++k) {
        // Positions are written in ascending order, so among equal hashes the last one wins, as in
        // Add.
        m_mLookup[m_vHashes[k]] = static_cast<int>(k);
    }
}
