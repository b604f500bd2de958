// Tables, wavetables, imports, on-demand sample loading, references and look-ups of the waveform manager.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "dsp/core/CSynthTables.h"
#include "dsp/filters_effects/CDSPHelpers.h"
#include "dsp/oscillators/CPeriodicWaveTable.h"
#include "dsp/oscillators/CReSampler.h"
#include "dsp/oscillators/CWavReader.h"
#include "dsp/oscillators/CWaveTableManager.h"
#include "dsp/oscillators/CWaveformGenerator.h"
#include "dsp/oscillators/CWavesequence.h"
#include "dsp/oscillators/SMultiSampleData.h"
#include "foundation/CCommonHelpers.h"
#include "foundation/CFileHelpers.h"
#include "foundation/CMyArchive.h"
#include "foundation/CStringHelpers.h"
#include "foundation/CUserFile.h"
#include "foundation/CWorkerJobHandlers.h"
#include "foundation/TArchiveFileDataV2.h"

namespace {

// The mask keeps the count within 0 to 63, because C++ leaves a shift of a 64-bit value by 64 or
// more, or by a negative count, undefined.
uint64_t ShiftLeft(uint64_t value, int shift) { return value << (shift & 63); }

// A miss gives 0, the first entry of the list, when fallBack is set, and -1 otherwise. It takes no
// lock itself, so the callers hold m_MapLock around it.
int MapFind(const std::unordered_map<int64_t, int32_t>& map, int64_t key, bool fallBack) {
    const auto it = map.find(key);
    if (it != map.end()) return it->second;
    return fallBack ? 0 : -1;
}

int MapFind(const std::unordered_map<uint64_t, int32_t>& map, uint64_t key, bool fallBack) {
    const auto it = map.find(key);
    if (it != map.end()) return it->second;
    return fallBack ? 0 : -1;
}

}  // namespace

// ---- Tables ----

CPeriodicWaveTable* CWaveTableManager::MakeTable(SPeriodicWaveform* waveform, int frameIndex, CWavesequence* parent,
                                                 const char* name, int length) {
    // Builds a table over one waveform without entering it in any list; InitializeWaveTable does
    // that. Whatever feeds the checksum (sources, ranges, frame index) has to be final before that
    // call, which is why the multi-sample code changes the table in between.
    CPeriodicWaveTable* table = new CPeriodicWaveTable();
    table->m_nSourceCount = 1;
    table->m_pSources[0] = waveform;
    // One range of 128 spans all positions from 0 to 127. A multi-sample table has this value
    // replaced by the ranges of its own sources.
    table->m_nSourceRanges[0] = 128;
    table->m_fSamplingRate = static_cast<float>(waveform->m_nSamplingRate);
    table->m_fInverseSamplingRate = 1.0f / table->m_fSamplingRate;
    table->SetLevelInterval(waveform->m_nSamplingInterval);
    table->m_nCycleLength = length;
    table->SetName(name);
    table->SetCategory(waveform->m_szCategory);
    table->m_nFrameIndex = frameIndex;
    table->m_pParent = parent;
    return table;
}

// Derives the pitch, category and checksums of a table and registers it on the first call. A table
// that already has an index is only recalculated, not entered a second time.
void CWaveTableManager::InitializeWaveTable(CPeriodicWaveTable* table, bool load) {
    if (table == nullptr) return;
    const int length = table->m_nCycleLength > 0 ? table->m_nCycleLength : kFFTLength;
    const double frequency = static_cast<double>(table->m_fSamplingRate) / length;
    table->m_fBaseFrequency = static_cast<float>(frequency);
    table->m_fBasePeriod = static_cast<float>(1.0 / frequency);
    // Turns the frequency into a note number with 220 Hz at note 57, then into 128ths of a
    // semitone. For example, 44100 Hz and a cycle of 100 give 441 Hz, so m is about 69.039, code
    // is 8837, the note is 69 and the fraction 5.
    const double m = log(frequency / 220.0) * 12.0 / static_cast<double>(0.6931472f) + 57.0;
    const int code = static_cast<int>(m * 128.0 + 0.5);
    table->m_nBaseNote = static_cast<int16_t>(code / 128);
    table->m_nBaseNoteFraction = static_cast<int16_t>(code % 128);
    table->m_nCategoryIndex = AddWaveformCategory(table->m_szCategory);
    // The checksums are keys of the maps filled below, so they have to be known before the table
    // is registered.
    CalculateWavetableChecksum(table);
    if (table->m_nIndex == -1) {
        const int index = m_Tables.Size();
        table->m_nIndex = index;
        const uint64_t nameHash = NameKeyHash(table->m_szCategory, table->m_szName);
        m_MapLock.Lock();
        // emplace leaves an existing key alone: of two tables with the same checksum or name, the
        // one registered first is the one a look-up finds.
        m_TableByChecksumA.emplace(table->m_nChecksumA, index);
        m_TableByChecksumB.emplace(table->m_nChecksumB, index);
        m_TableByName.emplace(nameHash, index);
        m_MapLock.Unlock();
        if (!m_Tables.Append(table)) {
            table->m_nIndex = -1;
            return;
        }
    }
    // With load false the table stays without its level data until LoadWavetable or the load of
    // its wavetable asks for it.
    if (load) table->Load(this);
}

// Turns the waveforms from firstWaveform to the end of the list into playable resources. A
// waveform with a root note only joins a group, one with a single cycle becomes a table, and one
// with several becomes a wavesequence with a table for each cycle. Callers pass the list size from
// before their additions, and a negative start means the whole list.
void CWaveTableManager::InitializeWavetables(int firstWaveform) {
    const int count = m_Waveforms.Size();
    for (int i = firstWaveform < 0 ? 0 : firstWaveform; i < count; ++i) {
        SPeriodicWaveform* waveform = m_Waveforms.Get(i);
        // The flag makes repeated calls over the same stretch harmless: a waveform that has been
        // handled gets no second table and joins no group twice.
        if (m_HasResource[static_cast<size_t>(i)]) continue;
        m_HasResource[static_cast<size_t>(i)] = true;
        if (waveform->m_nRootNote >= 1) {
            char name[64];
            // The group name is what remains after cutting ".auto" and then the last dot with the
            // text behind it. "Piano.60.auto" becomes "Piano.60" and then "Piano", so it meets
            // "Piano.72" in one group. Only the first 31 characters of the name take part.
            snprintf(name, sizeof(name), "%.31s", waveform->m_szName);
            if (char* autoMark = strstr(name, ".auto")) *autoMark = '\0';
            if (char* dot = strrchr(name, '.')) *dot = '\0';
            const uint32_t hash = CStringHelpers::GetHashCode(name);
            SMultiSampleData* group;
            const auto it = m_GroupByName.find(hash);
            if (it != m_GroupByName.end()) {
                group = it->second;
            } else {
                group = new SMultiSampleData();
                CStringHelpers::CopyBounded(group->m_szName, name, sizeof(group->m_szName) - 1);
                m_GroupByName[hash] = group;
                m_Groups.push_back(group);
            }
            // No table is made here. The group waits for InitializeMultiSampleWavetables, because
            // the ranges can only be worked out when all members are known.
            group->m_Waveforms.push_back(waveform);
        } else if (waveform->m_nNumberOfWaveforms <= 1) {
            InitializeWaveTable(MakeTable(waveform, 0, nullptr, waveform->m_szName, waveform->m_nLength), false);
        } else {
            CWavesequence* sequence = new CWavesequence();
            sequence->SetName(waveform->m_szName);
            sequence->SetCategory(waveform->m_szCategory);
            sequence->m_nCategoryIndex = waveform->m_nCategoryIndex;
            for (int j = 0; j < waveform->m_nNumberOfWaveforms; ++j) {
                char frameName[96];
                // Frame names count from 1, while the frame index that selects the cycle in the
                // waveform counts from 0.
                FrameName(frameName, sequence->m_szName, j + 1);
                CPeriodicWaveTable* frame = MakeTable(waveform, j, sequence, frameName, kFFTLength);
                // Each frame is also an ordinary entry of the table list, so one wavesequence
                // raises m_Tables.Size() by its number of frames. This step also gives the frame
                // the checksums that the wavesequence's own checksum is summed from.
                InitializeWaveTable(frame, false);
                sequence->m_Frames.push_back(frame);
            }
            RegisterWavesequence(sequence, false);
        }
    }
}

// A bubble sort by rising root note. The strict comparison leaves members with equal notes in
// their order of arrival, and writing pass + 1 < n rather than n - 1 keeps the unsigned arithmetic
// from wrapping for an empty group.
void CWaveTableManager::SortMultiSamples(SMultiSampleData* group) {
    if (group == nullptr) return;
    std::vector<SPeriodicWaveform*>& w = group->m_Waveforms;
    const size_t n = w.size();
    for (size_t pass = 0; pass + 1 < n; ++pass)
        for (size_t k = 0; k + 1 < n - pass; ++k)
            if (w[k + 1]->m_nRootNote < w[k]->m_nRootNote) std::swap(w[k], w[k + 1]);
}

// Makes one table, or one wavesequence, from each group that InitializeWavetables collected, and
// then discards the groups. It therefore has to run after the waveforms are sorted into groups and
// before ClearMultiSampleGroups is called elsewhere.
void CWaveTableManager::InitializeMultiSampleWavetables() {
    for (SMultiSampleData* group : m_Groups) {
        SortMultiSamples(group);
        // A copy, so that the cut below leaves the group itself whole. As the members are sorted
        // by now, the cut drops those with the highest root notes.
        std::vector<SPeriodicWaveform*> members = group->m_Waveforms;
        if (members.empty()) continue;
        // Each source needs a spectrum of its own beside the work spectrum.
        if (static_cast<int>(members.size()) > m_nLevels) members.resize(static_cast<size_t>(m_nLevels));
        const int n = static_cast<int>(members.size());
        int ranges[CPeriodicWaveTable::kMaxSources] = {};
        // The first range is the lowest root note, the middle ones are the distance from the root
        // note below, and the last runs from its root note to 128. Root notes 36, 60 and 84 give
        // 36, 24 and 44. GetWavetableWaveforms lays these ranges end to end from position 0.
        ranges[0] = members[0]->m_nRootNote;
        for (int k = 1; k <= n - 2; ++k)
            ranges[k] = members[static_cast<size_t>(k)]->m_nRootNote - members[static_cast<size_t>(k - 1)]->m_nRootNote;
        if (n >= 2) ranges[n - 1] = 128 - members[static_cast<size_t>(n - 1)]->m_nRootNote;
        SPeriodicWaveform* lowest = members[0];
        // Replaces the single source set by MakeTable with all members. It has to run before
        // InitializeWaveTable, whose checksum covers every source and range.
        auto fill = [&](CPeriodicWaveTable* table) {
            table->m_nSourceCount = n;
            for (int k = 0; k < n; ++k) {
                table->m_pSources[k] = members[static_cast<size_t>(k)];
                table->m_nSourceRanges[k] = ranges[k];
            }
        };
        // The lowest member decides for the whole group: its cycle count chooses between table and
        // wavesequence, and its sampling rate and category are used.
        if (lowest->m_nNumberOfWaveforms <= 1) {
            CPeriodicWaveTable* table = MakeTable(lowest, 0, nullptr, group->m_szName, kFFTLength);
            fill(table);
            InitializeWaveTable(table, false);
        } else {
            CWavesequence* sequence = new CWavesequence();
            sequence->SetName(group->m_szName);
            sequence->SetCategory(lowest->m_szCategory);
            sequence->m_nCategoryIndex = lowest->m_nCategoryIndex;
            for (int f = 0; f < lowest->m_nNumberOfWaveforms; ++f) {
                char frameName[96];
                FrameName(frameName, group->m_szName, f + 1);
                CPeriodicWaveTable* frame = MakeTable(lowest, f, sequence, frameName, kFFTLength);
                fill(frame);
                InitializeWaveTable(frame, false);
                sequence->m_Frames.push_back(frame);
            }
            RegisterWavesequence(sequence, true);
        }
    }
    ClearMultiSampleGroups();
}

// The list and the name map hold the same pointers, so they are emptied together; otherwise the
// map would hand out deleted groups. Finished tables are not affected, because they hold the
// waveform pointers themselves.
void CWaveTableManager::ClearMultiSampleGroups() {
    for (SMultiSampleData* group : m_Groups) delete group;
    m_Groups.clear();
    m_GroupByName.clear();
}

// Finds the two sources to blend at a position and their weights. Within a range the blend moves
// from its source to the next one, and in the last range the last source sounds alone. With ranges
// 36, 24 and 44, position 42 lies 6 into the second range, so sources 1 and 2 get weights 0.75 and
// 0.25. A position in no range leaves both weights at 0.
void CWaveTableManager::GetWavetableWaveforms(int32_t position, const CPeriodicWaveTable* table, int32_t& first,
                                              int32_t& second, float& firstWeight, float& secondWeight) const {
    first = second = 0;
    firstWeight = secondWeight = 0.0f;
    if (table == nullptr || table->m_nSourceCount <= 0) return;
    // A lone source gets full weight at every position, whatever its range says.
    if (table->m_nSourceCount == 1) {
        firstWeight = 1.0f;
        return;
    }
    int32_t start = 0;
    for (int i = 0; i < table->m_nSourceCount; ++i) {
        const int32_t range = table->m_nSourceRanges[i];
        // A range of 0 can never pass this test, so the division below never meets a zero range.
        if (position >= start && position < start + range) {
            if (i == table->m_nSourceCount - 1) {
                first = second = i;
                firstWeight = 1.0f;
            } else {
                const float x = static_cast<float>(position - start) / static_cast<float>(range);
                first = i;
                second = i + 1;
                firstWeight = 1.0f - x;
                secondWeight = x;
            }
            return;
        }
        start += range;
    }
}

// Two checksums are built from the source ids, the ranges and the frame index. For frame 3 with
// one source of id 5, A is 3 * 2048 + (5 << 3) = 6184 and B is 5 << 3 = 40. Look-ups use these
// values as keys, so any change to the formula makes checksums stored earlier miss. The sums are
// unsigned because they may overflow, and unsigned overflow wraps in a defined way.
void CWaveTableManager::CalculateWavetableChecksum(CPeriodicWaveTable* table) {
    const int fi = table->m_nFrameIndex;
    uint64_t a = static_cast<uint64_t>(static_cast<int64_t>(fi) * 2048);
    uint64_t b = 0;
    for (int i = 0; i < table->m_nSourceCount; ++i) {
        const SPeriodicWaveform* source = table->m_pSources[i];
        const uint64_t id = source ? static_cast<uint64_t>(source->m_nId64) : 0;
        // The range is multiplied by the source's position, so the range of the first source, and
        // with it that of a single-source table, has no influence.
        const uint64_t f = id + static_cast<uint64_t>(static_cast<int64_t>(table->m_nSourceRanges[i]) * i);
        // C++ gives a negative remainder for a negative index; adding 32 and reducing again brings
        // it into 0 to 31, so -1 becomes 31.
        const int fiMod32 = ((fi % 32) + 32) % 32;
        const int fiMod64 = ((fi % 64) + 64) % 64;
        a += ShiftLeft(f, fiMod32 + i);
        b += ShiftLeft(f, i == 0 ? fiMod64 : (((fi + i) % 32) + 32) % 32);
    }
    table->m_nChecksumA = static_cast<int64_t>(a);
    table->m_nChecksumB = static_cast<int64_t>(b);
}

// Adds the checksums of the frames, each shifted by its position so that the order of the frames
// counts. The shift starts over after 32 frames. The frames must have been through
// InitializeWaveTable first.
void CWaveTableManager::CalculateWavesequenceChecksum(CWavesequence* sequence) {
    uint64_t a = 0;
    uint64_t b = 0;
    const int frames = sequence->GetNumberOfFrames();
    for (int j = 0; j < frames; ++j) {
        const CPeriodicWaveTable* frame = sequence->m_Frames[static_cast<size_t>(j)];
        a += ShiftLeft(static_cast<uint64_t>(frame->m_nChecksumA), j % 32);
        b += ShiftLeft(static_cast<uint64_t>(frame->m_nChecksumB), j % 32);
    }
    sequence->m_nChecksumA = static_cast<int64_t>(a);
    sequence->m_nChecksumB = static_cast<int64_t>(b);
}

// ---- Adding sound files ----

bool CWaveTableManager::AddFromReader(const char* path, const char* name, const char* category, bool factory,
                                      TArchiveFileDataV2* entry, int rootNote) {
    // Makes a record from whatever m_pWavReader read last, so a successful Read has to come
    // directly before. It also returns true for a sound that is already known, without adding
    // anything; callers detect real additions by comparing m_Waveforms.Size() before and after.
    const CWavReader& reader = *m_pWavReader;
    const int64_t id64 = reader.GetChecksumSum();
    m_MapLock.Lock();
    const auto it = m_WaveformById64.find(id64);
    // The sound's checksum is its identity, so the same sound under another path counts as known.
    // A map entry counts only when its index lies within the current list.
    const bool known = it != m_WaveformById64.end() && it->second >= 0 && it->second < m_Waveforms.Size();
    m_MapLock.Unlock();
    if (known) return true;
    if (reader.GetFrameSize() == 0 || reader.GetNumberOfFrames() <= 0) return false;
    if (reader.GetNumberOfFrames() > kMaxFramesPerFile) return false;
    // The record is made after all refusals, so a rejected file leaves none behind.
    SPeriodicWaveform* waveform = NewRecord();
    CStringHelpers::CopyBounded(waveform->m_szFilePath, path, sizeof(waveform->m_szFilePath) - 1);
    waveform->m_nFilePathHash = static_cast<int32_t>(CStringHelpers::GetHashCodeLowercase(waveform->m_szFilePath));
    CStringHelpers::CopyBounded(waveform->m_szName, name, sizeof(waveform->m_szName) - 1);
    CStringHelpers::CopyBounded(waveform->m_szCategory, category, sizeof(waveform->m_szCategory) - 1);
    waveform->m_nCategoryIndex = AddWaveformCategory(waveform->m_szCategory);
    waveform->m_nWaveformType = 0;
    waveform->m_nSamplingRate = static_cast<int32_t>(reader.GetFormat().m_nSamplesPerSec);
    // MakeTable divides by this rate and InitializeWaveTable takes the logarithm of a frequency
    // based on it, so it must be positive.
    if (waveform->m_nSamplingRate <= 0) waveform->m_nSamplingRate = 44100;
    waveform->m_nId = reader.GetChecksumTotal();
    waveform->m_nId64 = id64;
    waveform->m_nSamplingInterval = kLevelInterval;
    waveform->m_nNumberOfWaveforms = reader.GetNumberOfFrames();
    // The length counts cycles of kFFTLength and not the file's own cycle size, because
    // LoadWaveform resamples each cycle to that length.
    waveform->m_nLength = reader.GetNumberOfFrames() * kFFTLength;
    waveform->m_nRootNote = rootNote;
    waveform->m_bReadOnly = true;
    waveform->m_bFactory = factory;
    // With an entry, LoadWaveform later reads from the archive; without one it reads the file at
    // m_szFilePath. The samples just read are not kept in the record.
    waveform->m_pArchiveEntry = entry;
    // The index is the place the record is about to get, so it has to be taken before
    // AppendWaveform lengthens the list.
    const int index = m_Waveforms.Size();
    m_MapLock.Lock();
    m_WaveformById64[id64] = index;
    m_MapLock.Unlock();
    AppendWaveform(waveform);
    m_bUserCatalogueDirty = true;
    return true;
}

// The refusal's text names the limit.
static_assert(CUserFile::kMaxWaveBytes == uint64_t(1) << 30, "the text below says 1 GB");

// Loads a single file from disk and turns each failure into a warning for GetRefusedFileWarnings.
// Only a null path fails without one. No table is made yet: the caller runs InitializeWavetables
// once for the whole batch.
bool CWaveTableManager::LoadWaveFile(const char* path, const char* category, bool factory) {
    if (path == nullptr) return false;
    if (!m_pWavReader->Read(path, true)) {
        switch (m_pWavReader->GetOpenResult()) {
            case CUserFile::kNotRegular:
                RefuseWaveFile(path, "it is not a regular file (a named pipe, a device or a folder)");
                break;
            case CUserFile::kTooLarge:
                RefuseWaveFile(path, "it is larger than 1 GB, more than any waveform holds, and was not read");
                break;
            case CUserFile::kCannotOpen: RefuseWaveFile(path, "it cannot be opened"); break;
            // kOK can arrive here as well, when the file could be opened but the reader did not
            // accept its content.
            case CUserFile::kOK:
            case CUserFile::kReadError: RefuseWaveFile(path, "it is not a sound file this synthesizer reads"); break;
        }
        return false;
    }
    char name[512];
    CFileHelpers::GetFileName(path, name, false, sizeof(name));
    if (AddFromReader(path, name, category, factory, nullptr, m_pWavReader->GetRootNoteFromFileName())) return true;
    // AddFromReader refuses only for an empty sound or too many cycles, so this one text covers
    // both cases.
    RefuseWaveFile(path, "it holds no sound, or more than 65536 single cycles");
    return false;
}

void CWaveTableManager::RefuseWaveFile(const char* path, const char* reason) {
    // The full text is what duplicates are compared by, so the same path refused for another
    // reason gives a second entry.
    std::string warning = std::string("the waveform file ") + path + " was not loaded: " + reason;
    m_MapLock.Lock();
    // A file met again (an import of one the start refused) is told once.
    if (std::find(m_RefusedFiles.begin(), m_RefusedFiles.end(), warning) == m_RefusedFiles.end())
        m_RefusedFiles.push_back(std::move(warning));
    m_MapLock.Unlock();
}

std::vector<std::string> CWaveTableManager::GetRefusedFileWarnings() const {
    // Returns a copy made under the lock, so the caller can go through it while further files are
    // being refused.
    m_MapLock.Lock();
    std::vector<std::string> warnings = m_RefusedFiles;
    m_MapLock.Unlock();
    return warnings;
}

// The archive form records the archive's path as the file path and uses the entry's folder as the
// category. Unlike the form for disk files, it reports a failure only through its result and
// leaves no warning.
bool CWaveTableManager::LoadWaveFile(TArchiveFileDataV2* entry) {
    if (entry == nullptr || entry->m_pArchive == nullptr || !m_pWavReader->Read(entry, true)) return false;
    char entryName[193];
    CStringHelpers::CopyBounded(entryName, entry->m_szName, sizeof(entryName) - 1);
    char name[512];
    CFileHelpers::GetFileName(entryName, name, false, sizeof(name));
    char folder[512];
    CFileHelpers::GetFilePath(entryName, folder, sizeof(folder));
    return AddFromReader(entry->m_pArchive->GetPath(), name, folder, entry->m_nFlag != 0, entry,
                         m_pWavReader->GetRootNoteFromFileName());
}

bool CWaveTableManager::WaveformExistsInMetadata(const char* path) const {
    // Compares only the hash of the lower-case path, so paths that differ in case count as the
    // same, and the disk is not consulted.
    const uint32_t hash = CStringHelpers::GetHashCodeLowercase(path);
    m_MapLock.Lock();
    const bool found = m_WaveformByPathHash.find(hash) != m_WaveformByPathHash.end();
    m_MapLock.Unlock();
    return found;
}

bool CWaveTableManager::ImportWaveforms(const std::vector<char*>& paths, const char* sourceRoot,
                                        const char* destinationRoot, int32_t& index, eBasicOscWaveTypes& type) {
    // Copies the files below destinationRoot, loads the copies and reports the first resource made
    // from them. When it returns false, index and type are left as the caller set them.
    if (paths.empty() || destinationRoot == nullptr) return false;
    Lock();
    std::vector<std::string> destinations;
    for (const char* path : paths) {
        if (path == nullptr) continue;
        char relative[512];
        CFileHelpers::GetSubDirectoryName(path, sourceRoot ? sourceRoot : "", relative, sizeof(relative));
        // Without a path relative to sourceRoot, the bare file name is used and the file lands
        // directly in destinationRoot.
        if (relative[0] == '\0') CFileHelpers::GetFileName(path, relative, true, sizeof(relative));
        const std::string destination = std::string(destinationRoot) + "/" + relative;
        char folder[512];
        CFileHelpers::GetFilePath(destination.c_str(), folder, sizeof(folder));
        if (!CFileHelpers::DirectoryExists(folder)) CFileHelpers::CreateFolder(folder);
        // A file already at the destination is not overwritten. It is the one that gets loaded,
        // even if the file to import has other content under the same name.
        if (!CFileHelpers::FileExists(destination.c_str())) CFileHelpers::CopyFileTo(path, destination.c_str());
        destinations.push_back(destination);
    }
    // These sizes mark where the new entries will begin. They hold only because the lock is kept
    // from here until the result has been worked out.
    const int waveforms = m_Waveforms.Size();
    const int tables = m_Tables.Size();
    const int sequences = m_Wavesequences.Size();
    for (const std::string& destination : destinations) {
        if (WaveformExistsInMetadata(destination.c_str())) continue;
        char folderName[512];
        CFileHelpers::GetFileDirectoryName(destination.c_str(), folderName, false, sizeof(folderName));
        std::string category = "User";
        // Files directly in "Waveforms" belong to "User" itself, while a folder named "Bass" gives
        // the category "User\Bass".
        if (strcmp(folderName, "Waveforms") != 0 && folderName[0] != '\0') {
            std::string sub = folderName;
            std::replace(sub.begin(), sub.end(), '/', '\\');
            category.append("\\");
            category.append(sub);
        }
        LoadWaveFile(destination.c_str(), category.c_str(), false);
    }
    bool made = false;
    if (m_Waveforms.Size() > waveforms) {
        InitializeWavetables(waveforms);
        // Multi-sample members imported now become tables at the next start.
        ClearMultiSampleGroups();
        SaveUserWaveforms();
        // Wavesequences are asked first because their frames enlarge the table list too; the other
        // way round, a new wavetable would be reported as its first frame. An import of
        // multi-sample members alone makes neither, so it is saved and still returns false.
        if (m_Wavesequences.Size() > sequences) {
            index = sequences;
            type = eBasicOscWaveWavetable;
            made = true;
        } else if (m_Tables.Size() > tables) {
            index = tables;
            type = eBasicOscWaveWaveform;
            made = true;
        }
    }
    Unlock();
    return made;
}

// Loads files where they lie, without copying, provided they are below one of the two "Waveforms"
// folders; others are skipped silently. The user catalogue is saved once at the end, and only when
// something was added.
void CWaveTableManager::LoadWaveforms(const std::vector<char*>& paths) {
    Lock();
    const auto waveformsBelow = [this](eSettingTypes kind) {
        char buffer[512] = "";
        // GetLocation counts characters without the end mark, so 511 fills the buffer of 512
        // exactly.
        if (m_pHost != nullptr) m_pHost->GetLocation(buffer, 511, kind);
        return std::string(buffer) + "/Waveforms";
    };
    const std::string appGroup = waveformsBelow(eSettingAppGroupFolder);
    const std::string online = waveformsBelow(eSettingOnlineLibraryFolder);
    const int before = m_Waveforms.Size();
    for (const char* path : paths) {
        if (path == nullptr || WaveformExistsInMetadata(path)) continue;
        const std::string file = path;
        const std::string* root = nullptr;
        const char* prefix = nullptr;
        // The added "/" makes the root match as a whole folder: a file in "WaveformsOld" next to
        // it does not pass.
        if (file.compare(0, appGroup.size() + 1, appGroup + "/") == 0) {
            root = &appGroup;
            prefix = "User";
        } else if (file.compare(0, online.size() + 1, online + "/") == 0) {
            root = &online;
            prefix = "Public";
        } else {
            continue;
        }
        // The category is the prefix and the file's folder below the root, with "\" separators.
        char directory[512];
        CFileHelpers::GetFilePath(path, directory, sizeof(directory));
        char relative[512];
        CFileHelpers::GetSubDirectoryName(directory, root->c_str(), relative, sizeof(relative));
        std::string category = prefix;
        if (relative[0] != '\0') {
            std::string sub = relative;
            std::replace(sub.begin(), sub.end(), '/', '\\');
            category.append("\\");
            // At most 120 characters of the folder path go into the category; a shorter path is
            // appended whole.
            category.append(sub, 0, 120);
        }
        LoadWaveFile(path, category.c_str(), false);
    }
    if (m_Waveforms.Size() > before) {
        InitializeWavetables(before);
        ClearMultiSampleGroups();
        SaveUserWaveforms();
    }
    Unlock();
}

// Adds the waveform entries whose flag is 0, passing over those that LoadWaveFile would mark as
// factory. The result only tells whether the archive could be had: true is also returned when no
// waveform was new.
bool CWaveTableManager::LoadWaveformsFromArchiveFile(const char* path) {
    Lock();
    CMyArchive* archive = GetArchive(path);
    if (archive == nullptr) {
        Unlock();
        return false;
    }
    const int before = m_Waveforms.Size();
    for (int i = 0; i < archive->GetNumberOfFiles(); ++i) {
        TArchiveFileDataV2* entry = archive->GetFile(i);
        if (entry != nullptr && entry->m_nKind == TArchiveFileDataV2::kKindWaveform && entry->m_nFlag == 0)
            LoadWaveFile(entry);
    }
    if (m_Waveforms.Size() > before) {
        InitializeWavetables(before);
        ClearMultiSampleGroups();
    }
    Unlock();
    return true;
}

bool CWaveTableManager::LoadSamplesFromArchiveFile(const char* /*path*/) { return true; }

// ---- Samples on demand ----

void CWaveTableManager::DownmixReader(int64_t frames) {
    // Averages the channels into m_MonoBuffer and repeats the beginning in 48 extra values, so
    // that interpolation can read a little past the end. The caller must not ask for more frames
    // than the reader holds.
    const CWavReader& reader = *m_pWavReader;
    const int channels = reader.GetFormat().m_nChannels > 0 ? reader.GetFormat().m_nChannels : 1;
    const float* samples = reader.GetSamples();
    m_MonoBuffer.assign(static_cast<size_t>(frames) + 48, 0.0f);
    for (int64_t k = 0; k < frames; ++k) {
        float sum = 0.0f;
        for (int c = 0; c < channels; ++c) sum += samples[k * channels + c];
        m_MonoBuffer[static_cast<size_t>(k)] = sum / static_cast<float>(channels);
    }
    // The remainder repeats sounds shorter than 48 values as often as needed: with 20 frames,
    // extra value 25 is a copy of value 5. Testing frames in the condition avoids a remainder by
    // zero for an empty sound.
    for (int k = 0; k < 48 && frames > 0; ++k)
        m_MonoBuffer[static_cast<size_t>(frames + k)] = m_MonoBuffer[static_cast<size_t>(k % frames)];
}

bool CWaveTableManager::LoadWaveform(int index) {
    // All loads share one reader, one mono buffer and one frame buffer, so the lock has to be held
    // for the whole method. Otherwise a second load would overwrite them halfway.
    const CLockScope<CWaveTableManager> lock(LockForLoad());
    SPeriodicWaveform* waveform = GetWaveform(index);
    if (waveform == nullptr) return false;
    if (waveform->m_bSamplesLoaded) return true;
    // Type 1 is calculated and has no file to read.
    if (waveform->m_nWaveformType == 1) {
        RebuildWaveform(waveform);
        waveform->m_bSamplesLoaded = true;
        return true;
    }
    int frames = waveform->m_nNumberOfWaveforms;
    if (frames < 1) frames = 1;
    if (frames > kMaxFramesPerFile) frames = kMaxFramesPerFile;
    // The limited count is written back so that the record agrees with the size of the sample
    // memory requested from it.
    waveform->m_nNumberOfWaveforms = frames;
    const int floats = frames * SPeriodicWaveform::kFrameStride;
    // Memory can be left from an attempt that failed after this point. It is used again, cleared
    // first so that no old samples remain in frames that are not filled.
    if (waveform->m_pSamples == nullptr)
        waveform->m_pSamples = waveform->m_SamplesMemory.Allocate(floats);
    else
        std::memset(waveform->m_pSamples, 0, sizeof(float) * static_cast<size_t>(floats));

    CWavReader& reader = *m_pWavReader;
    const bool read = waveform->m_pArchiveEntry != nullptr ? reader.Read(waveform->m_pArchiveEntry, true)
                                                           : reader.Read(waveform->m_szFilePath, true);
    if (!read || reader.GetFrameSize() <= 0) return false;
    const int channels = reader.GetFormat().m_nChannels > 0 ? reader.GetFormat().m_nChannels : 1;
    // The frame count the reader reports is limited to the values it really holds, so that the
    // downmix does not read past them.
    int64_t available = reader.GetNumberOfSampleFrames();
    if (available > reader.GetNumberOfValues() / channels) available = reader.GetNumberOfValues() / channels;
    DownmixReader(available);
    float* out = waveform->m_pSamples;

    if (reader.IsAuto()) {
        const int root = reader.GetRootNoteFromFileName();
        // The root note gives the expected pitch, and the search may accept periods down to 95
        // percent of the matching length. Note 69 gives 440 Hz, so at 44100 Hz the shortest period
        // is 95 samples.
        const double frequency = 220.0 * pow(2.0, (root - 57) * 100.0 / 1200.0);
        const int shortest = static_cast<int>(reader.GetFormat().m_nSamplesPerSec / frequency * 0.95);
        float start = 0.0f;
        float length = static_cast<float>(available);
        if (available < 2) return false;
        if (!CDSPHelpers::FindWaveformPeriod(m_MonoBuffer.data(), static_cast<int32_t>(available), shortest, start,
                                             length)) {
            // When no period is found, nearly the whole recording is taken as one cycle.
            start = 0.0f;
            length = static_cast<float>(available - 1);
        }
        // The stretch found is brought back inside the recording before it is interpolated to
        // kFFTLength values.
        if (start < 0.0f) start = 0.0f;
        if (start + length > static_cast<float>(available)) length = static_cast<float>(available) - start;
        CDSPHelpers::SincInterpolateSingleCycle(m_MonoBuffer.data(), out, start, start + length, kFFTLength,
                                                CSynthTables::SincTable16, 16);
        // The first 16 values are repeated behind the cycle, so that a reader running past its end
        // continues with its beginning. SPeriodicWaveform::kFrameStride has to leave room for
        // them.
        for (int k = 0; k < 16; ++k) out[kFFTLength + k] = out[k];
    } else {
        const int frameSize = reader.GetFrameSize();
        const int sourceFrames = reader.GetNumberOfFrames();
        m_FrameBuffer.assign(static_cast<size_t>(frameSize) + 48, 0.0f);
        // The file may hold fewer cycles now than the record claims, so both counts limit the
        // loop.
        for (int f = 0; f < frames && f < sourceFrames; ++f) {
            const int64_t offset = sourceFrames >= 2 ? static_cast<int64_t>(f) * frameSize : 0;
            // Stops at a cycle the file holds only in part, because the copy would otherwise run
            // into the padding or past the buffer.
            if (offset + frameSize > available) break;
            std::memcpy(m_FrameBuffer.data(), m_MonoBuffer.data() + offset,
                        sizeof(float) * static_cast<size_t>(frameSize));
            // The cycle is followed by its own beginning and not by the next cycle in the file,
            // since it will be played as a loop and the resampling must see it that way.
            for (int k = 0; k < 16; ++k)
                m_FrameBuffer[static_cast<size_t>(frameSize + k)] = m_FrameBuffer[static_cast<size_t>(k % frameSize)];
            float* frame = out + static_cast<int64_t>(f) * SPeriodicWaveform::kFrameStride;
            m_pReSampler->ReSample(m_FrameBuffer.data(), frame, frameSize, kFFTLength, 1);
            for (int k = 0; k < 16; ++k) frame[kFFTLength + k] = frame[k];
        }
    }
    // Set only after everything has succeeded, so a failed load is tried again at the next call.
    waveform->m_bSamplesLoaded = true;
    return true;
}

// ---- References ----

bool CWaveTableManager::LoadWavetable(int index) {
    // Loads a table and takes a reference, to be given back with ReleaseWavetable. The reference
    // is taken even when Load fails; only an index without a table gives false and no reference.
    CPeriodicWaveTable* table = m_Tables.Get(index);
    if (table == nullptr) return false;
    // The reference under the load's lock too: no unload pass frees what was just loaded.
    const CLockScope<CWaveTableManager> lock(LockForLoad());
    const bool ok = table->Load(this);
    table->AddReference();
    return ok;
}

bool CWaveTableManager::LoadWavesequence(int index) {
    // Follows the same rules as LoadWavetable, with ReleaseWavesequence as its counterpart.
    CWavesequence* sequence = m_Wavesequences.Get(index);
    if (sequence == nullptr) return false;
    const CLockScope<CWaveTableManager> lock(LockForLoad());
    const bool ok = sequence->Load(this);
    sequence->AddReference();
    return ok;
}

void CWaveTableManager::ReleaseWavetable(int index) {
    // Only the reference goes here. The memory stays until UnloadReleasedWavetables comes round,
    // so a table wanted again before then need not be loaded anew.
    if (CPeriodicWaveTable* table = m_Tables.Get(index)) table->RemoveReference();
}

void CWaveTableManager::ReleaseWavesequence(int index) {
    if (CWavesequence* sequence = m_Wavesequences.Get(index)) sequence->RemoveReference();
}

// Hands out a resource only if its data can be read now; it never loads and takes no manager lock.
// With kReference it takes the reference first and tests afterwards, because an unload could
// otherwise free the data between test and reference. Without it, the caller must already hold a
// reference.
template <bool kReference>
CResourceObject* CWaveTableManager::Loaded(bool wavetable, int index) {
    if (index < 0) return nullptr;
    auto take = [](CResourceObject* r, bool readable) -> CResourceObject* {
        if (readable) return r;
        // The reference taken for the test goes back when the data turns out not to be readable,
        // so a null result leaves nothing to release.
        if (kReference) r->RemoveReaderReference();
        return nullptr;
    };
    if (wavetable) {
        // GetWavesequence answers a number beyond the list with entry 0, so without this test the
        // caller would receive, and reference, a different wavetable.
        if (index >= GetNumberOfWavesequences()) return nullptr;
        CWavesequence* sequence = GetWavesequence(index);
        if (kReference && !sequence->TryAddReference()) return nullptr;
        return take(sequence, sequence->IsLoaded() && sequence->m_Frames.size() >= 2 &&
                                  sequence->m_pFrameLevels != nullptr && sequence->m_pFrameLevels[0] != nullptr);
    }
    if (index >= GetNumberOfWavetables()) return nullptr;
    CPeriodicWaveTable* table = GetWavetable(index);
    if (kReference && !table->TryAddReference()) return nullptr;
    return take(table, table->IsLoaded() && table->m_pLevels != nullptr);
}

// A result other than null carries a reader reference, which ReleaseHeld gives back.
CResourceObject* CWaveTableManager::AcquireLoaded(bool wavetable, int index) { return Loaded<true>(wavetable, index); }

CResourceObject* CWaveTableManager::HeldLoaded(bool wavetable, int index) { return Loaded<false>(wavetable, index); }

CResourceObject* CWaveTableManager::HeldOf(CWaveTableManager* manager, uint32_t generation, bool wavetable, int index) {
    // The pointer may belong to a manager that is already gone. IsLive is therefore asked about
    // the generation before the pointer is followed, and the order of these tests must stay.
    if (manager == nullptr || index < 0 || !IsLive(generation) || manager->m_nGeneration != generation) return nullptr;
    if (wavetable) return index < manager->GetNumberOfWavesequences() ? manager->GetWavesequence(index) : nullptr;
    return index < manager->GetNumberOfWavetables() ? manager->GetWavetable(index) : nullptr;
}

void CWaveTableManager::ReleaseHeld(CWaveTableManager* manager, uint32_t generation, bool wavetable, int index) {
    // Gives back a reader reference, as taken by AcquireLoaded. Once the manager is gone it does
    // nothing.
    if (CResourceObject* resource = HeldOf(manager, generation, wavetable, index)) resource->RemoveReaderReference();
}

void CWaveTableManager::ReleaseKept(CWaveTableManager* manager, uint32_t generation, bool wavetable, int index) {
    // The counterpart for ordinary references, taken with AddReference; the two kinds of release
    // must not be exchanged.
    if (CResourceObject* resource = HeldOf(manager, generation, wavetable, index)) resource->RemoveReference();
}

// Every kind except eBasicOscWaveWavetable is taken as a table number, and numbers beyond the list
// are ignored. Success is not reported: AcquireLoaded returns null until the data is there.
void CWaveTableManager::LoadChosenResource(int kind, int index) {
    if (index < 0) return;
    Lock();
    // The load's own reference goes again at once: the one who chose the resource holds theirs.
    if (kind == eBasicOscWaveWavetable && index < GetNumberOfWavesequences()) {
        LoadWavesequence(index);
        ReleaseWavesequence(index);
    } else if (kind != eBasicOscWaveWavetable && index < GetNumberOfWavetables()) {
        LoadWavetable(index);
        ReleaseWavetable(index);
    }
    Unlock();
}

// Offers every table with storage to Unload. The references are not examined here, so keeping a
// table that is in use is left to Unload.
void CWaveTableManager::UnloadReleasedWavetables() {
    Lock();
    const int count = m_Tables.Size();
    // The closing flag is read at every step, so that a shutdown need not wait for the whole pass.
    for (int i = 0; i < count && !m_bClosing; ++i) {
        CPeriodicWaveTable* table = m_Tables.Get(i);
        // A wavetable's frame is its wavetable's to free (the wavetable's pointers reach it).
        if (table->m_pParent == nullptr && table->HasStorage()) table->Unload();
    }
    Unlock();
}

void CWaveTableManager::UnloadReleasedWavesequences() {
    Lock();
    const int count = m_Wavesequences.Size();
    for (int i = 0; i < count && !m_bClosing; ++i) {
        CWavesequence* sequence = m_Wavesequences.Get(i);
        // Frame levels without the loaded state also count, so that memory of an incomplete load
        // reaches Unload.
        if (sequence->IsLoaded() || sequence->m_pFrameLevels != nullptr) sequence->Unload();
    }
    Unlock();
}

// ---- Look-ups ----

int CWaveTableManager::GetWavetableIndexByName(const char* categoryAndName, bool fallBack) const {
    // The key is the hash of category and name together, in lower case, so case does not matter.
    // With fallBack a miss gives 0, which cannot be told from a real hit on the first table; pass
    // false to learn whether it exists.
    const uint64_t hash = CStringHelpers::GetHashCodeLowercase64(categoryAndName);
    m_MapLock.Lock();
    const int index = MapFind(m_TableByName, hash, fallBack);
    m_MapLock.Unlock();
    return index;
}

int CWaveTableManager::GetWavesequenceIndexByName(const char* categoryAndName, bool fallBack) const {
    const uint64_t hash = CStringHelpers::GetHashCodeLowercase64(categoryAndName);
    m_MapLock.Lock();
    const int index = MapFind(m_SequenceByName, hash, fallBack);
    m_MapLock.Unlock();
    return index;
}

int CWaveTableManager::GetWaveformIndexByChecksum64(int64_t checksum, bool fallBack) const {
    // The checksum is the id that AddFromReader took from the sound, not the checksum of a table.
    m_MapLock.Lock();
    const int index = MapFind(m_WaveformById64, checksum, fallBack);
    m_MapLock.Unlock();
    return index;
}

int CWaveTableManager::GetWavetableIndexByChecksum64(int64_t checksum, bool fallBack, int chunkVersion) const {
    m_MapLock.Lock();
    // Chunk versions up to 59 are matched against checksum B, and versions from 60 on against A.
    // Both maps are filled for every table, so either generation of checksum finds it.
    const int index = MapFind(chunkVersion < 60 ? m_TableByChecksumB : m_TableByChecksumA, checksum, fallBack);
    m_MapLock.Unlock();
    return index;
}

int CWaveTableManager::GetWavesequenceIndexByChecksum64(int64_t checksum, bool fallBack, int chunkVersion) const {
    m_MapLock.Lock();
    const int index = MapFind(chunkVersion < 60 ? m_SequenceByChecksumB : m_SequenceByChecksumA, checksum, fallBack);
    m_MapLock.Unlock();
    return index;
}

CPeriodicWaveTable* CWaveTableManager::GetWavetable(int index) const {
    return m_Tables.Get(GetPlayedIndex(false, index));
}

CWavesequence* CWaveTableManager::GetWavesequence(int index) const {
    return m_Wavesequences.Get(GetPlayedIndex(true, index));
}

// Maps any number to one that exists: with 10 entries, 12 and -1 both give 0. Only an empty list
// gives -1.
int CWaveTableManager::GetPlayedIndex(bool wavetable, int number) const {
    const int count = wavetable ? m_Wavesequences.Size() : m_Tables.Size();
    if (count <= 0) return -1;
    return number >= 0 && number < count ? number : 0;
}

// ---- LFO shapes ----

void CWaveTableManager::InitializeLFOWaveforms(int length) {
    // Builds the four shapes anew and frees the earlier ones, so pointers obtained from
    // GetLFOWaveform before this call must no longer be used. The shapes are not appended to the
    // waveform list, which keeps them out of the look-ups by checksum.
    if (length < 4) length = 4;
    // The position in this list is the number GetLFOWaveform takes, and it has to agree with the
    // cases of the switch below.
    static const char* const names[4] = {"Sine", "Triangle", "Square", "Sawtooth"};
    for (int i = 0; i < 4; ++i) {
        FreeWaveform(m_pLFOShapes[i]);
        SPeriodicWaveform* shape = NewRecord();
        CStringHelpers::CopyBounded(shape->m_szName, names[i], sizeof(shape->m_szName) - 1);
        shape->m_nLength = length;
        shape->m_nSamplingRate = 44100;
        shape->m_nSamplingInterval = 1;
        shape->m_nNumberOfWaveforms = 1;
        shape->m_nWaveformType = 1;
        shape->m_pSamples = shape->m_SamplesMemory.Allocate(length + 16);
        switch (i) {
            case 0: CWaveformGenerator::CreaveWaveformSine(shape->m_pSamples, length); break;
            case 1: CWaveformGenerator::CreateWaveformTriangle(shape->m_pSamples, length); break;
            case 2: CWaveformGenerator::CreaveWaveformSquare(shape->m_pSamples, length); break;
            default: CWaveformGenerator::CreateWaveformSawtooth(shape->m_pSamples, length); break;
        }
        shape->m_bSamplesLoaded = true;
        m_pLFOShapes[i] = shape;
    }
}

SPeriodicWaveform* CWaveTableManager::GetLFOWaveform(int index) {
    // An unknown number gives the sine.
    if (index < 0 || index > 3) index = 0;
    return m_pLFOShapes[index];
}

// ---- Worker ----

namespace {

// Plain functions, because the job table holds function pointers that cannot carry an object; the
// manager comes as an argument, and null is ignored.
void UnloadTablesHandler(CWaveTableManager* manager) {
    if (manager) manager->UnloadReleasedWavetables();
}

void UnloadSequencesHandler(CWaveTableManager* manager) {
    if (manager) manager->UnloadReleasedWavesequences();
}

void LoadChosenHandler(CWaveTableManager* manager, int kind, int index) {
    if (manager) manager->LoadChosenResource(kind, index);
}

}  // namespace

// Enters the manager's three jobs and leaves the other fields of the structure as they are, so
// that other owners can fill in theirs.
void CWaveTableManager::FillJobHandlers(SEngineJobHandlers* handlers) {
    if (handlers == nullptr) return;
    handlers->pUnloadReleasedWavetables = UnloadTablesHandler;
    handlers->pUnloadReleasedWavesequences = UnloadSequencesHandler;
    handlers->pLoadWaveResource = LoadChosenHandler;
}
