// Tests of the string helpers: hashes stored in files, in-place splitting, conversions and value texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "foundation/CCommonHelpers.h"
#include "foundation/CStringHelpers.h"

namespace {

// A buffer whose bytes after the allowed output must stay untouched.
struct GuardedBuffer {
    // The copy is taken after the start text is in place, so bytes that a call leaves alone
    // compare as equal. The start text must fit into 128 bytes with its NUL.
    explicit GuardedBuffer(const char* initial = "") {
        memset(bytes, '#', sizeof(bytes));
        strcpy(bytes, initial);
        memcpy(original, bytes, sizeof(bytes));
    }
    // True when the text holds at most `limit` characters and no byte after index `limit` (the
    // place of the last allowed NUL) was written.
    bool GuardIntact(int limit) const {
        // strnlen gives 128 when no NUL is found, so a text without an end also fails here and
        // nothing is read past the buffer.
        if (strnlen(bytes, sizeof(bytes)) > static_cast<size_t>(limit)) {
            return false;
        }
        // With limit 5, bytes 0 to 5 may change, the last of them for the NUL, and the comparison
        // starts at 6.
        for (size_t k = static_cast<size_t>(limit) + 1; k < sizeof(bytes); ++k) {
            if (bytes[k] != original[k]) {
                return false;
            }
        }
        return true;
    }
    char bytes[128];
    // The state before the call under test, which tells an untouched byte from a written one.
    char original[128];
};

// ---------------------------------------------------------------------------------------------
// Hash codes: the expected values are computed independently (the same recurrence written in a
// different language) because banks, caches and archives store them.

struct HashCase {
    const char* text;
    uint32_t hash;
    // Hash of the text with bit 5 set in bytes from the letter ranges. The 64-bit field below uses
    // the same fold with a wider sum.
    uint32_t lowercase;
    uint64_t lowercase64;
};

TEST(CStringHelpersHash, KnownValues) {
    // Each step is hash * 65599 + byte, as "ab" shows: 97 * 65599 + 98 = 6363201. In the folded
    // form "@[" counts as 96 and 123, which gives 6297627. The byte 0xC3 is folded to 0xE3 too, so
    // the two 32-bit hashes of that text differ by 32 * 65599 = 2099168.
    const HashCase cases[] = {
        {"", 0u, 0u, 0ull},
        {"ab", 6363201u, 6363201u, 6363201ull},
        {"Hello", 2873473298u, 684824882u, 7416051667693574450ull},
        {"Mirovel Bass", 924388187u, 2875554587u, 16797577051256486683ull},
        {"Factory\\Pad_01", 1416808671u, 1059264735u, 12994371259585468639ull},
        {"caf\xc3\xa9", 410727374u, 412826542u, 7059752291625810862ull},     // bytes above 0x7F are unsigned
        {"ZZZZZZZZZZZZ", 285984512u, 1628436224u, 11442989486125872896ull},  // wraps in both widths
        {"_", 95u, 127u, 127ull},
        {"@[", 4198427u, 6297627u, 6297627ull},
    };
    for (const HashCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CStringHelpers::GetHashCode(c.text), c.hash);
        EXPECT_EQ(CStringHelpers::GetHashCodeLowercase(c.text), c.lowercase);
        EXPECT_EQ(CStringHelpers::GetHashCodeLowercase64(c.text), c.lowercase64);
    }
}

TEST(CStringHelpersHash, NullIsZeroAndFoldingIsBitFive) {
    // Null hashes like the empty text, so a hash of 0 does not tell the two apart.
    EXPECT_EQ(CStringHelpers::GetHashCode(nullptr), 0u);
    EXPECT_EQ(CStringHelpers::GetHashCodeLowercase(nullptr), 0u);
    EXPECT_EQ(CStringHelpers::GetHashCodeLowercase64(nullptr), 0ull);

    EXPECT_EQ(CStringHelpers::GetHashCodeLowercase("ABC"), CStringHelpers::GetHashCodeLowercase("abc"));
    EXPECT_EQ(CStringHelpers::GetHashCodeLowercase64("Bass\\Sub"), CStringHelpers::GetHashCodeLowercase64("bASS\\sUB"));
    // "_" is 0x5F and folds to 0x7F, so its lowercase hash differs from the plain one. This must
    // stay, because turning only real letters to lower case would change hashes that are already
    // stored.
    EXPECT_NE(CStringHelpers::GetHashCodeLowercase("_"), CStringHelpers::GetHashCode("_"));
    // The fold also joins non-letters 0x40..0x7F with their bit-5 partner, and leaves digits alone.
    EXPECT_EQ(CStringHelpers::GetHashCodeLowercase("_"), CStringHelpers::GetHashCodeLowercase("\x7f"));
    EXPECT_EQ(CStringHelpers::GetHashCodeLowercase("\\"), CStringHelpers::GetHashCodeLowercase("|"));
    // Setting bit 5 in every byte would turn 0x10 into 0x30, the digit 0. The two must stay
    // different, so the fold has to leave bytes below 0x40 alone.
    EXPECT_NE(CStringHelpers::GetHashCodeLowercase("0"), CStringHelpers::GetHashCodeLowercase("\x10"));
    EXPECT_NE(CStringHelpers::GetHashCode("ABC"), CStringHelpers::GetHashCode("abc"));
}

// ---------------------------------------------------------------------------------------------
// Splitting, trimming and joining

struct SplitCase {
    const char* text;
    char separator;
    std::vector<std::string> pieces;
};

TEST(CStringHelpersSplit, Pieces) {
    // Pieces are trimmed, and empty ones are kept. With a blank as separator, a blank inside a
    // value after = does not cut if a "." follows before the next = or the end of the text. That
    // keeps "My File.wav" whole, while "a=b c e=f" is cut at each blank.
    const SplitCase cases[] = {
        {"a,,b", ',', {"a", "", "b"}},
        {"", ',', {""}},
        {" a , b ", ',', {"a", "b"}},
        {"a b", ',', {"a b"}},
        {"a,", ',', {"a", ""}},
        {"a=My File.wav b=2", ' ', {"a=My File.wav", "b=2"}},
        {"a=b c e=f", ' ', {"a=b", "c", "e=f"}},
        {"a=My Long File.wav", ' ', {"a=My Long File.wav"}},
        {"x.y z", ' ', {"x.y", "z"}},
        {"a=x.y z.w", ' ', {"a=x.y", "z.w"}},  // the "." ended the value: the blank cuts again
        {"a=b c", ' ', {"a=b", "c"}},          // end of text before any "."
        {"Bass\\Sub Bass", '\\', {"Bass", "Sub Bass"}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.text);
        // Splitting writes into the text, so each case needs a writable copy, and the pieces may
        // be used only while that copy exists.
        char text[64];
        strcpy(text, c.text);
        char* out[16];
        for (char*& p : out) {
            // The slots start with a value that is not null, so the null expected after the last
            // piece must have been written by the call.
            p = reinterpret_cast<char*>(1);
        }
        const int n = CStringHelpers::SplitString(text, c.separator, out);
        ASSERT_EQ(n, static_cast<int>(c.pieces.size()));
        for (int k = 0; k < n; ++k) {
            EXPECT_EQ(std::string(out[k]), c.pieces[static_cast<size_t>(k)]) << "piece " << k;
        }
        // The list ends with a null pointer that is not part of the count, so the caller's array
        // needs one slot more than the number of pieces.
        EXPECT_EQ(out[n], nullptr);
    }
}

TEST(CStringHelpersSplit, NullTextWritesNothing) {
    char* out[2] = {reinterpret_cast<char*>(1), reinterpret_cast<char*>(1)};
    // Null text gives no pieces, and not even the closing null is written, so a caller must go by
    // the count. The empty text is different: it gives one empty piece.
    EXPECT_EQ(CStringHelpers::SplitString(nullptr, ',', out), 0);
    EXPECT_EQ(out[0], reinterpret_cast<char*>(1));
}

// Only the blank character is removed, and only at the ends. Tab and line feed stay, which matters
// for text taken from files.
TEST(CStringHelpersSplit, TrimOnlyBlanks) {
    const struct {
        const char* text;
        const char* trimmed;
    } cases[] = {{"  ab  ", "ab"}, {"\tab\n", "\tab\n"}, {"", ""}, {"   ", ""}, {"a b", "a b"}};
    for (const auto& c : cases) {
        char text[16];
        strcpy(text, c.text);
        EXPECT_STREQ(CStringHelpers::TrimString(text), c.trimmed) << "'" << c.text << "'";
    }
    EXPECT_EQ(CStringHelpers::TrimString(nullptr), nullptr);
}

TEST(CStringHelpersJoin, ListsAndLimits) {
    const char* abc[] = {"a", "b", "c", nullptr};
    // An empty element ends the list just as null does, so "c" is neither counted nor joined.
    const char* stopsAtEmpty[] = {"a", "", "c", nullptr};
    const char* empty[] = {nullptr};
    EXPECT_EQ(CStringHelpers::GetNumberOfListElements(abc), 3);
    EXPECT_EQ(CStringHelpers::GetNumberOfListElements(stopsAtEmpty), 1);
    EXPECT_EQ(CStringHelpers::GetNumberOfListElements(empty), 0);
    EXPECT_EQ(CStringHelpers::GetNumberOfListElements(nullptr), 0);

    // The start text "stale" shows that joining replaces the contents of the buffer. Even an empty
    // list must leave an empty text behind.
    GuardedBuffer out("stale");
    CStringHelpers::JoinStrings(abc, ',', out.bytes, 100);
    EXPECT_STREQ(out.bytes, "a,b,c");
    CStringHelpers::JoinStrings(stopsAtEmpty, ',', out.bytes, 100);
    EXPECT_STREQ(out.bytes, "a");
    CStringHelpers::JoinStrings(empty, ',', out.bytes, 100);
    EXPECT_STREQ(out.bytes, "");

    // The whole result stays within the limit, not each piece on its own.
    const char* longer[] = {"abc", "def", "ghi", nullptr};
    GuardedBuffer limited;
    // The limit counts characters without the NUL: "abc", the comma and "d" make 5. The buffer
    // therefore needs one byte more than the number passed.
    CStringHelpers::JoinStrings(longer, ',', limited.bytes, 5);
    EXPECT_STREQ(limited.bytes, "abc,d");
    EXPECT_TRUE(limited.GuardIntact(5));
}

// A piece that is already in the text is not added again. The length is the limit for the whole
// text: with 7, "Bass%" leaves room for two characters of "Pad%".
TEST(CStringHelpersJoin, AddSubstring) {
    const struct {
        const char* text;
        const char* piece;
        int length;
        const char* result;
    } cases[] = {
        {"", "Bass%", 63, "Bass%"},
        {"Bass%Lead%", "Lead%", 63, "Bass%Lead%"},
        {"Bass%", "Pad%", 63, "Bass%Pad%"},
        {"Bass%", "Pad%", 7, "Bass%Pa"},
        {"", "Bass%", 2, "Ba"},
    };
    for (const auto& c : cases) {
        GuardedBuffer text(c.text);
        CStringHelpers::AddSubstring(text.bytes, c.piece, c.length);
        EXPECT_STREQ(text.bytes, c.result) << c.text << " + " << c.piece;
        EXPECT_TRUE(text.GuardIntact(c.length));
    }
}

// The pattern must be a whole entry, at the start of the text or after a %. In "XPhase Mod%Phase
// Mod%" the first match lies inside a longer entry, and the text is left as it is.
TEST(CStringHelpersJoin, ReplaceSubstring) {
    const struct {
        const char* text;
        const char* pattern;
        const char* replacement;
        // Size of the buffer in bytes with the NUL, unlike the character limits of the joining
        // functions. A result that does not fit is refused as a whole and not cut, and the call
        // returns false.
        int size;
        bool replaced;
        const char* result;
    } cases[] = {
        {"Bass%Phase Mod%", "Phase Mod%", "FM%", 64, true, "Bass%FM%"},
        {"Phase Mod%Bass%", "Phase Mod%", "FM%", 64, true, "FM%Bass%"},
        {"XPhase Mod%Phase Mod%", "Phase Mod%", "FM%", 64, false, "XPhase Mod%Phase Mod%"},
        {"FM%FM%", "FM%", "Phase Mod%", 64, true, "Phase Mod%FM%"},  // only the first occurrence
        {"Bass%", "Lead%", "Pad%", 64, false, "Bass%"},
        {"", "Lead%", "Pad%", 64, false, ""},
        {"Bass%FM%", "FM%", "Phase Mod%", 15, false, "Bass%FM%"},  // 15 characters need 16 bytes
        {"Bass%FM%", "FM%", "Phase Mod%", 16, true, "Bass%Phase Mod%"},
        {"Lo-Fi%Bass%", "Lo-Fi%", "", 64, true, "Bass%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        GuardedBuffer text(c.text);
        EXPECT_EQ(CStringHelpers::ReplaceSubstring(text.bytes, c.pattern, c.replacement, c.size), c.replaced);
        EXPECT_STREQ(text.bytes, c.result);
        EXPECT_TRUE(text.GuardIntact(c.size - 1));
    }
}

TEST(CStringHelpersJoin, ReplaceChar) {
    // An array and not a pointer to a literal, because the characters are replaced in place and
    // literals may not be written.
    char text[] = "a/b/c";
    EXPECT_STREQ(CStringHelpers::ReplaceChar(text, '/', '\\'), "a\\b\\c");
    EXPECT_EQ(CStringHelpers::ReplaceChar(nullptr, '/', '\\'), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Comparison and search

TEST(CStringHelpersCompare, StringsAreEqual) {
    // Two empty texts do not count as equal, nor does null with anything, so callers cannot use
    // this function to test for empty. Ignoring case compares without bit 5 for any byte, so "1"
    // (0x31) equals 0x11, although the lowercase hash keeps such a pair apart.
    const struct {
        const char* a;
        const char* b;
        bool ignoreCase;
        bool equal;
    } cases[] = {
        {"", "", false, false},         {"", "", true, false},
        {nullptr, "a", true, false},    {"a", nullptr, false, false},
        {"abc", "abc", false, true},    {"abc", "ABC", false, false},
        {"abc", "ABC", true, true},     {"abc", "abcd", true, false},
        {"abc", "abc ", true, false},   {"@", "`", true, true},
        {"Bass1", "bass1", true, true}, {"1", "\x11", true, true},  // any bytes that differ only in bit 5 are equal
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CStringHelpers::StringsAreEqual(c.a, c.b, c.ignoreCase), c.equal)
            << (c.a ? c.a : "null") << " / " << (c.b ? c.b : "null") << " ignoreCase " << c.ignoreCase;
    }
}

TEST(CStringHelpersCompare, ContainsSubstringFindsEveryOccurrence) {
    // For "ab" in "aab" the first try fails at the second character, and the search must go on
    // from that character and not behind it. An empty piece is never found. Unlike
    // StringsAreEqual, only letters are folded here, so "[" and "{" stay different.
    const struct {
        const char* text;
        const char* piece;
        bool ignoreCase;
        bool found;
    } cases[] = {
        {"Bass Lead", "Lead", false, true},
        {"Bass", "s", false, true},  // one-character piece
        {"Bass", "B", true, true},
        {"aab", "ab", false, true},  // match begins inside a partial match
        {"ababc", "abc", false, true},
        {"Bass", "bass", false, false},
        {"Bass", "BASS", true, true},
        {"Bass%Sub%", "sub%", true, true},
        {"abc", "abcd", false, false},
        {"abc", "abc", false, true},
        {"", "a", true, false},
        {"a", "", true, false},
        {nullptr, "a", true, false},
        {"a", nullptr, true, false},
        {"a[b", "a{b", true, false},  // only letters fold
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CStringHelpers::ContainsSubstring(c.text, c.piece, c.ignoreCase), c.found)
            << (c.text ? c.text : "null") << " / " << (c.piece ? c.piece : "null");
    }
}

TEST(CStringHelpersCompare, ByteOrder) {
    EXPECT_TRUE(CStringHelpers::StringGreater("b", "a"));
    EXPECT_FALSE(CStringHelpers::StringGreater("a", "a"));
    EXPECT_TRUE(CStringHelpers::StringSmallerOrEqual("a", "a"));
    // Capitals sort before small letters: "B" is 0x42 and "a" is 0x61.
    EXPECT_TRUE(CStringHelpers::StringSmallerOrEqual("B", "a"));
    // 0xC3 is 195 as an unsigned byte and greater than "z" at 122. As a signed char it would be
    // -61 and sort first.
    EXPECT_TRUE(CStringHelpers::StringGreater("\xc3", "z"));  // unsigned bytes
}

TEST(CStringHelpersCompare, SortStringsMatchesByteOrder) {
    // A fixed pseudo-random mix with many duplicates exercises both scans and equal keys.
    std::vector<std::string> storage;
    uint32_t x = 12345;
    for (int k = 0; k < 400; ++k) {
        x = x * 196314165u + 907633515u;
        // Seven letters and the numbers 0 to 12 give at most 91 different texts, so 400 strings
        // must contain duplicates.
        storage.push_back(std::string(1, static_cast<char>('a' + (x >> 24) % 7)) + std::to_string((x >> 8) % 13));
    }
    std::vector<char*> v;
    for (std::string& s : storage) {
        // The sort moves these pointers and not the strings. Nothing may be added to storage from
        // here on, since growing it would leave them dangling.
        v.push_back(s.data());
    }
    std::vector<std::string> expected(storage);
    std::sort(expected.begin(), expected.end());
    CStringHelpers::SortStrings(v, 0, -999);
    ASSERT_EQ(v.size(), expected.size());
    for (size_t k = 0; k < v.size(); ++k) {
        // Texts are compared and not pointers, because equal strings may end up in any order among
        // themselves.
        EXPECT_EQ(std::string(v[k]), expected[k]) << k;
    }
}

TEST(CStringHelpersCompare, SortStringsRanges) {
    std::string s[] = {"pear", "fig", "apple", "banana", "cherry"};
    std::vector<char*> v;
    for (std::string& t : s) {
        v.push_back(t.data());
    }
    std::vector<char*> before = v;
    CStringHelpers::SortStrings(v, 2, 2);
    EXPECT_EQ(v, before);
    // Both ends are included: fig, apple, banana at 1 to 3 are sorted, and pear and cherry outside
    // stay where they are.
    CStringHelpers::SortStrings(v, 1, 3);
    EXPECT_STREQ(v[0], "pear");
    EXPECT_STREQ(v[1], "apple");
    EXPECT_STREQ(v[2], "banana");
    EXPECT_STREQ(v[3], "fig");
    EXPECT_STREQ(v[4], "cherry");
    // Taken again after the sort above, as the next check needs the current order.
    before = v;
    // An end past the last element makes the call do nothing. Had it been cut to 4, fig and cherry
    // would have changed places.
    CStringHelpers::SortStrings(v, 3, 9);  // beyond the vector: left alone
    EXPECT_EQ(v, before);
    std::vector<char*> empty;
    CStringHelpers::SortStrings(empty, 0, -999);
    EXPECT_TRUE(empty.empty());
}

TEST(CStringHelpersCompare, FindXmlAttribute) {
    const char* line = "<skin name=\"Dark\" scaleFactor=\"150\" chunkVersion=\"61\">";
    // The name must be followed directly by =" to count, so blanks around the = or a value without
    // quotes give false. The size includes the NUL: 3 bytes hold "61" exactly but cut "150" to
    // "15", and that still returns true.
    const struct {
        const char* text;
        const char* name;
        int size;
        bool found;
        const char* value;
    } cases[] = {
        {line, "name", 64, true, "Dark"},
        {line, "scaleFactor", 64, true, "150"},
        {line, "chunkVersion", 3, true, "61"},
        {line, "scaleFactor", 3, true, "15"},  // cut to fit the buffer
        {line, "missing", 64, false, ""},
        {"<a name=abc>", "name", 64, false, ""},
        {"<a name = \"x\">", "name", 64, false, ""},
        {"<a name=\"unterminated", "name", 64, true, "unterminated"},
        {"<a xname name=\"y\">", "name", 64, true, "y"},  // a bare earlier occurrence is passed over
        {nullptr, "name", 64, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The start text shows that a failed search also writes: the buffer ends up empty and not
        // with an old value.
        GuardedBuffer out("stale");
        EXPECT_EQ(CStringHelpers::FindXmlAttribute(c.text, c.name, out.bytes, c.size), c.found);
        EXPECT_STREQ(out.bytes, c.value);
        EXPECT_TRUE(out.GuardIntact(c.size - 1));
    }
}

// ---------------------------------------------------------------------------------------------
// Numbers and hex

TEST(CStringHelpersNumbers, Itoa) {
    // Bases from 2 to 36 are supported, and others give an empty text. INT_MIN is included because
    // its positive value does not fit into an int, so simply negating it would overflow.
    const struct {
        int value;
        int base;
        const char* text;
    } cases[] = {
        {255, 16, "ff"},
        {-255, 16, "-ff"},
        {0, 10, "0"},
        {35, 36, "z"},
        {5, 2, "101"},
        {INT_MIN, 10, "-2147483648"},
        {INT_MAX, 2, "1111111111111111111111111111111"},
        {10, 1, ""},
        {10, 37, ""},
    };
    for (const auto& c : cases) {
        // The longest possible text is INT_MIN in base 2: a sign, 32 digits and the NUL, 34 bytes
        // in all.
        char out[40];
        EXPECT_STREQ(CStringHelpers::itoa(c.value, out, c.base), c.text) << c.value << " base " << c.base;
    }
}

TEST(CStringHelpersNumbers, Int64Text) {
    // In "1a" the letter counts as 97 - 48 = 49, so the result is 10 + 49 = 59. Callers must check
    // the text themselves if it can hold anything but digits.
    const struct {
        const char* text;
        int64_t value;
    } parse[] = {
        {"123", 123},
        {"-45", -45},
        {"0123", 0},  // a leading zero reads as 0
        {"0", 0},
        {"", 0},
        {nullptr, 0},
        {"1a", 59},  // no validation: 'a' counts as digit 49
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
    };
    for (const auto& c : parse) {
        EXPECT_EQ(CStringHelpers::ConvertStringToInt64(c.text), c.value) << (c.text ? c.text : "null");
    }
    // Stored 64-bit hashes go through signed text and back.
    const int64_t values[] = {
        0, -1, 1, INT64_MIN, INT64_MAX, static_cast<int64_t>(CStringHelpers::GetHashCodeLowercase64("Mirovel Bass"))};
    // The last hash is above INT64_MAX, so it turns negative in the signed type. Its text starts
    // with a minus sign, and reading it back must restore the same 64 bits.
    for (int64_t value : values) {
        // The longest text is that of INT64_MIN with 20 characters, 21 bytes with its NUL.
        char out[24];
        CStringHelpers::ConvertInt64ToString(value, out);
        if (value != 0) {
            EXPECT_EQ(CStringHelpers::ConvertStringToInt64(out), value) << out;
        } else {
            EXPECT_STREQ(out, "0");
        }
    }
    char out[24];
    CStringHelpers::ConvertInt64ToString(INT64_MIN, out);
    EXPECT_STREQ(out, "-9223372036854775808");
}

TEST(CStringHelpersNumbers, HexValues) {
    // Two values form a byte as high * 16 + low, with the first pair as the highest byte of the
    // result. The pair 16, 0 is 256 and wraps to 0, and 0, 16 gives 0x10.
    const struct {
        unsigned char nibbles[8];
        uint32_t value;
    } cases[] = {
        {{1, 2, 3, 4, 5, 6, 7, 8}, 0x12345678u},  {{15, 15, 15, 15, 15, 15, 15, 15}, 0xFFFFFFFFu},
        {{0, 0, 0, 0, 0, 0, 0, 1}, 1u},           {{16, 0, 0, 0, 0, 0, 0, 0}, 0u},  // each pair is taken modulo 256
        {{0, 16, 0, 0, 0, 0, 0, 0}, 0x10000000u},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CStringHelpers::ConvertHexValuesToInt(c.nibbles), c.value);
    }
}

TEST(CStringHelpersNumbers, CopyString) {
    const char* text = "Bass";
    char* copy = CStringHelpers::CopyString(text);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, text);
    EXPECT_STREQ(copy, text);
    // The copy belongs to the caller and was made as an array, so it has to be released with
    // delete[].
    delete[] copy;
    EXPECT_EQ(CStringHelpers::CopyString(nullptr), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Dates and times

TEST(CStringHelpersTime, ParseTimeString) {
    // The result is year * 10000 + month * 100 + day, so 2020-01-02 becomes 20200102 and dates can
    // be compared as numbers. Anything but three parts gives 0. In "214748-99999999999999-1" the
    // year alone still fits, and the huge month pushes the sum over the limit, where it stays at
    // 2147483647.
    const struct {
        const char* text;
        int value;
    } cases[] = {{"2020-01-02", 20200102},
                 {"2020-1-2", 20200102},
                 {"2020-01", 0},
                 {"2020-01-02-03", 0},
                 {"", 0},
                 {nullptr, 0},
                 // A downloaded catalogue's digits, however many, stay within the types.
                 {"999999999999999999999-01-01", 2147483647},
                 {"214748-99999999999999-1", 2147483647},
                 {"1-1-99999999999999999999", 2147483647}};
    for (const auto& c : cases) {
        EXPECT_EQ(CStringHelpers::ParseTimeString(c.text), c.value) << (c.text ? c.text : "null");
    }
}

TEST(CStringHelpersTime, LongTimeText) {
    // The text has 24 characters, so 25 bytes are needed with the NUL.
    char out[32];
    CStringHelpers::ConvertLongTimeToString(0, out, true);
    EXPECT_STREQ(out, "1970-01-01T00-00-00.000Z");
    CStringHelpers::ConvertLongTimeToString(1577934245L, out, true);
    EXPECT_STREQ(out, "2020-01-02T03-04-05.000Z");

    // Local time: the same fields as the C library's local break-down, still ending in "Z".
    const time_t t = 1577934245;
    struct tm local;
    ASSERT_NE(localtime_r(&t, &local), nullptr);
    char expected[64];
    snprintf(expected, sizeof(expected), "%04d-%02d-%02dT%02d-%02d-%02d.000Z", local.tm_year + 1900, local.tm_mon + 1,
             local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    CStringHelpers::ConvertLongTimeToString(1577934245L, out, false);
    EXPECT_STREQ(out, expected);

    // A year beyond four digits gives an empty text rather than a longer one.
    memset(out, '#', sizeof(out));
    // About 12,700 years after 1970 the year has five digits and would make the text longer than
    // callers allow for. The fill before the call shows that the empty text is really written.
    CStringHelpers::ConvertLongTimeToString(400000000000L, out, true);
    EXPECT_STREQ(out, "");
}

TEST(CStringHelpersTime, ParseLongTimeString) {
    struct tm parts;
    memset(&parts, 0, sizeof(parts));
    // struct tm counts years from 1900 and months from 0, so these values mean January 2020.
    parts.tm_year = 120;
    parts.tm_mon = 0;
    parts.tm_mday = 2;
    parts.tm_hour = 3;
    parts.tm_min = 4;
    parts.tm_sec = 5;
    // -1 lets mktime find out whether daylight saving time applies on that date. The 0 from memset
    // would claim that it does not.
    parts.tm_isdst = -1;
    const long asLocal = static_cast<long>(mktime(&parts));
    // The offset is in whole hours, and the parser adds it to the local reading only when the text
    // ends its time with "Z".
    const long offset = static_cast<long>(CCommonHelpers::GetTimeZoneOffset()) * 3600L;

    EXPECT_EQ(CStringHelpers::ParseLongTimeString("2020-01-02T03-04-05.000Z"), asLocal + offset);
    EXPECT_EQ(CStringHelpers::ParseLongTimeString("2020-01-02T03-04-05.000"), asLocal);
    // The characters between the numbers are not compared, so colons work like dashes, and the
    // milliseconds do not affect the result.
    EXPECT_EQ(CStringHelpers::ParseLongTimeString("2020-01-02T03:04:05.789Z"), asLocal + offset);
    EXPECT_EQ(CStringHelpers::ParseLongTimeString(nullptr), 0);

    // Short and overlong texts are read within their own bytes.
    CStringHelpers::ParseLongTimeString("2020");
    std::string longText = "2020-01-02T03-04-05.000Z" + std::string(100, 'x');
    // The characters after the "Z" are ignored, and the result is that of the plain text.
    EXPECT_EQ(CStringHelpers::ParseLongTimeString(longText.c_str()), asLocal + offset);

    // Written in UTC and read back, a time comes out unchanged when the zone offset is whole hours
    // and the same now as then.
    char text[32];
    const long now = static_cast<long>(time(nullptr));
    CStringHelpers::ConvertLongTimeToString(now, text, true);
    struct tm nowLocal;
    const time_t nowT = static_cast<time_t>(now);
    localtime_r(&nowT, &nowLocal);
    // A zone at +5:30 has 19800 seconds, which leaves 1800 after whole hours. The hour-based
    // offset cannot express that, so the round trip is checked only for the other zones.
    if (nowLocal.tm_gmtoff % 3600 == 0) {
        EXPECT_EQ(CStringHelpers::ParseLongTimeString(text), now);
    }
}

// ---------------------------------------------------------------------------------------------
// Yes and no

TEST(CStringHelpersYesNo, TextsAndParsing) {
    EXPECT_STREQ(CStringHelpers::GetYesNo(true), "yes");
    EXPECT_STREQ(CStringHelpers::GetYesNo(false), "no");
    // The default is used only for null. "yes" and "true" in small letters mean true, and other
    // texts, the empty one among them, mean false even if the default is true.
    const struct {
        const char* text;
        bool defaultValue;
        bool result;
    } cases[] = {{nullptr, true, true}, {nullptr, false, false}, {"yes", false, true}, {"true", false, true},
                 {"Yes", true, false},  {"1", true, false},      {"", true, false},    {"no", true, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(CStringHelpers::ParseYesNo(c.text, c.defaultValue), c.result) << (c.text ? c.text : "null");
    }
}

// ---------------------------------------------------------------------------------------------
// Display formatting

TEST(CStringHelpersFormat, FloatToString) {
    // Trimming drops a single trailing zero, and the point with it if no decimal is left: "2.50"
    // becomes "2.5", "3.0" becomes "3", but "1.00" only "1.0". The value 0.125 is exact in binary,
    // so it is a true half and shows the rounding up to "0.13".
    const struct {
        float value;
        const char* unit;
        int decimals;
        int width;
        bool plusSign;
        bool trimZero;
        const char* text;
    } cases[] = {
        {2.50f, nullptr, 2, 0, false, true, "2.5"},
        {2.50f, nullptr, 2, 0, false, false, "2.50"},
        {3.0f, nullptr, 1, 0, false, true, "3"},
        {1.0f, nullptr, 2, 0, false, true, "1.0"},  // only one decimal is dropped
        {45.3f, nullptr, 1, 0, false, true, "45.3"},
        {0.5f, nullptr, 3, 0, false, true, "0.50"},
        {0.25f, nullptr, 3, 0, false, true, "0.25"},
        {0.125f, nullptr, 2, 0, false, false, "0.13"},  // halves round up
        {-1.25f, "ms", 2, 0, false, false, "-1.25 ms"},
        {1.5f, nullptr, 1, 0, true, false, "+1.5"},
        {0.0f, nullptr, 1, 0, true, false, "0.0"},  // zero is not positive
        {2.7f, nullptr, 5, 0, false, false, "3"},   // unsupported decimals: none
        {1.05f, nullptr, 4, 0, false, false, "1.0500"},
        {7.0f, nullptr, 0, 5, false, false, "    7"},
        {-7.0f, "dB", 1, 4, false, false, "- 7.0 dB"},  // the width is counted after the sign
    };
    for (const auto& c : cases) {
        char out[64];
        CStringHelpers::ConvertFloatToString(c.value, out, c.unit, c.decimals, c.width, 63, c.plusSign, c.trimZero);
        EXPECT_STREQ(out, c.text) << c.value << " decimals " << c.decimals;
    }
}

TEST(CStringHelpersFormat, FloatToStringStaysWithinLength) {
    GuardedBuffer out;
    // The full text would be "+123.46 Hz". The limit of 5 covers sign, digits, point and unit
    // together, so it ends after the point.
    CStringHelpers::ConvertFloatToString(123.456f, out.bytes, "Hz", 2, 0, 5, true, false);
    EXPECT_STREQ(out.bytes, "+123.");
    EXPECT_TRUE(out.GuardIntact(5));
    GuardedBuffer huge;
    // The value has 39 digits before the point and the width asks for 40, both more than the 31
    // characters allowed. Only the bounds are checked, since the digits that remain do not matter
    // here.
    CStringHelpers::ConvertFloatToString(3.0e38f, huge.bytes, "s", 4, 40, 31, false, false);
    EXPECT_TRUE(huge.GuardIntact(31));
}

TEST(CStringHelpersFormat, IntToString) {
    // Here the sign counts as part of the width, unlike in the float version: -5 with width 4
    // gives "  -5". The length limits the whole text and may cut the number or the unit.
    const struct {
        int value;
        const char* unit;
        int width;
        int length;
        bool plusSign;
        const char* text;
    } cases[] = {
        {5, nullptr, 0, 31, true, "+5"},
        {0, nullptr, 0, 31, true, "0"},
        {-5, "dB", 4, 31, false, "  -5 dB"},
        {5, nullptr, 3, 31, true, " +5"},
        {INT_MIN, nullptr, 0, 31, false, "-2147483648"},
        {12345, "semi", 0, 3, false, "123"},
        {12, "semitone", 0, 6, false, "12 sem"},
    };
    for (const auto& c : cases) {
        GuardedBuffer out;
        CStringHelpers::ConvertIntToString(c.value, out.bytes, c.unit, c.width, c.length, c.plusSign);
        EXPECT_STREQ(out.bytes, c.text) << c.value;
        EXPECT_TRUE(out.GuardIntact(c.length));
    }
}

TEST(CStringHelpersFormat, DurationFrequencyAndDecibels) {
    // The three functions have the same parameters, so one table can hold them as pointers.
    typedef void (*Formatter)(float, char*, int, bool);
    // The number of decimals falls as the value grows: 0.50 Hz, 5.0 Hz, 440 Hz. Durations below
    // one second are shown in ms. Decibels are 20 * log10(value), so 0.5 gives -6.02 and 10 gives
    // +20.0, while 0 and very large values are written as infinite.
    const struct {
        Formatter format;
        float value;
        bool trimZero;
        const char* text;
    } cases[] = {
        {CStringHelpers::ConvertDurationToString, 0.25f, false, "250 ms"},
        {CStringHelpers::ConvertDurationToString, 1.5f, false, "1.50 s"},
        {CStringHelpers::ConvertDurationToString, 1.5f, true, "1.5 s"},
        {CStringHelpers::ConvertDurationToString, 2.0f, false, "2.0 s"},
        {CStringHelpers::ConvertDurationToString, 2.0f, true, "2 s"},
        {CStringHelpers::ConvertFrequencyToString, 0.5f, false, "0.50 Hz"},
        {CStringHelpers::ConvertFrequencyToString, 5.0f, false, "5.0 Hz"},
        {CStringHelpers::ConvertFrequencyToString, 440.0f, false, "440 Hz"},
        {CStringHelpers::ConvertFrequencyToString, 1500.0f, false, "1.50 kHz"},
        {CStringHelpers::ConvertFrequencyToString, 1500.0f, true, "1.5 kHz"},
        {CStringHelpers::ConvertFrequencyToString, 12000.0f, false, "12.0 kHz"},
        {CStringHelpers::ConvertValueToDbString, 1.0f, false, "0.00 dB"},
        {CStringHelpers::ConvertValueToDbString, 1.0f, true, "0.0 dB"},
        {CStringHelpers::ConvertValueToDbString, 0.0f, false, "-inf dB"},
        {CStringHelpers::ConvertValueToDbString, 2e9f, false, "+inf dB"},
        {CStringHelpers::ConvertValueToDbString, 10.0f, false, "+20.0 dB"},
        {CStringHelpers::ConvertValueToDbString, 10.0f, true, "+20 dB"},
        {CStringHelpers::ConvertValueToDbString, 0.5f, false, "-6.02 dB"},
        {CStringHelpers::ConvertValueToDbString, 0.001f, false, "-60 dB"},
        {CStringHelpers::ConvertValueToDbString, 1000.0f, false, "+60 dB"},
    };
    for (const auto& c : cases) {
        char out[64];
        c.format(c.value, out, 63, c.trimZero);
        EXPECT_STREQ(out, c.text) << c.value << " trimZero " << c.trimZero;
    }
}

TEST(CStringHelpersFormat, OctavesAndSemitones) {
    // 64 is the neutral value, and the distance from it is in semitones. 50 is -14, so one octave
    // and two semitones down, and 77 is +13. Below a full octave the unit is spelled "semitone".
    const struct {
        int value;
        int length;
        const char* text;
    } cases[] = {
        {52, 63, "-1 oct"},     {50, 63, "-1 oct -2 semi"}, {66, 63, "2 semitone"},
        {64, 63, "0 semitone"}, {60, 63, "-4 semitone"},    {77, 63, "1 oct 1 semi"},
        {40, 63, "-2 oct"},     {50, 8, "-1 oct -"},  // the appended part respects the caller's length too
    };
    for (const auto& c : cases) {
        GuardedBuffer out;
        CStringHelpers::ConvertValueToOctavesSemitones(c.value, out.bytes, c.length);
        EXPECT_STREQ(out.bytes, c.text) << c.value;
        EXPECT_TRUE(out.GuardIntact(c.length));
    }
}

TEST(CStringHelpersFormat, MidiNoteNumber) {
    // The note is (octave + 1) * 12 plus the step within the octave, so C4 is 60 and a#2 is 36 +
    // 10 = 46. The result is not limited to 127, as B9 shows. Flats, a missing octave and extra
    // characters give 0, and plain numbers count only if allowed.
    const struct {
        const char* text;
        bool allowNumber;
        int note;
    } cases[] = {
        {"C4", false, 60}, {"c#3", false, 49}, {"H4", false, 0},   {"A0", false, 21}, {"B9", false, 131},
        {"Db3", false, 0}, {"C", false, 0},    {"C#4x", false, 0}, {"60", true, 60},  {"60", false, 0},
        {"C#", false, 0},  {"wav", false, 0},  {nullptr, true, 0}, {"a#2", true, 46},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CStringHelpers::GetMidiNoteNumber(c.text, c.allowNumber), c.note) << (c.text ? c.text : "null");
    }
}

TEST(CStringHelpersFormat, FileSequenceNumber) {
    // At most two digits at the end are read, and they are removed together with the character
    // before them: the blank in "Bass 2", but also the d in "Pad2" and the 1 in "123". A name
    // without such an ending counts as number 1 and stays whole.
    const struct {
        const char* name;
        int number;
        const char* rest;
    } cases[] = {
        {"Preset 12", 12, "Preset"}, {"Bass-9", 9, "Bass"}, {"Bass 2", 2, "Bass"}, {"Pad2", 2, "Pa"},
        {"Bass", 1, "Bass"},         {"7", 1, "7"},         {"123", 23, ""},       {"", 0, ""},
    };
    for (const auto& c : cases) {
        char name[32];
        // The name is shortened in place, so it must be a writable copy.
        strcpy(name, c.name);
        EXPECT_EQ(CStringHelpers::GetFileSequenceNumber(name), c.number) << c.name;
        EXPECT_STREQ(name, c.rest) << c.name;
    }
    EXPECT_EQ(CStringHelpers::GetFileSequenceNumber(nullptr), 0);
}

}  // namespace
