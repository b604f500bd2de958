// One Scala scale and the two per-key pitch tables (direct and twelve-key) it makes, in 1/128
// semitone.
#include "engine/CScalaTuneDefinition.h"

#include <cmath>
#include <cstring>

#include "engine/SScalaKeyboardMapping.h"
#include "foundation/CStringHelpers.h"
#include "foundation/CUserFile.h"

namespace {

// 1/128 semitone per cent: 100 cents make 128 units.
constexpr double kUnitsPerCent = 1.28;
// 1200 / ln 2: a ratio's natural logarithm in cents.
constexpr double kCentsPerNeper = 1731.234;
// The highest reference frequency a keyboard mapping may give, in hertz.
constexpr double kMaxReferenceFrequency = 1000000.0;
// Neighbouring degrees this close share one slot of the twelve-key layout.
constexpr float kMergeDistanceCents = 20.0f;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

const char* SkipBlanks(const char* p) {
    while (IsBlank(*p)) ++p;
    return p;
}

// Quotient rounded toward minus infinity; divisor > 0.
int FloorDivide(int a, int b) {
    int q = a / b;
    if ((a % b) != 0 && a < 0) --q;
    return q;
}

// A pitch in table units: base key x 128 plus the cents, truncated toward zero.
int32_t PitchUnits(int baseKey, double cents) { return baseKey * 128 + static_cast<int32_t>(cents * kUnitsPerCent); }

// Reads unsigned decimal digits into value; false when there is none.
bool ReadDigits(const char*& p, const char* end, double& value) {
    value = 0.0;
    const char* start = p;
    while (p < end && *p >= '0' && *p <= '9') {
        value = value * 10.0 + (*p - '0');
        ++p;
    }
    return p > start;
}

// A number written in cents: optional sign, digits, ".", digits (text after it is ignored).
bool ReadCents(const char* p, const char* end, double& cents) {
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) {
        negative = (*p == '-');
        ++p;
    }
    double whole = 0.0;
    bool haveWhole = ReadDigits(p, end, whole);
    double fraction = 0.0;
    bool haveFraction = false;
    if (p < end && *p == '.') {
        ++p;
        double scale = 0.1;
        while (p < end && *p >= '0' && *p <= '9') {
            fraction += (*p - '0') * scale;
            scale *= 0.1;
            haveFraction = true;
            ++p;
        }
    }
    if (!haveWhole && !haveFraction) return false;
    cents = whole + fraction;
    if (negative) cents = -cents;
    return true;
}

// One degree value: the first word of the line.
bool ParseDegree(const char* line, double& cents) {
    const char* p = SkipBlanks(line);
    const char* end = p;
    while (*end != '\0' && !IsBlank(*end)) ++end;
    if (end == p) return false;
    bool hasDot = memchr(p, '.', end - p) != nullptr;
    bool hasSlash = memchr(p, '/', end - p) != nullptr;
    if (hasDot) {
        if (!ReadCents(p, end, cents)) return false;
    } else {
        double numerator = 0.0;
        double denominator = 1.0;
        if (!ReadDigits(p, end, numerator)) return false;
        if (hasSlash) {
            if (p >= end || *p != '/') return false;
            ++p;
            if (!ReadDigits(p, end, denominator)) return false;
        }
        if (!(numerator > 0.0) || !(denominator > 0.0)) return false;
        cents = std::log(numerator / denominator) * kCentsPerNeper;
    }
    return std::isfinite(cents) && std::fabs(cents) <= CScalaTuneDefinition::kMaxDegreeCents;
}

// A whole number at the start of a line (blanks skipped); false when there is none. Values
// beyond the int range are clamped.
bool ParseInteger(const char* line, int& value) {
    const char* p = SkipBlanks(line);
    bool negative = false;
    if (*p == '-' || *p == '+') {
        negative = (*p == '-');
        ++p;
    }
    if (*p < '0' || *p > '9') return false;
    long long v = 0;
    while (*p >= '0' && *p <= '9') {
        if (v < 10000000000LL) v = v * 10 + (*p - '0');
        ++p;
    }
    if (negative) v = -v;
    if (v > 2147483647LL) v = 2147483647LL;
    if (v < -2147483647LL) v = -2147483647LL;
    value = static_cast<int>(v);
    return true;
}

bool IsBlankLine(const char* line) { return *SkipBlanks(line) == '\0'; }

}  // namespace

CScalaTuneDefinition::CScalaTuneDefinition(const char* name, const char* category, const char* description, int count,
                                           const float* cents, int rootNote, SScalaKeyboardMapping* mapping,
                                           int /*mappingType*/)
    : m_nRootNote(rootNote), m_pKeyboardMapping(mapping), m_bHasKeyboardMapping(mapping != nullptr), m_bLoaded(false) {
    CStringHelpers::CopyBounded(m_strName, name, sizeof(m_strName) - 1);
    CStringHelpers::CopyBounded(m_strCategory, category, sizeof(m_strCategory) - 1);
    CStringHelpers::CopyBounded(m_strDescription, description, sizeof(m_strDescription) - 1);
    // A count outside 1..128 would divide by zero or read past the degrees.
    if (count < 1) count = 1;
    if (count > kMaxDegrees) count = kMaxDegrees;
    m_nNumberOfDegrees = count;
    for (int k = 0; k <= kMaxDegrees; ++k) m_fCents[k] = (cents && k <= count) ? cents[k] : 0.0f;
    m_fPeriod = m_fCents[count];
    for (int i = 0; i < kNumberOfKeys; ++i) {
        m_nTwelveKeyMarks[i] = -1;
        m_nRootMarks[i] = -1;
        m_nTwelveKeyTable[i] = i * 128;
        m_nDirectTable[i] = i * 128;
        m_nSilentKeys[i] = 0;
    }
}

CScalaTuneDefinition::~CScalaTuneDefinition() { delete m_pKeyboardMapping; }

float CScalaTuneDefinition::GetDegree(int degree) const {
    if (degree < 0 || degree > m_nNumberOfDegrees) return 0.0f;
    return m_fCents[degree];
}

const int32_t* CScalaTuneDefinition::GetTuneTable(int keyboardMappingChoice) const {
    if (m_nNumberOfDegrees < 13 && keyboardMappingChoice == 1) return m_nTwelveKeyTable;
    return m_nDirectTable;
}

void CScalaTuneDefinition::SetRootNote(int rootNote) {
    if (rootNote == m_nRootNote) return;
    m_nRootNote = rootNote;
    if (m_bLoaded) {
        m_bLoaded = false;
        LoadScale();
    }
}

void CScalaTuneDefinition::LoadScale() {
    if (m_bLoaded) return;
    for (int i = 0; i < kNumberOfKeys; ++i) {
        m_nTwelveKeyMarks[i] = -1;
        m_nRootMarks[i] = -1;
        m_nSilentKeys[i] = 0;
    }
    m_bHasSilentKeys = false;
    if (m_nNumberOfDegrees >= kMaxDegrees) {
        BuildAbsoluteTables();
    } else if (m_pKeyboardMapping != nullptr) {
        BuildMappedTables();
    } else {
        BuildDirectTable();
        BuildTwelveKeyTable();
    }
    m_bLoaded = true;
}

void CScalaTuneDefinition::BuildAbsoluteTables() {
    // A full 128-degree scale tunes every key absolutely, from key 0.
    for (int i = 0; i < kNumberOfKeys; ++i) {
        m_nDirectTable[i] = PitchUnits(0, m_fCents[i]);
        m_nTwelveKeyTable[i] = m_nDirectTable[i];
    }
}

int CScalaTuneDefinition::PatternSize() const {
    const int size = m_pKeyboardMapping->m_nMapSize;
    return size < SScalaKeyboardMapping::kMaxMappingEntries ? size : SScalaKeyboardMapping::kMaxMappingEntries;
}

double CScalaTuneDefinition::MappedCents(int key, bool& sounds) const {
    const SScalaKeyboardMapping& map = *m_pKeyboardMapping;
    const int d = key - map.m_nMiddleKey;
    sounds = true;
    if (map.m_nMapSize <= 0) {
        // The linear mapping: each key one degree up, the period after count keys.
        const int q = FloorDivide(d, m_nNumberOfDegrees);
        return static_cast<double>(m_fPeriod) * q + m_fCents[d - q * m_nNumberOfDegrees];
    }
    const int size = PatternSize();
    const int q = FloorDivide(d, size);
    const int degree = map.m_nMappingEntries[d - q * size];
    const int octaveDegree = map.m_nFormalOctaveDegree;
    const double octave = octaveDegree > 0 && octaveDegree <= m_nNumberOfDegrees ? m_fCents[octaveDegree] : m_fPeriod;
    // The loader refuses entries outside the degrees; such a key, like an unmapped one, is silent.
    if (degree < 0 || degree > m_nNumberOfDegrees) {
        sounds = false;
        return octave * q;
    }
    return octave * q + m_fCents[degree];
}

void CScalaTuneDefinition::BuildMappedTables() {
    const SScalaKeyboardMapping& map = *m_pKeyboardMapping;
    // The reference key sounds at the reference frequency (A4 = key 69 at 440 Hz is 6900 cents
    // above key 0); when it is itself unmapped, the middle key takes the frequency.
    double middleCents = map.m_nMiddleKey * 100.0;
    if (map.m_fReferenceFrequency > 0.0f) {
        bool sounds = true;
        const double reference = MappedCents(map.m_nReferenceKey, sounds);
        middleCents = 6900.0 + 1200.0 * std::log2(static_cast<double>(map.m_fReferenceFrequency) / 440.0) -
                      (sounds ? reference : 0.0);
    }
    for (int i = 0; i < kNumberOfKeys; ++i) {
        bool sounds = true;
        const double cents = middleCents + MappedCents(i, sounds);
        m_nDirectTable[i] = static_cast<int32_t>(std::lround(cents * kUnitsPerCent));
        m_nTwelveKeyTable[i] = m_nDirectTable[i];
        m_nSilentKeys[i] = sounds ? 0 : 1;
        m_bHasSilentKeys = m_bHasSilentKeys || !sounds;
        // The piano view marks the keys that start the pattern (degree 0 of the linear mapping),
        // as for the direct mapping; no twelve-key layout applies.
        const int d = i - map.m_nMiddleKey;
        const int size = map.m_nMapSize > 0 ? PatternSize() : m_nNumberOfDegrees;
        m_nRootMarks[i] = d - FloorDivide(d, size) * size == 0 ? 0 : -1;
    }
}

void CScalaTuneDefinition::BuildDirectTable() {
    int count = m_nNumberOfDegrees;
    for (int i = 0; i < kNumberOfKeys; ++i) {
        int d = i - m_nRootNote;
        int q = FloorDivide(d, count);
        int r = d - q * count;
        m_nDirectTable[i] = PitchUnits(m_nRootNote, static_cast<double>(m_fPeriod) * q + m_fCents[r]);
        m_nRootMarks[i] = (r == 0) ? 0 : -1;
    }
}

void CScalaTuneDefinition::BuildTwelveKeyTable() {
    int count = m_nNumberOfDegrees;

    // The degrees in ascending order, followed by the period twice.
    float steps[kMaxDegrees + 2];
    for (int k = 0; k < count; ++k) steps[k] = m_fCents[k];
    SortScaleSteps(steps, count);
    steps[count] = m_fPeriod;
    steps[count + 1] = m_fPeriod;

    // Degrees closer than 20 cents merge into their mean. Walking up to the first copy of the
    // period makes the period (or its mean with a degree just below it) the last entry.
    float merged[kMaxDegrees + 2];
    int mergedCount = 0;
    merged[mergedCount++] = steps[0];
    for (int i = 1; i <= count;) {
        if (steps[i + 1] - steps[i] <= kMergeDistanceCents) {
            merged[mergedCount++] = (steps[i] + steps[i + 1]) * 0.5f;
            i += 2;
        } else {
            merged[mergedCount++] = steps[i];
            i += 1;
        }
    }

    // Lay the entries over the twelve semitone slots; slot 12 is the period.
    float slotValue[13] = {};
    bool occupied[13] = {};
    slotValue[0] = merged[0];
    occupied[0] = true;
    slotValue[12] = merged[mergedCount - 1];
    occupied[12] = true;
    for (int k = 1; k < mergedCount - 1; ++k) {
        double position = (static_cast<double>(merged[k]) + 49.0) / 100.0;
        int slot = position >= 13.0 ? 13 : static_cast<int>(position);
        if (slot < 1) slot = 1;
        if (slot <= 12 && occupied[slot]) ++slot;
        // Degrees at or beyond the twelfth semitone (scales whose period exceeds an octave)
        // have no slot and are left out of this layout.
        if (slot > 12) continue;
        slotValue[slot] = merged[k];
        occupied[slot] = true;
    }
    for (int s = 1; s < 12; ++s) {
        if (occupied[s]) continue;
        int below = s - 1;
        while (!occupied[below]) --below;
        int above = s + 1;
        while (!occupied[above]) ++above;
        slotValue[s] = slotValue[below] + (slotValue[above] - slotValue[below]) * static_cast<float>(s - below) /
                                              static_cast<float>(above - below);
    }

    for (int i = 0; i < kNumberOfKeys; ++i) {
        int d = i - m_nRootNote;
        int q = FloorDivide(d, 12);
        int s = d - 12 * q;
        m_nTwelveKeyTable[i] = PitchUnits(m_nRootNote, static_cast<double>(m_fPeriod) * q + slotValue[s]);
        m_nTwelveKeyMarks[i] = occupied[s] ? s : -1;
    }
}

void CScalaTuneDefinition::SortScaleSteps(float* steps, int count) {
    for (int pass = 0; pass + 1 < count; ++pass) {
        bool swapped = false;
        for (int k = 0; k + 1 < count - pass; ++k) {
            if (steps[k] > steps[k + 1]) {
                float t = steps[k];
                steps[k] = steps[k + 1];
                steps[k + 1] = t;
                swapped = true;
            }
        }
        if (!swapped) break;
    }
}

eScalaLoadResults CScalaTuneDefinition::ParseScaleLines(const std::vector<char*>& lines, char* description, int& count,
                                                        float* cents) {
    description[0] = '\0';
    count = 0;
    for (int k = 0; k <= kMaxDegrees; ++k) cents[k] = 0.0f;

    enum { kDescription, kCount, kDegrees } state = kDescription;
    int degreesRead = 0;
    for (const char* line : lines) {
        if (line == nullptr || line[0] == '!') continue;
        if (state == kDescription) {
            CStringHelpers::CopyBounded(description, line, 127);
            state = kCount;
            continue;
        }
        if (IsBlankLine(line)) continue;
        if (state == kCount) {
            int n = 0;
            if (!ParseInteger(line, n) || n <= 0) return eScalaLoadNoDegrees;
            count = n > kMaxDegrees ? kMaxDegrees : n;
            state = kDegrees;
            continue;
        }
        if (degreesRead >= count) break;
        double value = 0.0;
        if (!ParseDegree(line, value)) return eScalaLoadBadDegree;
        cents[++degreesRead] = static_cast<float>(value);
    }
    if (state == kDescription) return eScalaLoadNoDegrees;  // nothing but comments
    if (state == kCount) count = 12;
    // Degrees the file leaves out would all play the root note: such a file is damaged, not a
    // scale (a description alone promises the twelve degrees of the default count).
    if (degreesRead < count) return eScalaLoadTooFewDegrees;
    return eScalaLoadOK;
}

eScalaLoadResults CScalaTuneDefinition::ParseKeyboardMappingLines(const std::vector<char*>& lines,
                                                                  SScalaKeyboardMapping& mapping) {
    memset(&mapping, 0, sizeof(mapping));
    // Keys the file gives no entry play nothing, as those marked "x".
    for (int32_t& entry : mapping.m_nMappingEntries) entry = SScalaKeyboardMapping::kUnmappedKey;
    int field = 0;
    int entries = 0;
    for (const char* line : lines) {
        if (line == nullptr || line[0] == '!' || IsBlankLine(line)) continue;
        int value = 0;
        bool isNumber = ParseInteger(line, value);
        switch (field) {
            case 0:
                // 0 is the linear mapping.
                if (!isNumber || value < 0) return eScalaLoadBadMapSize;
                if (value > SScalaKeyboardMapping::kMaxMappingEntries) return eScalaLoadTooManyMappingEntries;
                mapping.m_nMapSize = value;
                break;
            case 1: mapping.m_nFirstKey = value; break;
            case 2: mapping.m_nLastKey = value; break;
            case 3:
                if (!isNumber || value < 0 || value > 127) return eScalaLoadBadKeyboardMapping;
                mapping.m_nMiddleKey = value;
                break;
            case 4:
                if (!isNumber || value < 0 || value > 127) return eScalaLoadBadReference;
                mapping.m_nReferenceKey = value;
                break;
            case 5: {
                double frequency = 0.0;
                const char* p = SkipBlanks(line);
                const char* end = p;
                while (*end != '\0' && !IsBlank(*end)) ++end;
                if (!ReadCents(p, end, frequency) || !(frequency > 0.0) || frequency > kMaxReferenceFrequency)
                    return eScalaLoadBadReference;
                mapping.m_fReferenceFrequency = static_cast<float>(frequency);
                break;
            }
            case 6:
                if (!isNumber || value < 0) return eScalaLoadBadFormalOctave;
                mapping.m_nFormalOctaveDegree = value;
                break;
            default: {
                // One entry per line: a degree, or "x" for a key that plays nothing.
                if (entries >= SScalaKeyboardMapping::kMaxMappingEntries) return eScalaLoadTooManyMappingEntries;
                const char* p = SkipBlanks(line);
                const bool unmapped = (*p == 'x' || *p == 'X') && (p[1] == '\0' || IsBlank(p[1]));
                if (!unmapped && (!isNumber || value < 0)) return eScalaLoadBadMappingEntry;
                mapping.m_nMappingEntries[entries++] = unmapped ? SScalaKeyboardMapping::kUnmappedKey : value;
                break;
            }
        }
        ++field;
    }
    if (field == 0) return eScalaLoadBadMapSize;
    if (field < 7) return eScalaLoadBadKeyboardMapping;
    return eScalaLoadOK;
}

eScalaLoadResults CScalaTuneDefinition::CheckKeyboardMapping(const SScalaKeyboardMapping& mapping, int count) {
    if (mapping.m_nMapSize < 0) return eScalaLoadBadMapSize;
    if (mapping.m_nMapSize > SScalaKeyboardMapping::kMaxMappingEntries) return eScalaLoadTooManyMappingEntries;
    for (int r = 0; r < mapping.m_nMapSize; ++r) {
        int degree = mapping.m_nMappingEntries[r];
        if (degree == SScalaKeyboardMapping::kUnmappedKey) continue;
        if (degree < 0 || degree > count) return eScalaLoadBadMappingEntry;
    }
    if (mapping.m_nFormalOctaveDegree < 0 || mapping.m_nFormalOctaveDegree > count) return eScalaLoadBadFormalOctave;
    return eScalaLoadOK;
}

// The refusals' texts name the limit.
static_assert(CUserFile::kMaxScaleBytes == uint64_t(1) << 20, "the texts below say 1 MB");

const char* CScalaTuneDefinition::DescribeLoadResult(eScalaLoadResults result) {
    switch (result) {
        case eScalaLoadOK: return "loaded";
        case eScalaLoadCannotRead: return "the file cannot be read";
        case eScalaLoadNoDegrees: return "it gives no count of degrees above 0";
        case eScalaLoadBadDegree:
            return "a degree is neither cents (with a point) nor a ratio of positive whole numbers, or is out of range";
        case eScalaLoadBadMapSize: return "its keyboard mapping has no map size, or a negative one";
        case eScalaLoadTooManyMappingEntries: return "its keyboard mapping has more than 160 entries";
        case eScalaLoadBadMappingEntry:
            return "its keyboard mapping has an entry that is neither \"x\" nor a degree of the scale";
        case eScalaLoadBadKeyboardMapping:
            return "its keyboard mapping lacks header lines, or its middle key is outside 0 to 127";
        case eScalaLoadBadReference:
            return "its keyboard mapping's reference key is outside 0 to 127, or its frequency is not a positive "
                   "number";
        case eScalaLoadBadFormalOctave: return "its keyboard mapping's formal octave is not a degree of the scale";
        case eScalaLoadNotRegular: return "it is not a regular file (a named pipe, a device or a folder)";
        case eScalaLoadTooLarge: return "it is larger than 1 MB, more than any scale file holds, and was not read";
        case eScalaLoadMappingNotRegular:
            return "its keyboard mapping is not a regular file (a named pipe, a device or a folder)";
        case eScalaLoadMappingTooLarge:
            return "its keyboard mapping is larger than 1 MB, more than any mapping file holds, and was not read";
        case eScalaLoadTooFewDegrees: return "it gives fewer degrees than its count of degrees promises";
    }
    return "it is malformed";
}
