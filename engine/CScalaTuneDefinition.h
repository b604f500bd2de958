// One Scala scale and the two per-key pitch tables (direct and twelve-key) it makes, in 1/128 semitone.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/eScalaLoadResults.h"

struct SScalaKeyboardMapping;

class CScalaTuneDefinition {
public:
    static constexpr int kMaxDegrees = 128;
    static constexpr int kNumberOfKeys = 128;
    // Degrees beyond about 833 octaves are refused, so that every table entry fits an int32.
    static constexpr double kMaxDegreeCents = 1000000.0;

    // cents holds degrees 0..count (degree 0 is 0.0, degree count the period); count is
    // 1..128. The definition takes ownership of mapping (may be null). The mapping type is
    // accepted for the callers' sake and not stored.
    CScalaTuneDefinition(const char* name, const char* category, const char* description, int count, const float* cents,
                         int rootNote, SScalaKeyboardMapping* mapping, int mappingType);
    ~CScalaTuneDefinition();
    CScalaTuneDefinition(const CScalaTuneDefinition&) = delete;
    CScalaTuneDefinition& operator=(const CScalaTuneDefinition&) = delete;

    // Builds the tables and marks; does nothing when they are built for the current root note.
    // Allocates nothing.
    void LoadScale();
    // Stores a new root note; a loaded definition is rebuilt at once.
    void SetRootNote(int rootNote);

    const char* GetName() const { return m_strName; }
    const char* GetCategory() const { return m_strCategory; }
    const char* GetDescription() const { return m_strDescription; }
    int GetNumberOfDegrees() const { return m_nNumberOfDegrees; }
    int GetRootNote() const { return m_nRootNote; }
    float GetPeriod() const { return m_fPeriod; }
    // Degree 0..count in cents.
    float GetDegree(int degree) const;
    bool HasKeyboardMapping() const { return m_bHasKeyboardMapping; }
    const SScalaKeyboardMapping* GetKeyboardMapping() const { return m_pKeyboardMapping; }
    bool IsLoaded() const { return m_bLoaded; }

    // 128 key pitches as MIDI note number x 128 (valid after LoadScale).
    const int32_t* GetDirectTable() const { return m_nDirectTable; }
    const int32_t* GetTwelveKeyTable() const { return m_nTwelveKeyTable; }
    // The table a layer plays: the twelve-key table for scales of fewer than 13 degrees when
    // the keyboard mapping choice is 1, otherwise the direct table.
    const int32_t* GetTuneTable(int keyboardMappingChoice) const;
    // Per key: the semitone slot 0..11 a degree occupies, else -1.
    const int32_t* GetTwelveKeyMarks() const { return m_nTwelveKeyMarks; }
    // Per key: 0 on degree 0 of the direct mapping, else -1.
    const int32_t* GetRootMarks() const { return m_nRootMarks; }
    // Per key: 1 where the keyboard mapping leaves the key unmapped, so that it plays nothing;
    // null when every key plays (valid after LoadScale).
    const uint8_t* GetSilentKeys() const { return m_bHasSilentKeys ? m_nSilentKeys : nullptr; }

    // Why a file was refused, in a few words for the user ("its keyboard mapping ...").
    static const char* DescribeLoadResult(eScalaLoadResults result);

    // Reads the lines of a ".scl" file: description (at most 127 characters into a buffer of
    // 128), degree count (1..128) and cents[0..count]. Comment lines start with "!"; blank
    // lines other than the description are skipped; each degree is the first word of its line:
    // cents when it holds ".", a ratio p/q when it holds "/", else a whole-number ratio. A file
    // that gives fewer degrees than its count (12 without a count line) is refused.
    static eScalaLoadResults ParseScaleLines(const std::vector<char*>& lines, char* description, int& count,
                                             float* cents);
    // Reads the lines of a keyboard-mapping file into mapping (zeroed first).
    static eScalaLoadResults ParseKeyboardMappingLines(const std::vector<char*>& lines, SScalaKeyboardMapping& mapping);
    // Whether the mapping's entries all name degrees 0..count.
    static eScalaLoadResults CheckKeyboardMapping(const SScalaKeyboardMapping& mapping, int count);
    // Sorts the first count values ascending (a bubble sort: small and allocation-free).
    static void SortScaleSteps(float* steps, int count);

private:
    void BuildAbsoluteTables();
    void BuildMappedTables();
    // The keys of one repetition of the mapping's pattern (within the mapping table).
    int PatternSize() const;
    // A key's pitch in cents above the middle key under the keyboard mapping; sounds false for
    // an unmapped key.
    double MappedCents(int key, bool& sounds) const;
    void BuildDirectTable();
    void BuildTwelveKeyTable();

    char m_strName[64];
    char m_strCategory[64];
    char m_strDescription[128];
    float m_fCents[kMaxDegrees + 1];
    int32_t m_nTwelveKeyMarks[kNumberOfKeys];
    int32_t m_nRootMarks[kNumberOfKeys];
    int32_t m_nRootNote;
    int32_t m_nNumberOfDegrees;
    float m_fPeriod;
    int32_t m_nTwelveKeyTable[kNumberOfKeys];
    int32_t m_nDirectTable[kNumberOfKeys];
    uint8_t m_nSilentKeys[kNumberOfKeys];
    bool m_bHasSilentKeys = false;
    SScalaKeyboardMapping* m_pKeyboardMapping;
    bool m_bHasKeyboardMapping;
    bool m_bLoaded;
};
