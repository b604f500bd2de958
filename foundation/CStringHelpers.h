// Static operations on NUL-terminated 8-bit strings in caller buffers: splitting, hashing, number, date and value-text formatting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Conventions shared by every operation:
// - A "length" argument is the largest number of characters the output may hold; the buffer
//   must have room for length + 1 bytes (the NUL). Every copy and append stays within it.
// - A "size" argument is the full byte size of the buffer, NUL included.
// - Nothing allocates except CopyString; nothing depends on the locale.
class CStringHelpers {
public:
    // --- Hash codes (sdbm, multiplier 65599, start 0). Their values are stored in files. ---

    // h = h * 65599 + byte over the unsigned bytes, 32-bit; 0 for null or empty text.
    static uint32_t GetHashCode(const char* text);
    // As GetHashCode, each byte first folded as b | ((b >> 1) & 0x20).
    static uint32_t GetHashCodeLowercase(const char* text);
    // As GetHashCodeLowercase in 64-bit arithmetic.
    static uint64_t GetHashCodeLowercase64(const char* text);

    // --- Secrets ---

    // Overwrites size bytes in a way the compiler keeps, so that a secret does not outlive its
    // use in memory that is released or reused.
    static void Wipe(void* bytes, size_t size);
    // Wipes a text up to its NUL and releases it (delete[]); null is ignored.
    static void WipeAndDelete(char* text);

    // --- Splitting, trimming and joining (in place) ---

    // Overwrites leading and trailing blanks (0x20 only) with NUL; returns the first non-blank.
    static char* TrimString(char* text);
    // Cuts text at every separator (with the blank-after-"=" exception for blank separators),
    // trims each piece into out[k] and ends out with a null entry. Returns the number of pieces
    // (1 for an empty text, 0 for null). out must have room for the pieces plus the null entry.
    static int SplitString(char* text, int separator, char** out);
    // Entries before the first null pointer or empty string; 0 for a null list.
    static int GetNumberOfListElements(const char* const* list);
    // Entries before the first null or empty one, joined by separator, into out (at most
    // length characters).
    static void JoinStrings(const char* const* list, char separator, char* out, int length);
    // Empty text becomes piece; a text already containing piece is unchanged; otherwise piece
    // is appended (text stays within length characters).
    static void AddSubstring(char* text, const char* piece, int length);
    // Replaces the first occurrence of pattern when it starts the text or follows a "%".
    // False (text unchanged) when there is no such occurrence, the text is empty, or the result
    // would not fit in size bytes.
    static bool ReplaceSubstring(char* text, const char* pattern, const char* replacement, int size);
    // Replaces every from by to; returns text (null stays null).
    static char* ReplaceChar(char* text, char from, char to);

    // --- Comparison and search ---

    // False when either is null or empty; with ignoreCase bytes may differ in bit 5 only.
    static bool StringsAreEqual(const char* a, const char* b, bool ignoreCase);
    // False when either is null or empty; otherwise whether piece occurs anywhere in text
    // (letters a-z compared as upper case with ignoreCase).
    static bool ContainsSubstring(const char* text, const char* piece, bool ignoreCase);
    // strcmp(a, b) > 0 / strcmp(a, b) <= 0.
    static bool StringGreater(const char* a, const char* b);
    static bool StringSmallerOrEqual(const char* a, const char* b);
    // Quicksorts vector[first..last] (inclusive) in ascending byte order; last = -999 means
    // the last element. Ranges outside the vector are left alone.
    static void SortStrings(std::vector<char*>& vector, int first, int last);
    // Finds name="..." in the raw text and copies the value (cut to fit size bytes) into out.
    // False with out empty when not found.
    static bool FindXmlAttribute(const char* text, const char* name, char* out, int size);

    // --- Numbers and hex ---

    // value in base 2..36 (digits 0-9 then a-z), "-" for negatives; other bases give "".
    // out needs 34 bytes for base 2. Returns out.
    static char* itoa(int value, char* out, int base);
    // Optional "-" then decimal digits (not validated); 0 for null, empty or a leading "0".
    static int64_t ConvertStringToInt64(const char* text);
    // Decimal text of value; out needs 21 bytes.
    static void ConvertInt64ToString(int64_t value, char* out);
    // Eight bytes holding one nibble value each (most significant first) into a 32-bit value.
    static uint32_t ConvertHexValuesToInt(const unsigned char* nibbles);
    // new char[] copy of text (caller frees with delete[]); null for null.
    static char* CopyString(const char* text);
    // Copies at most maxChars characters of text (null counts as empty) into out and ends the
    // copy there; out needs maxChars + 1 bytes. text is read no further than it is copied.
    static void CopyBounded(char* out, const char* text, size_t maxChars);

    // --- Dates and times ---

    // "Y-M-D" as Y * 10000 + M * 100 + D; 0 for null or any other number of parts.
    static int ParseTimeString(const char* text);
    // 'YYYY-MM-DDTHH-MM-SS.000Z' in UTC or local time; out needs 25 bytes. A time whose year
    // does not fit in four digits gives an empty text.
    static void ConvertLongTimeToString(long seconds, char* out, bool utc);
    // Reads 'YYYY?MM?DD?HH?MM?SS' as a local time; a "Z" at position 23 adds the zone offset.
    // 0 for null.
    static long ParseLongTimeString(const char* text);

    // --- Yes and no ---

    static const char* GetYesNo(bool flag);
    // defaultValue for null; true for exactly "yes" or "true"; false otherwise.
    static bool ParseYesNo(const char* text, bool defaultValue);

    // --- Display formatting of parameter values (out holds at most length characters) ---

    static void ConvertFloatToString(float value, char* out, const char* unit, int decimals, int width, int length,
                                     bool plusSign, bool trimZero);
    static void ConvertIntToString(int value, char* out, const char* unit, int width, int length, bool plusSign);
    static void ConvertDurationToString(float seconds, char* out, int length, bool trimZero);
    static void ConvertFrequencyToString(float hertz, char* out, int length, bool trimZero);
    static void ConvertValueToDbString(float gain, char* out, int length, bool trimZero);
    // 64 is zero; "n semitone", "n oct" or "n oct m semi".
    static void ConvertValueToOctavesSemitones(int value, char* out, int length);
    // 'C4' gives 60 (note names case-insensitive); with allowNumber a leading digit reads a
    // decimal number. 0 when nothing matches.
    static int GetMidiNoteNumber(const char* text, bool allowNumber);

    // --- File-name numbering ---

    // 'Preset 12' becomes 'Preset' and gives 12; a name without trailing digits gives 1
    // (unchanged); empty or null gives 0.
    static int GetFileSequenceNumber(char* name);

    // The yes/no texts ("no", "yes") and the twelve note names, C to B.
    static const char* const YesNo[2];
    static const char* const NoteNames[12];
};
