// Static operations on NUL-terminated 8-bit strings in caller buffers: splitting, hashing, number,
// date and value-text formatting.
#include "foundation/CStringHelpers.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "foundation/CCommonHelpers.h"
#include "foundation/CQuickSort.h"

const char* const CStringHelpers::YesNo[2] = {"no", "yes"};
const char* const CStringHelpers::NoteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char UpperLetter(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Copies text into out so that out holds at most length characters and its NUL.
void CopyLimited(char* out, const char* text, int length) {
    if (out == nullptr || length < 0) {
        return;
    }
    size_t n = text != nullptr ? strlen(text) : 0;
    if (n > static_cast<size_t>(length)) {
        n = static_cast<size_t>(length);
    }
    if (n > 0) {
        memmove(out, text, n);
    }
    out[n] = '\0';
}

// Appends text to out so that out holds at most length characters and its NUL.
void AppendLimited(char* out, const char* text, int length) {
    if (out == nullptr || text == nullptr || length < 0) {
        return;
    }
    size_t current = strnlen(out, static_cast<size_t>(length));
    if (current >= static_cast<size_t>(length)) {
        out[length] = '\0';
        return;
    }
    size_t room = static_cast<size_t>(length) - current;
    size_t n = strlen(text);
    if (n > room) {
        n = room;
    }
    memcpy(out + current, text, n);
    out[current + n] = '\0';
}

// atoi without locale: leading blanks, an optional sign, then decimal digits; saturates.
long long ParseDecimal(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    while (*text == ' ' || *text == '\t') {
        ++text;
    }
    bool negative = false;
    if (*text == '-' || *text == '+') {
        negative = *text == '-';
        ++text;
    }
    long long value = 0;
    while (IsDigit(*text)) {
        if (value < 100000000000000000LL) {
            value = value * 10 + (*text - '0');
        }
        ++text;
    }
    return negative ? -value : value;
}

int ClampToInt(long long value) {
    if (value > 2147483647LL) {
        return 2147483647;
    }
    if (value < -2147483647LL - 1) {
        return -2147483647 - 1;
    }
    return static_cast<int>(value);
}

// The decimal multiplier for a number of decimals; decimals outside 1..4 become 0.
int DecimalMultiplier(int& decimals) {
    switch (decimals) {
        case 1: return 10;
        case 2: return 100;
        case 3: return 1000;
        case 4: return 10000;
        default: decimals = 0; return 1;
    }
}

// Integer part of (value * multiplier in single precision, widened) + 0.5, kept in range.
long long ScaledRounded(float value, int multiplier) {
    double scaled = static_cast<double>(value * static_cast<float>(multiplier)) + 0.5;
    if (!(scaled >= 0.0)) {
        return 0;
    }
    if (scaled > 9.0e18) {
        return 9000000000000000000LL;
    }
    return static_cast<long long>(scaled);
}

// Left-pads text with blanks to width characters (text has room for 64 bytes).
void PadLeft(char* text, int width) {
    if (width > 63) {
        width = 63;
    }
    int n = static_cast<int>(strlen(text));
    if (n >= width) {
        return;
    }
    int pad = width - n;
    memmove(text + pad, text, static_cast<size_t>(n) + 1);
    memset(text, ' ', static_cast<size_t>(pad));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Hash codes

uint32_t CStringHelpers::GetHashCode(const char* text) {
    uint32_t h = 0;
    if (text == nullptr) {
        return 0;
    }
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        h = h * 65599u + *p;
    }
    return h;
}

uint32_t CStringHelpers::GetHashCodeLowercase(const char* text) {
    uint32_t h = 0;
    if (text == nullptr) {
        return 0;
    }
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        uint32_t b = *p;
        h = h * 65599u + (b | ((b >> 1) & 0x20u));
    }
    return h;
}

uint64_t CStringHelpers::GetHashCodeLowercase64(const char* text) {
    uint64_t h = 0;
    if (text == nullptr) {
        return 0;
    }
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        uint64_t b = *p;
        h = h * 65599u + (b | ((b >> 1) & 0x20u));
    }
    return h;
}

// ---------------------------------------------------------------------------------------------
// Splitting, trimming and joining

char* CStringHelpers::TrimString(char* text) {
    if (text == nullptr) {
        return nullptr;
    }
    while (*text == ' ') {
        *text++ = '\0';
    }
    size_t n = strlen(text);
    while (n > 0 && text[n - 1] == ' ') {
        text[--n] = '\0';
    }
    return text;
}

int CStringHelpers::SplitString(char* text, int separator, char** out) {
    if (text == nullptr || out == nullptr) {
        return 0;
    }
    const char sep = static_cast<char>(separator);
    int count = 0;
    char* pieceStart = text;
    // Set after an "=" until the next "." or cut: a blank there may belong to a file name.
    bool afterEquals = false;
    for (char* p = text; *p != '\0'; ++p) {
        const char c = *p;
        if (c == sep && sep != '\0') {
            if (sep == ' ' && afterEquals) {
                const char* q = p + 1;
                while (*q != '\0' && *q != '.' && *q != '=') {
                    ++q;
                }
                if (*q == '.') {
                    continue;  // 'name=My File.wav': the blank is part of the value
                }
            }
            *p = '\0';
            out[count++] = TrimString(pieceStart);
            pieceStart = p + 1;
            afterEquals = false;
        } else if (c == '=') {
            afterEquals = true;
        } else if (c == '.') {
            afterEquals = false;
        }
    }
    out[count++] = TrimString(pieceStart);
    out[count] = nullptr;
    return count;
}

int CStringHelpers::GetNumberOfListElements(const char* const* list) {
    if (list == nullptr) {
        return 0;
    }
    int n = 0;
    while (list[n] != nullptr && list[n][0] != '\0') {
        ++n;
    }
    return n;
}

void CStringHelpers::JoinStrings(const char* const* list, char separator, char* out, int length) {
    if (out == nullptr || length < 0) {
        return;
    }
    out[0] = '\0';
    const int count = GetNumberOfListElements(list);
    const char separatorText[2] = {separator, '\0'};
    for (int k = 0; k < count; ++k) {
        if (k > 0) {
            AppendLimited(out, separatorText, length);
        }
        AppendLimited(out, list[k], length);
    }
}

void CStringHelpers::AddSubstring(char* text, const char* piece, int length) {
    if (text == nullptr || piece == nullptr) {
        return;
    }
    if (text[0] == '\0') {
        CopyLimited(text, piece, length);
    } else if (strstr(text, piece) == nullptr) {
        AppendLimited(text, piece, length);
    }
}

bool CStringHelpers::ReplaceSubstring(char* text, const char* pattern, const char* replacement, int size) {
    if (text == nullptr || text[0] == '\0' || pattern == nullptr || pattern[0] == '\0') {
        return false;
    }
    if (replacement == nullptr) {
        replacement = "";
    }
    char* found = strstr(text, pattern);
    if (found == nullptr || (found != text && found[-1] != '%')) {
        return false;
    }
    const size_t textLength = strlen(text);
    const size_t patternLength = strlen(pattern);
    const size_t replacementLength = strlen(replacement);
    const size_t resultLength = textLength - patternLength + replacementLength;
    if (size <= 0 || resultLength + 1 > static_cast<size_t>(size)) {
        return false;  // the result would not fit: leave the text as it is
    }
    char* tail = found + patternLength;
    memmove(found + replacementLength, tail, strlen(tail) + 1);
    memcpy(found, replacement, replacementLength);
    return true;
}

char* CStringHelpers::ReplaceChar(char* text, char from, char to) {
    if (text == nullptr) {
        return nullptr;
    }
    for (char* p = text; *p != '\0'; ++p) {
        if (*p == from) {
            *p = to;
        }
    }
    return text;
}

// ---------------------------------------------------------------------------------------------
// Comparison and search

bool CStringHelpers::StringsAreEqual(const char* a, const char* b, bool ignoreCase) {
    if (a == nullptr || b == nullptr || a[0] == '\0' || b[0] == '\0') {
        return false;
    }
    if (!ignoreCase) {
        return strcmp(a, b) == 0;
    }
    while (*a != '\0' && *b != '\0') {
        if (((static_cast<unsigned char>(*a) ^ static_cast<unsigned char>(*b)) & ~0x20u) != 0) {
            return false;
        }
        ++a;
        ++b;
    }
    return *a == '\0' && *b == '\0';
}

bool CStringHelpers::ContainsSubstring(const char* text, const char* piece, bool ignoreCase) {
    if (text == nullptr || piece == nullptr || text[0] == '\0' || piece[0] == '\0') {
        return false;
    }
    for (const char* start = text; *start != '\0'; ++start) {
        const char* t = start;
        const char* p = piece;
        while (*p != '\0' && *t != '\0') {
            const char tc = ignoreCase ? UpperLetter(*t) : *t;
            const char pc = ignoreCase ? UpperLetter(*p) : *p;
            if (tc != pc) {
                break;
            }
            ++t;
            ++p;
        }
        if (*p == '\0') {
            return true;
        }
        if (*t == '\0') {
            return false;  // the rest of the text is shorter than the piece
        }
    }
    return false;
}

bool CStringHelpers::StringGreater(const char* a, const char* b) {
    return strcmp(a != nullptr ? a : "", b != nullptr ? b : "") > 0;
}

bool CStringHelpers::StringSmallerOrEqual(const char* a, const char* b) {
    return strcmp(a != nullptr ? a : "", b != nullptr ? b : "") <= 0;
}

void CStringHelpers::SortStrings(std::vector<char*>& vector, int first, int last) {
    CQuickSort::Sort(vector, first, last, [](const char* text, const char* other) { return strcmp(text, other) > 0; });
}

bool CStringHelpers::FindXmlAttribute(const char* text, const char* name, char* out, int size) {
    if (out != nullptr && size > 0) {
        out[0] = '\0';
    }
    if (text == nullptr || name == nullptr || name[0] == '\0') {
        return false;
    }
    const size_t nameLength = strlen(name);
    for (const char* p = strstr(text, name); p != nullptr; p = strstr(p + 1, name)) {
        if (p[nameLength] == '=' && p[nameLength + 1] == '"') {
            const char* value = p + nameLength + 2;
            size_t n = 0;
            while (value[n] != '\0' && value[n] != '"') {
                ++n;
            }
            if (out != nullptr && size > 0) {
                if (n > static_cast<size_t>(size) - 1) {
                    n = static_cast<size_t>(size) - 1;
                }
                memcpy(out, value, n);
                out[n] = '\0';
            }
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Numbers and hex

char* CStringHelpers::itoa(int value, char* out, int base) {
    if (out == nullptr) {
        return nullptr;
    }
    if (base < 2 || base > 36) {
        out[0] = '\0';
        return out;
    }
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    char reversed[34];
    int n = 0;
    unsigned int magnitude = value < 0 ? 0u - static_cast<unsigned int>(value) : static_cast<unsigned int>(value);
    do {
        reversed[n++] = digits[magnitude % static_cast<unsigned int>(base)];
        magnitude /= static_cast<unsigned int>(base);
    } while (magnitude != 0);
    char* p = out;
    if (value < 0) {
        *p++ = '-';
    }
    while (n > 0) {
        *p++ = reversed[--n];
    }
    *p = '\0';
    return out;
}

int64_t CStringHelpers::ConvertStringToInt64(const char* text) {
    if (text == nullptr || text[0] == '\0' || text[0] == '0') {
        return 0;
    }
    bool negative = false;
    if (*text == '-') {
        negative = true;
        ++text;
    }
    // Unsigned arithmetic: the value wraps like the stored 64-bit hashes it reads back.
    uint64_t value = 0;
    for (; *text != '\0'; ++text) {
        value = value * 10u + static_cast<uint64_t>(static_cast<int64_t>(*text - '0'));
    }
    if (negative) {
        value = 0u - value;
    }
    return static_cast<int64_t>(value);
}

void CStringHelpers::ConvertInt64ToString(int64_t value, char* out) {
    if (out == nullptr) {
        return;
    }
    char reversed[24];
    int n = 0;
    uint64_t magnitude = value < 0 ? 0u - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    do {
        reversed[n++] = static_cast<char>('0' + magnitude % 10u);
        magnitude /= 10u;
    } while (magnitude != 0);
    char* p = out;
    if (value < 0) {
        *p++ = '-';
    }
    while (n > 0) {
        *p++ = reversed[--n];
    }
    *p = '\0';
}

uint32_t CStringHelpers::ConvertHexValuesToInt(const unsigned char* nibbles) {
    if (nibbles == nullptr) {
        return 0;
    }
    uint32_t value = 0;
    for (int j = 0; j < 4; ++j) {
        const uint32_t pair = (16u * nibbles[2 * j] + nibbles[2 * j + 1]) & 0xFFu;
        value |= pair << (24 - 8 * j);
    }
    return value;
}

void CStringHelpers::CopyBounded(char* out, const char* text, size_t maxChars) {
    size_t n = 0;
    if (text != nullptr) {
        while (n < maxChars && text[n] != '\0') {
            out[n] = text[n];
            ++n;
        }
    }
    out[n] = '\0';
}

char* CStringHelpers::CopyString(const char* text) {
    if (text == nullptr) {
        return nullptr;
    }
    const size_t n = strlen(text);
    char* copy = new char[n + 1];
    memcpy(copy, text, n + 1);
    return copy;
}

// ---------------------------------------------------------------------------------------------
// Dates and times

int CStringHelpers::ParseTimeString(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    const char* parts[3] = {text, nullptr, nullptr};
    int count = 1;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '-') {
            if (count == 3) {
                return 0;
            }
            parts[count++] = p + 1;
        }
    }
    if (count != 3) {
        return 0;
    }
    // Each part is held to the int range first, so that the sum stays well within long long
    // whatever digits a downloaded catalogue carries.
    const long long year = ClampToInt(ParseDecimal(parts[0]));
    const long long month = ClampToInt(ParseDecimal(parts[1]));
    const long long day = ClampToInt(ParseDecimal(parts[2]));
    return ClampToInt(year * 10000 + month * 100 + day);
}

void CStringHelpers::ConvertLongTimeToString(long seconds, char* out, bool utc) {
    if (out == nullptr) {
        return;
    }
    out[0] = '\0';
    const time_t t = static_cast<time_t>(seconds);
    struct tm parts;
    memset(&parts, 0, sizeof(parts));
    if ((utc ? gmtime_r(&t, &parts) : localtime_r(&t, &parts)) == nullptr) {
        return;
    }
    const int year = parts.tm_year + 1900;
    if (year < 0 || year > 9999) {
        return;
    }
    char text[80];
    snprintf(text, sizeof(text), "%04d-%02d-%02dT%02d-%02d-%02d.000Z", year, parts.tm_mon + 1, parts.tm_mday,
             parts.tm_hour, parts.tm_min, parts.tm_sec);
    CopyLimited(out, text, 24);
}

long CStringHelpers::ParseLongTimeString(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    char buffer[64];
    memset(buffer, 0, sizeof(buffer));
    CopyLimited(buffer, text, 63);
    // Whatever stands between the fields ends the field before it.
    static const int separators[] = {4, 7, 10, 13, 16, 19};
    for (int position : separators) {
        buffer[position] = '\0';
    }
    struct tm parts;
    memset(&parts, 0, sizeof(parts));
    parts.tm_year = ClampToInt(ParseDecimal(buffer + 0) - 1900);
    parts.tm_mon = ClampToInt(ParseDecimal(buffer + 5) - 1);
    parts.tm_mday = ClampToInt(ParseDecimal(buffer + 8));
    parts.tm_hour = ClampToInt(ParseDecimal(buffer + 11));
    parts.tm_min = ClampToInt(ParseDecimal(buffer + 14));
    parts.tm_sec = ClampToInt(ParseDecimal(buffer + 17));
    parts.tm_isdst = -1;
    time_t t = mktime(&parts);
    if (t == static_cast<time_t>(-1)) {
        return 0;
    }
    long result = static_cast<long>(t);
    if (buffer[23] == 'Z') {
        result += static_cast<long>(CCommonHelpers::GetTimeZoneOffset()) * 3600L;
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Yes and no

const char* CStringHelpers::GetYesNo(bool flag) { return YesNo[flag ? 1 : 0]; }

bool CStringHelpers::ParseYesNo(const char* text, bool defaultValue) {
    if (text == nullptr) {
        return defaultValue;
    }
    return strcmp(text, "yes") == 0 || strcmp(text, "true") == 0;
}

// ---------------------------------------------------------------------------------------------
// Display formatting

void CStringHelpers::ConvertFloatToString(float value, char* out, const char* unit, int decimals, int width, int length,
                                          bool plusSign, bool trimZero) {
    if (out == nullptr || length < 0) {
        return;
    }
    int multiplier = DecimalMultiplier(decimals);
    const char* sign = "";
    if (value > 0.0f && plusSign) {
        sign = "+";
    } else if (value < 0.0f) {
        sign = "-";
        value = -value;
    }
    long long n = ScaledRounded(value, multiplier);
    if (trimZero && decimals >= 1 && n % 10 == 0) {
        multiplier /= 10;
        --decimals;
        n = ScaledRounded(value, multiplier);
    }
    char number[64];
    if (decimals > 0) {
        snprintf(number, sizeof(number), "%lld.%0*lld", n / multiplier, decimals, n % multiplier);
    } else {
        snprintf(number, sizeof(number), "%lld", n);
    }
    if (width > 0) {
        PadLeft(number, width);
    }
    CopyLimited(out, sign, length);
    AppendLimited(out, number, length);
    if (unit != nullptr) {
        AppendLimited(out, " ", length);
        AppendLimited(out, unit, length);
    }
}

void CStringHelpers::ConvertIntToString(int value, char* out, const char* unit, int width, int length, bool plusSign) {
    if (out == nullptr || length < 0) {
        return;
    }
    char number[64];
    snprintf(number, sizeof(number), (plusSign && value > 0) ? "+%d" : "%d", value);
    if (width > 0) {
        PadLeft(number, width);
    }
    CopyLimited(out, number, length);
    if (unit != nullptr) {
        AppendLimited(out, " ", length);
        AppendLimited(out, unit, length);
    }
}

void CStringHelpers::ConvertDurationToString(float seconds, char* out, int length, bool trimZero) {
    if (seconds < 1.0f) {
        ConvertFloatToString(seconds * 1000.0f, out, "ms", 0, 0, length, false, trimZero);
    } else if (seconds < 2.0f) {
        ConvertFloatToString(seconds, out, "s", 2, 0, length, false, trimZero);
    } else {
        ConvertFloatToString(seconds, out, "s", 1, 0, length, false, trimZero);
    }
}

void CStringHelpers::ConvertFrequencyToString(float hertz, char* out, int length, bool trimZero) {
    if (hertz < 1.0f) {
        ConvertFloatToString(hertz, out, "Hz", 2, 0, length, false, trimZero);
    } else if (hertz < 10.0f) {
        ConvertFloatToString(hertz, out, "Hz", 1, 0, length, false, trimZero);
    } else if (hertz < 1000.0f) {
        ConvertFloatToString(hertz, out, "Hz", 0, 0, length, false, trimZero);
    } else if (hertz < 10000.0f) {
        ConvertFloatToString(hertz * 0.001f, out, "kHz", 2, 0, length, false, trimZero);
    } else {
        ConvertFloatToString(hertz * 0.001f, out, "kHz", 1, 0, length, false, trimZero);
    }
}

void CStringHelpers::ConvertValueToDbString(float gain, char* out, int length, bool trimZero) {
    if (gain < 1e-10f) {
        CopyLimited(out, "-inf dB", length);
        return;
    }
    if (gain > 1e9f) {
        CopyLimited(out, "+inf dB", length);
        return;
    }
    const float db = static_cast<float>(20.0 * std::log10(static_cast<double>(gain)));
    int decimals = 0;
    if (db < -40.0f) {
        decimals = 0;
    } else if (db < -10.0f) {
        decimals = 1;
    } else if (db < 10.0f) {
        decimals = 2;
    } else if (db < 40.0f) {
        decimals = 1;
    }
    ConvertFloatToString(db, out, "dB", decimals, 0, length, true, trimZero);
}

void CStringHelpers::ConvertValueToOctavesSemitones(int value, char* out, int length) {
    if (out == nullptr || length < 0) {
        return;
    }
    const long long d = static_cast<long long>(value) - 64;
    const int octaves = static_cast<int>(d / 12);
    const int semitones = static_cast<int>(d % 12);
    if (octaves == 0) {
        ConvertIntToString(semitones, out, "semitone", 0, length, false);
        return;
    }
    ConvertIntToString(octaves, out, "oct", 0, length, false);
    if (semitones != 0) {
        char part[16];
        ConvertIntToString(semitones, part, "semi", 0, 15, false);
        const int limit = length < 63 ? length : 63;
        AppendLimited(out, " ", limit);
        AppendLimited(out, part, limit);
    }
}

int CStringHelpers::GetMidiNoteNumber(const char* text, bool allowNumber) {
    if (text == nullptr) {
        return 0;
    }
    if (allowNumber && IsDigit(text[0])) {
        return ClampToInt(ParseDecimal(text));
    }
    const size_t n = strlen(text);
    if (n != 2 && n != 3) {
        return 0;
    }
    const char octaveDigit = text[n - 1];
    if (!IsDigit(octaveDigit)) {
        return 0;  // 'C#' or 'wav': no octave digit, so no note
    }
    const size_t nameLength = n - 1;
    for (int k = 0; k < 12; ++k) {
        const char* name = NoteNames[k];
        if (strlen(name) != nameLength) {
            continue;
        }
        bool same = true;
        for (size_t i = 0; i < nameLength; ++i) {
            if (UpperLetter(text[i]) != name[i]) {
                same = false;
                break;
            }
        }
        if (same) {
            return 12 * ((octaveDigit - '0') + 1) + k;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// File-name numbering

int CStringHelpers::GetFileSequenceNumber(char* name) {
    if (name == nullptr || name[0] == '\0') {
        return 0;
    }
    const size_t n = strlen(name);
    if (n == 1 || !IsDigit(name[n - 1])) {
        return 1;
    }
    size_t start = n;
    while (start > 1 && IsDigit(name[start - 1])) {
        --start;
    }
    const int number = ClampToInt(ParseDecimal(name + start));
    name[start - 1] = '\0';
    return number;
}

void CStringHelpers::Wipe(void* bytes, size_t size) {
    if (bytes == nullptr) return;
    volatile unsigned char* p = static_cast<volatile unsigned char*>(bytes);
    for (size_t i = 0; i < size; ++i) p[i] = 0;
}

void CStringHelpers::WipeAndDelete(char* text) {
    if (text == nullptr) return;
    Wipe(text, std::strlen(text));
    delete[] text;
}
