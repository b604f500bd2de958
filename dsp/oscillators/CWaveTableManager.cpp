// Start-up, catalogues, drawn waveforms, categories and archives of the waveform manager.
#include "dsp/oscillators/CWaveTableManager.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "dsp/core/CSynthTables.h"
#include "dsp/oscillators/CBuiltInLevelCache.h"
#include "dsp/oscillators/CFFTProcessor.h"
#include "dsp/oscillators/CPeriodicWaveTable.h"
#include "dsp/oscillators/CReSampler.h"
#include "dsp/oscillators/CWavReader.h"
#include "dsp/oscillators/CWavesequence.h"
#include "dsp/oscillators/FourPointRead.h"
#include "dsp/oscillators/SMultiSampleData.h"
#include "foundation/CCommonHelpers.h"
#include "foundation/CFileHelpers.h"
#include "foundation/CMyArchive.h"
#include "foundation/CSettings.h"
#include "foundation/CStringHelpers.h"
#include "platform/foundation/CFileReplacement.h"
#include "platform/foundation/COwnFolder.h"

// Builds what the waveform manager holds at start-up and writes the catalogues back. The
// constructor lays out the level lengths and starts, clears stale cache files, opens archives,
// then loads factory waveforms before user ones. A catalogue passes through ParseCatalogue into
// loose records, which AddCatalogueWaveforms numbers, maps and appends; folder and archive scans
// then add what the catalogue lacks, and SaveWaveforms writes the list out if it changed. A
// waveform is known by its index in m_Waveforms, so the order of these steps matters. The two
// static level tables and the live generations are shared by all managers of the process.
int32_t CWaveTableManager::sWaveformLengths[kLevelTableSize];
// Where each level's first point lies in a table's level storage, counted in floats and already
// past the pair copied in front of it. Entries beyond the last real level repeat that level's
// start.
int32_t CWaveTableManager::sWaveformStarts[kLevelTableSize];

namespace {

// A host whose settings version is lower has its cached files deleted and both catalogues rebuilt.
// Without a host this same number stands in for the version, so nothing then counts as old.
constexpr int kCurrentSettingsVersion = 154004;
const char* const kFactoryCatalogue = "MirovelFactoryWaveforms.xml";
const char* const kUserCatalogue = "MirovelUserWaveforms.xml";
const char* const kBuiltInLevels = "MirovelBuiltInLevels.bin";
// The files the manager keeps in the cache folder.
const char* const kCacheFiles[] = {kUserCatalogue, kFactoryCatalogue, kBuiltInLevels};
// The position in this array is also the shape number given to NewWaveform and the place
// IsBuiltInCatalogue expects in a catalogue. A new order here must be matched in the switch of
// NewWaveform, and it makes existing factory catalogues fail that check and be rebuilt.
const char* const kBuiltInNames[5] = {"Sine", "Triangle", "Square", "Sawtooth", "Saw Down"};

// The initialiser zeroes the whole buffer, so with at most 511 characters written the last byte
// still ends the string. A null host gives an empty string.
std::string GetLocation(const CWaveTableManagerHost* host, eSettingTypes kind) {
    char buffer[512] = "";
    if (host != nullptr) host->GetLocation(buffer, 511, kind);
    return buffer;
}

// The length is tested first because the subtraction is unsigned: for a text shorter than the
// suffix it would wrap to a huge position. The comparison is case-sensitive.
bool EndsWith(const std::string& text, const char* suffix) {
    const size_t n = strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

// For lists that own strings made with new char[]. Clearing the list afterwards keeps a second
// call from freeing the same strings again.
void FreeList(std::vector<char*>& list) {
    for (char* entry : list) delete[] entry;
    list.clear();
}

// Plain byte order, so that the indices ImportFolder hands out follow the names and not the order
// in which the file system lists them.
void SortList(std::vector<char*>& list) {
    std::sort(list.begin(), list.end(), [](const char* a, const char* b) { return strcmp(a, b) < 0; });
}

std::string Replace(std::string text, char from, char to) {
    std::replace(text.begin(), text.end(), from, to);
    return text;
}

// A missing host or settings file reads as 0, which the callers here take as "no rebuild forced".
int GetSettingInt(const CWaveTableManagerHost* host, const char* key) {
    CSettings* settings = host != nullptr ? host->GetSettingsFile() : nullptr;
    return settings ? settings->GetSettingInt(key) : 0;
}

void SetSettingInt(const CWaveTableManagerHost* host, const char* key, int value) {
    CSettings* settings = host != nullptr ? host->GetSettingsFile() : nullptr;
    if (settings) settings->SetSetting(key, value);
}

int Clamp(int value, int low, int high) { return value < low ? low : (value > high ? high : value); }

// The last generation handed to a manager of this process, and the generations of the managers
// that exist (0 in a free slot).
std::atomic<uint32_t> gLastGeneration{0};
std::atomic<uint32_t> gLiveGenerations[CWaveTableManager::kMaxLiveManagers];

// Going live swaps the first free slot from 0 to the generation; going away swaps the slot that
// holds the generation back to 0. The compare-and-swap lets managers on several threads claim
// slots without a lock, since a slot lost to another thread just moves the search on. If no slot
// matches, nothing is stored, so at most kMaxLiveManagers generations are live at once.
void SetLive(uint32_t generation, bool live) {
    for (std::atomic<uint32_t>& slot : gLiveGenerations) {
        uint32_t expected = live ? 0u : generation;
        if (slot.compare_exchange_strong(expected, live ? generation : 0u, std::memory_order_acq_rel)) return;
    }
}

}  // namespace

// ---- Construction ----

CWaveTableManager::CWaveTableManager(CWaveTableManagerHost* host)
    : m_pHost(host),
      m_nGeneration(gLastGeneration.fetch_add(1, std::memory_order_relaxed) + 1),
      m_bClosing(false),
      m_bUserCatalogueDirty(false),
      m_nLevels(0),
      m_nLevelStorageSize(0),
      m_pLFOShapes() {
    // Drawing segments and cutting single cycles read the curve and sinc tables.
    CSynthTables::InitializeStaticTables();
    m_pReSampler = std::make_unique<CReSampler>(32);
    m_pFFT = std::make_unique<CFFTProcessor>(kFFTLength);
    m_pDenseFFT = std::make_unique<CFFTProcessor>(kDenseFFTLength);
    // A real signal of N points has N / 2 + 1 distinct bins, counting the constant one and the
    // highest one.
    m_DenseSpectrum.assign(kDenseFFTLength / 2 + 1, SComplexNumber{0.0f, 0.0f});
    m_Gains.assign(2 * (kDenseFFTLength / 2 + 1), 0.0f);
    m_pWavReader = std::make_unique<CWavReader>();
    // Has to run before any table is made: it sets the level lengths, the storage size and the
    // work buffers that the later steps rely on.
    BuildLevelTables();
    m_CycleBuffer.assign(kFFTLength + 16, 0.0f);

    // Old cache files must go before either catalogue is looked for below, since a deleted
    // catalogue counts as missing and is then rebuilt.
    const int version = host ? host->GetSettingsVersion() : kCurrentSettingsVersion;
    DeleteTemporaryFiles(version < kCurrentSettingsVersion);
    InitializeLFOWaveforms(kLFOLength);
    // Archives come first because ParseCatalogue looks up archive entries by path and
    // ImportArchiveEntries walks the opened archives. Factory waveforms come before user ones so
    // that the five built-in shapes take indices 0 to 4.
    LoadArchives();
    LoadFactoryWaveforms();
    LoadUserWaveforms();
    InitializeWavetables(0);
    InitializeMultiSampleWavetables();
    LoadBuiltInTables();
    // Last on purpose: until the constructor is through, IsLive answers false for this generation.
    SetLive(m_nGeneration, true);
}

// Finds the five built-in tables by category and name, loads them with cached levels where the
// cache can be read, and takes a reference on each. A name without a table is left out, so the
// cache's level index follows the collected list and not kBuiltInNames.
void CWaveTableManager::LoadBuiltInTables() {
    std::vector<CPeriodicWaveTable*> tables;
    for (const char* name : kBuiltInNames) {
        const std::string key = std::string("Basic\\") + name;
        if (CPeriodicWaveTable* table = GetWavetable(GetWavetableIndexByName(key.c_str(), true)))
            tables.push_back(table);
    }
    // Every start of one program makes the same levels of them: the first keeps them in the
    // cache folder, the later ones read them back.
    CBuiltInLevelCache cache(GetLocation(m_pHost, eSettingCacheFolder) + "/" + kBuiltInLevels, tables,
                             GetLevelStorageSize());
    const bool cached = cache.Read();
    for (size_t i = 0; i < tables.size(); ++i) {
        tables[i]->Load(this, cached ? cache.GetLevels(i) : nullptr);
        tables[i]->AddReference();
    }
    // Only after the loop, when the tables have been loaded and there is something to keep.
    if (!cached) cache.Write();
}

// Tells whether a manager still exists without touching the manager itself, so a holder of a
// generation can ask after the object is gone. Generation 0 marks a free slot and is refused
// first, because it would otherwise match any empty slot. The acquire load pairs with the exchange
// in SetLive.
bool CWaveTableManager::IsLive(uint32_t generation) {
    if (generation == 0) return false;
    for (const std::atomic<uint32_t>& slot : gLiveGenerations)
        if (slot.load(std::memory_order_acquire) == generation) return true;
    return false;
}

CWaveTableManager::~CWaveTableManager() {
    // From here on no reader gives a reference back to this manager.
    SetLive(m_nGeneration, false);
    m_bClosing = true;
    Lock();
    for (int i = 0; i < m_Archives.Size(); ++i) delete m_Archives.Get(i);
    for (int i = 0; i < m_Categories.Size(); ++i) delete[] m_Categories.Get(i);
    for (int i = 0; i < m_Tables.Size(); ++i) {
        CPeriodicWaveTable* table = m_Tables.Get(i);
        if (table->m_pParent == nullptr) delete table;  // frame tables belong to their wavetable
    }
    for (int i = 0; i < m_Wavesequences.Size(); ++i) delete m_Wavesequences.Get(i);
    for (int i = 0; i < m_Waveforms.Size(); ++i) FreeWaveform(m_Waveforms.Get(i));
    // Taken by reference, so that setting shape to null clears the manager's own entry and not a
    // copy of it.
    for (SPeriodicWaveform*& shape : m_pLFOShapes) {
        FreeWaveform(shape);
        shape = nullptr;
    }
    ClearMultiSampleGroups();
    m_LevelBuffersMemory.clear();
    Unlock();
}

// Fills the static length and start tables, the work buffers, the gains that correct the read's
// frequency response, and the cleared spectra. Nothing here depends on the host or on loaded
// waveforms, so each manager writes the same values into the shared tables.
void CWaveTableManager::BuildLevelTables() {
    const int interval = kLevelInterval;
    const int last = 132 / interval;
    float c = 2048.0f;
    // The factor by which the base length shrinks from one level to the next: half an octave of
    // points for each octave of pitch. An interval of 3 semitones gives 2^(-1/8), about 0.917, and
    // last becomes 44, so there are 45 levels.
    const float b = exp2f(static_cast<float>(interval) * -0.5f / 12.0f);
    int32_t sum = 0;
    // Level j has about 2048 x 2^(-j / 8) points and partials up to about 870 x 2^(-j / 4). The
    // oscillator's read of a level of L points adds images of each partial n at (L -+ n) times
    // the pitch, which fold back between the harmonics: about 66 to 70 dB under it while n / L
    // stays below a quarter, but 44 dB at 0.3 and 14 dB at 0.425. The levels below kDenseLevels,
    // where n / L reaches 0.425 x 2^(-j / 8), hold twice the points, so that no level's partials
    // go above about 0.21 of its points. The levels from kLongLevels on, which high notes read
    // and where a bright wave's strong partials come within 1 / 15 of the points, hold twice the
    // points too. The read takes the length times a 20-bit cycle fraction in 32 bits: no level
    // holds more than kMaxLevelLength points.
    static_assert(kDenseFFTLength <= kMaxLevelLength);  // the longest level, level 0
    for (int j = 0; j <= last; ++j) {
        const int32_t factor = j < kDenseLevels ? kDenseFactor : j >= kLongLevels ? kLongFactor : 1;
        // Rounding up comes before the factor, so a lengthened level has a whole multiple of its
        // base length in points.
        const int32_t length = static_cast<int32_t>(ceilf(c)) * factor;
        sWaveformLengths[j] = length;
        // One pair before the level's first (a copy of its last) and four after it (its first
        // four again): a read takes the pairs from the one before its point to two after it.
        sWaveformStarts[j] = sum + 2;
        // Once the base length has come down to about 64 points it stops shrinking, and the
        // remaining levels keep that size.
        if (c > 64.0f) c *= b;
        // A point is stored as a pair, hence two floats each, with 2 floats in front and 8 behind.
        // A level of 100 points takes 2 + 200 + 8 = 210 floats, and the next level's first point
        // starts 210 floats, plus the change of nothing else, after this one's.
        sum += 2 + 2 * length + 8;
    }
    // Each level's own cycle, then the next level's at its build length.
    for (int j = 0; j < 2 * (last + 1); ++j) {
        // The buffers form two runs of last + 1: buffer j holds level j's own cycle and buffer j +
        // last + 1 the second one that belongs to level j. The modulo gives both the same build
        // length, and each has 16 spare floats at its end.
        m_LevelBuffersMemory.emplace_back(GetLevelBuildLength(j % (last + 1)) + 16);
        m_LevelBuffers.push_back(m_LevelBuffersMemory.back().Get());
    }
    constexpr int kBins = kFFTLength / 2 + 1;
    // One row of kBins gains per level, row j starting at j * kBins. Bins that the loop below does
    // not reach, the constant one and those above half the level's length, keep a gain of 1.
    m_ReadCompensation.assign(static_cast<size_t>(last + 1) * kBins, 1.0f);
    std::vector<double> response(kBins);
    for (int j = 0; j <= last; ++j) {
        const int length = sWaveformLengths[j];
        // The length the level would have without the dense factor. The long levels are not
        // divided, so their target response is that of their full length.
        const double former = static_cast<double>(length) / (j < kDenseLevels ? kDenseFactor : 1);
        // A cycle of L points holds no partial above L / 2, and the response array has room for
        // kBins values only, so the smaller of the two is the limit.
        const int bins = std::min(kBins, length / 2 + 1);
        fourpointread::Responses(1.0 / length, bins, response.data());
        float* gains = m_ReadCompensation.data() + static_cast<size_t>(j) * kBins;
        // Starts at 1 because x would be 0 for the constant bin and the quotient below undefined.
        for (int k = 1; k < bins; ++k) {
            const double x = M_PI * k / former;
            const double twoPoint = std::sin(x) / x;
            // The squared quotient is the response of straight-line reading between two points.
            // Dividing it by the four-point read's own response gives the gain that leaves a
            // partial as loud as a two-point read would. For k at a quarter of the former length x
            // is pi / 4, the quotient about 0.900 and its square about 0.811, so the partial ends
            // up near -1.8 dB.
            gains[k] = static_cast<float>(twoPoint * twoPoint / response[static_cast<size_t>(k)]);
        }
    }
    // Fills the rest of the fixed-size tables with the last level, so that an index past it still
    // leads to real storage. These entries add nothing to the storage size.
    for (int j = last + 1; j < kLevelTableSize; ++j) {
        sWaveformLengths[j] = sWaveformLengths[last];
        sWaveformStarts[j] = sWaveformStarts[last];
    }
    m_nLevels = last + 1;
    m_nLevelStorageSize = sum;
    // One spectrum more than there are levels, each cleared here because new does not promise
    // zeros for plain float members.
    for (int i = 0; i <= m_nLevels; ++i) {
        m_Spectra.emplace_back(new SComplexNumber[kFFTLength]);
        std::memset(m_Spectra.back().get(), 0, sizeof(SComplexNumber) * kFFTLength);
    }
}

// The zeroed record already means a file waveform (type 0) with no samples, no path and no archive
// entry, so callers set only what differs. RebuildWaveform depends on the null sample pointer to
// know that it must allocate.
SPeriodicWaveform* CWaveTableManager::NewRecord() const {
    SPeriodicWaveform* waveform = new SPeriodicWaveform();  // value-initialised: all zero
    waveform->m_nNumberOfWaveforms = 1;
    waveform->m_nSamplingRate = 44100;
    waveform->m_nSamplingInterval = kLevelInterval;
    return waveform;
}

void CWaveTableManager::FreeWaveform(SPeriodicWaveform* waveform) {
    if (waveform == nullptr) return;
    delete waveform;
}

// Takes ownership. If the list refuses the record it is freed here, so a caller must not read
// through its pointer before checking that it was stored. m_HasResource grows only on success and
// so keeps the same indices as m_Waveforms.
void CWaveTableManager::AppendWaveform(SPeriodicWaveform* waveform) {
    if (!m_Waveforms.Append(waveform)) {
        FreeWaveform(waveform);
        return;
    }
    m_HasResource.push_back(false);
}

// ---- Cache folders ----

void CWaveTableManager::DeleteTemporaryFiles(bool all) {
    // The caller passes all as true only when the settings are older than the current version.
    // Otherwise the finished cache files stay and only leftovers of broken-off writes are removed.
    const std::string cache = GetLocation(m_pHost, eSettingCacheFolder);
    if (all) {
        // Each only as the program's own file at its name: a folder, a pipe or a socket the user
        // put there is left with what it holds (the start's read tells it).
        for (const char* name : kCacheFiles) CFileReplacement::RemoveOwnName(cache + "/" + name);
    }
    // A write of one of them killed before its rename leaves its temporary file, which no later
    // write takes again: it goes at the next start, unless a live writer (another process on the
    // same cache) holds the folder.
    COwnFolder::CleanUp(cache, [](const std::string& name) {
        return std::any_of(std::begin(kCacheFiles), std::end(kCacheFiles),
                           [&name](const char* own) { return CFileReplacement::IsTemporaryNameOf(name, own); });
    });
    // No version of the program has written an entry into the wave caches, so whatever stands
    // in them is the user's: they are only looked at, at every start as the one after an older
    // version, and a link or anything else at their names is told, never emptied.
    for (eSettingTypes folder : {eSettingWavetableCacheFolder, eSettingWaveformCacheFolder})
        COwnFolder::CleanUp(GetLocation(m_pHost, folder), nullptr);
}

// ---- Drawn waveforms ----

void CWaveTableManager::CalculateWaveformChecksum(SPeriodicWaveform* waveform) {
    // A file waveform gets just this flag, 0 or 4. For a drawn one the segment count goes in above
    // it and the weighted segment sum from bit 9 up: a read-only shape of 4 segments starts as 4 |
    // 32 = 36, to which 512 times the sum is added.
    uint32_t id = static_cast<uint32_t>(waveform->m_bReadOnly ? 1 : 0) * 4u;
    if (waveform->m_nWaveformType == 1) {
        uint32_t s = 0;
        for (int j = 0; j < waveform->m_nSegmentCount && j < SPeriodicWaveform::kMaxSegments; ++j) {
            const SWaveformSegment& seg = waveform->m_Segments[j];
            // Computed unsigned, so negative levels and large sums wrap modulo 2^32 in a defined
            // way. The segment 0 to 8191 with slope 3071 and length 512 gives 0 + 16382 + 4096 +
            // 49136 = 69614.
            const uint32_t term = 5u * static_cast<uint32_t>(seg.m_nInitialValue) +
                                  2u * static_cast<uint32_t>(seg.m_nFinalValue) +
                                  8u * static_cast<uint32_t>(seg.m_nLength) + 16u * static_cast<uint32_t>(seg.m_nSlope);
            // The shift of 0 to 3 bits makes the sum depend on where a segment stands, so
            // exchanging two neighbours with different terms changes it. The weights repeat after
            // four segments.
            s += term << (j % 4);
        }
        id = (id | (static_cast<uint32_t>(waveform->m_nSegmentCount) * 8u)) + 512u * s;
    }
    waveform->m_nId = static_cast<int32_t>(id);
}

// Writes the segments one after another, each going from its initial to its final level along a
// curve blended from two neighbouring envelope curves. The caller must clear the samples first,
// since the segments may end before length. Drawing stops at length, however long the segments
// claim to be.
void CWaveTableManager::RebuildWaveformFromSegments(int count, const SWaveformSegment* segments, float* samples,
                                                    float gain, int length) {
    int position = 0;
    for (int s = 0; s < count; ++s) {
        const SWaveformSegment& seg = segments[s];
        // Levels run from -8191 to 8191, so dividing by 8192 keeps them just inside -1 to 1.
        const float p = static_cast<float>(seg.m_nInitialValue) / 8192.0f;
        const float q = static_cast<float>(seg.m_nFinalValue) / 8192.0f;
        const int n = seg.m_nLength;
        if (n == 1) {
            if (position < length) samples[position] += q;
            continue;
        }
        // Must stand before the division by n below.
        if (n <= 0) continue;
        // The clamp keeps both curve indices in range: the highest slope, 8191, gives curves 7 and
        // 8. The remainder is the blend weight, so 4095 gives curves 3 and 4 at 1023 / 1024, which
        // is almost wholly curve 4.
        const int slope = Clamp(seg.m_nSlope, 0, 8191);
        const float* a = CSynthTables::EnvelopeCurves[slope / 1024];
        const float* b = CSynthTables::EnvelopeCurves[slope / 1024 + 1];
        const float w = static_cast<float>(slope % 1024) / 1024.0f;
        // The curve is walked in steps of 1 / 256 of a curve point, 1024 * 256 = 262144 steps for
        // the whole segment. With n = 2048 a sample moves 128 steps: sample 1 lies at point 0 with
        // fraction 0.5, sample 3 at point 1 with fraction 0.5. Since k stays below n, point is at
        // most 1023 and point + 1 at most 1024.
        const double perSample = 262144.0 / n;
        for (int k = 0; k < n && position < length; ++k, ++position) {
            const int t = static_cast<int>(k * perSample);
            const int point = t >> 8;
            const float fraction = static_cast<float>(t & 255) / 256.0f;
            const float at = a[point] + fraction * (a[point + 1] - a[point]);
            const float bt = b[point] + fraction * (b[point + 1] - b[point]);
            const float va = p + (q - p) * at;
            const float vb = p + (q - p) * bt;
            samples[position] = (va + w * (vb - va)) * gain;
        }
    }
}

void CWaveTableManager::RebuildWaveform(SPeriodicWaveform* waveform) {
    if (waveform == nullptr) return;
    const int length = waveform->m_nLength > 0 ? waveform->m_nLength : 0;
    // Allocated once, with 16 floats beyond the cycle. A later call reuses the memory, so
    // m_nLength must not grow once the samples exist.
    if (waveform->m_pSamples == nullptr) waveform->m_pSamples = waveform->m_SamplesMemory.Allocate(length + 16);
    if (waveform->m_nWaveformType == 1) {
        // Needed on every rebuild: segments may cover less than the cycle, and a one-point segment
        // adds to what is already there.
        std::memset(waveform->m_pSamples, 0, sizeof(float) * static_cast<size_t>(length));
        RebuildWaveformFromSegments(waveform->m_nSegmentCount, waveform->m_Segments, waveform->m_pSamples, 0.707f,
                                    length);
    }
    // The cycle's beginning is repeated behind its end, so a read running up to 16 samples over
    // still finds the right values. The modulo serves cycles shorter than that: with 8 samples, k
    // = 9 copies sample 1.
    for (int k = 0; k < 16; ++k)
        waveform->m_pSamples[length + k] = length > 0 ? waveform->m_pSamples[k % length] : 0.0f;
    CalculateWaveformChecksum(waveform);
}

// Draws one of the basic shapes, enters it in the id map and the waveform list, and makes and
// initialises its table. The manager owns the result; null means the list took no more and the
// record is already freed.
SPeriodicWaveform* CWaveTableManager::NewWaveform(const char* name, int shape, const char* category, int samplingRate,
                                                  int length, int samplingInterval, bool readOnly) {
    // Below 8 the segments would degenerate: the quarters need at least a point or two, and the
    // ramps use length - 4. At 8 a quarter is 2 points and the long ramp 4.
    if (length < 8) length = 8;
    SPeriodicWaveform* waveform = NewRecord();
    waveform->m_nWaveformType = 1;
    waveform->m_nNumberOfWaveforms = 1;
    waveform->m_bSamplesLoaded = true;
    waveform->m_nSamplingRate = samplingRate;
    waveform->m_nLength = length;
    waveform->m_nSamplingInterval = samplingInterval;
    waveform->m_bReadOnly = readOnly;
    CStringHelpers::CopyBounded(waveform->m_szName, name, sizeof(waveform->m_szName) - 1);
    CStringHelpers::CopyBounded(waveform->m_szCategory, category, sizeof(waveform->m_szCategory) - 1);
    waveform->m_nCategoryIndex = AddWaveformCategory(waveform->m_szCategory);
    const int q = length / 4;
    SWaveformSegment* s = waveform->m_Segments;
    switch (shape) {
        // Both shapes go up, back to zero, down and back to zero in four quarters. They differ
        // only in the curves: shape 0 bends its rise and its fall differently, shape 1 uses the
        // same slope for both.
        case 0:
        case 1: {
            const int rise = shape == 0 ? 3071 : 4095;
            const int fall = shape == 0 ? 5119 : 4095;
            s[0] = {0, 8191, rise, q};
            s[1] = {8191, 0, fall, q};
            s[2] = {0, -8191, rise, q};
            s[3] = {-8191, 0, fall, q};
            waveform->m_nSegmentCount = 4;
            break;
        }
        // The slopes at the two ends of the range pick the outermost curves, the first for leaving
        // zero and the last for returning to it.
        case 2:
            s[0] = {0, 8191, 0, q};
            s[1] = {8191, 0, 8191, q};
            s[2] = {0, -8191, 0, q};
            s[3] = {-8191, 0, 8191, q};
            waveform->m_nSegmentCount = 4;
            break;
        // The ramp takes all but the last four samples, which lead back to the start level. For
        // 2048 samples that is 2044 up and 4 down; the default case below mirrors it.
        case 3:
            s[0] = {-8191, 8191, 4095, length - 4};
            s[1] = {8191, -8191, 4095, 4};
            waveform->m_nSegmentCount = 2;
            break;
        default:
            s[0] = {8191, -8191, 4095, length - 4};
            s[1] = {-8191, 8191, 4095, 4};
            waveform->m_nSegmentCount = 2;
            break;
    }
    RebuildWaveform(waveform);
    // A new drawn waveform has its checksum as its 64-bit id too, so this has to follow
    // RebuildWaveform, which computes it.
    waveform->m_nId64 = static_cast<int64_t>(waveform->m_nId);
    // The list appends at its end, so its size before the append is the index the waveform will
    // get.
    const int index = m_Waveforms.Size();
    {
        m_MapLock.Lock();
        // Assignment lets the newest waveform with this id win, while AddCatalogueWaveforms keeps
        // the first one.
        m_WaveformById64[waveform->m_nId64] = index;
        m_MapLock.Unlock();
    }
    AppendWaveform(waveform);
    // Tells whether the append worked. After a refusal waveform points to freed memory, so it is
    // compared here but not read through.
    if (m_Waveforms.Get(index) != waveform) return nullptr;
    CPeriodicWaveTable* table = MakeTable(waveform, 0, nullptr, waveform->m_szName, waveform->m_nLength);
    m_HasResource[static_cast<size_t>(index)] = true;
    InitializeWaveTable(table, true);
    return waveform;
}

// ---- Categories ----

int CWaveTableManager::AddWaveformCategory(const char* category) {
    // Makes the call safe to repeat: a name already known gives its old index. The lookup compares
    // 127 characters, as many as the copy below keeps, so an overlong name finds its shortened
    // copy again.
    const int existing = GetWaveformCategoryIndex(category);
    if (existing >= 0) return existing;
    char* copy = new char[128];
    CStringHelpers::CopyBounded(copy, category, 127);
    const int index = m_Categories.Size();
    if (!m_Categories.Append(copy)) {
        delete[] copy;
        return 0;
    }
    return index;
}

// Compares case-sensitively over the first 127 characters and returns -1 if there is no match. A
// null category is looked up as the empty one.
int CWaveTableManager::GetWaveformCategoryIndex(const char* category) const {
    const char* text = category ? category : "";
    const int count = m_Categories.Size();
    for (int i = 0; i < count; ++i)
        if (strncmp(m_Categories.Get(i), text, 127) == 0) return i;
    return -1;
}

// ---- Archives ----

bool CWaveTableManager::AddArchive(const char* path) {
    if (path == nullptr || path[0] == '\0') return false;
    char name[512];
    // Archives are told apart by file name, not by path, so the same name in a second folder is
    // not opened again. The folder order in LoadArchives therefore decides which copy is used.
    CFileHelpers::GetFileName(path, name, true, sizeof(name));
    const int count = m_Archives.Size();
    for (int i = 0; i < count; ++i) {
        char other[512];
        CFileHelpers::GetFileName(m_Archives.Get(i)->GetPath(), other, true, sizeof(other));
        if (strcmp(other, name) == 0) return false;
    }
    CMyArchive* archive = new CMyArchive(path, true);
    if (!m_Archives.Append(archive)) {
        delete archive;
        return false;
    }
    return true;
}

// Matches the path exactly as it was given to AddArchive, over at most 511 characters. A null
// result is normal, for instance when the archive was not found at this start.
CMyArchive* CWaveTableManager::GetArchive(const char* path) const {
    if (path == nullptr) return nullptr;
    const int count = m_Archives.Size();
    for (int i = 0; i < count; ++i)
        if (strncmp(m_Archives.Get(i)->GetPath(), path, 511) == 0) return m_Archives.Get(i);
    return nullptr;
}

// Appends to folders without clearing it. The raw strings are copied before the list that owns
// them is freed.
void CWaveTableManager::CollectExpansionFolders(std::vector<std::string>& folders) const {
    const char* root = m_pHost ? m_pHost->GetExpansionsRootFolder() : "";
    if (root == nullptr || root[0] == '\0') return;
    std::vector<char*> list;
    CFileHelpers::GetSubDirectories(root, list, true);
    for (char* entry : list) folders.emplace_back(entry);
    FreeList(list);
}

// Gathers the folders in order of precedence: factory, then user waveforms, expansions root and
// presets, then each expansion and its Samples folder. AddArchive skips names it already has, so
// overlapping folders do no harm.
void CWaveTableManager::LoadArchives() {
    std::vector<std::string> folders;
    const std::string factory = GetLocation(m_pHost, eSettingFactoryWaveformsFolder);
    if (CFileHelpers::DirectoryExists(factory.c_str())) folders.push_back(factory);
    for (eSettingTypes kind : {eSettingUserWaveformsFolder, eSettingExpansionsRootFolder, eSettingPresetsFolder}) {
        const std::string folder = GetLocation(m_pHost, kind);
        if (!folder.empty() && CFileHelpers::DirectoryExists(folder.c_str())) folders.push_back(folder);
    }
    std::vector<std::string> expansions;
    CollectExpansionFolders(expansions);
    for (const std::string& expansion : expansions) {
        if (CFileHelpers::DirectoryExists(expansion.c_str())) folders.push_back(expansion);
        const std::string samples = expansion + "/Samples";
        if (CFileHelpers::DirectoryExists(samples.c_str())) folders.push_back(samples);
    }
    for (const std::string& folder : folders) {
        std::vector<char*> files;
        CFileHelpers::GetFilesUnderDirectory(folder.c_str(), "tvar", files);
        for (char* file : files) AddArchive(file);
        FreeList(files);
    }
}

// ---- Catalogues ----

bool CWaveTableManager::ParseCatalogue(const char* path, bool factory, std::vector<SPeriodicWaveform*>& out) {
    // The records put into out belong to the caller and are not yet in the list or the maps;
    // AddCatalogueWaveforms or FreeWaveform has to take each of them. On false nothing has been
    // added to out.
    tinyxml2::XMLDocument document;
    // A catalogue is the program's own, read only at its own name.
    if (path == nullptr || !CFileHelpers::LoadOwnXmlFile(path, document)) return false;
    const tinyxml2::XMLElement* root = document.FirstChildElement();
    // Goes by position, not by element name: the entries are the children of the root's first
    // child, which is the nesting SaveWaveforms writes.
    const tinyxml2::XMLElement* list = root ? root->FirstChildElement() : nullptr;
    if (list == nullptr) return false;
    for (const tinyxml2::XMLElement* e = list->FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) {
        const int type = e->IntAttribute("waveformType", 0);
        const char* filePath = e->Attribute("filePath");
        SPeriodicWaveform* waveform = NewRecord();
        TArchiveFileDataV2* entry = nullptr;
        int64_t sizeLimit = 0;
        if (type == 0 && filePath != nullptr && filePath[0] != '\0') {
            // One look at the file: only an empty size needs a second to tell empty from gone.
            sizeLimit = CFileHelpers::GetFileSize(filePath);
            if (sizeLimit <= 0 && !CFileHelpers::FileExists(filePath)) {
                FreeWaveform(waveform);
                continue;
            }
            if (EndsWith(filePath, "tvar")) {
                CMyArchive* archive = GetArchive(filePath);
                const char* name = e->Attribute("name");
                if (archive != nullptr && name != nullptr) {
                    // SaveWaveforms stores the archive's path and the waveform's name, so the
                    // entry is found again by that name with .wav added. The size limit then
                    // becomes the entry's own size, not that of the whole archive.
                    const std::string entryName = std::string(name) + ".wav";
                    const int index = archive->GetFileIndex(entryName.c_str());
                    entry = index >= 0 ? archive->GetFile(index) : nullptr;
                    if (entry != nullptr) sizeLimit = entry->m_nSize;
                }
            }
            CStringHelpers::CopyBounded(waveform->m_szFilePath, filePath, sizeof(waveform->m_szFilePath) - 1);
            waveform->m_nFilePathHash = static_cast<int32_t>(
                e->UnsignedAttribute("filePathHash", CStringHelpers::GetHashCodeLowercase(waveform->m_szFilePath)));
            waveform->m_pArchiveEntry = entry;
        }
        waveform->m_bReadOnly = strcmp(e->Attribute("isReadOnly") ? e->Attribute("isReadOnly") : "", "true") == 0;
        waveform->m_bFactory = factory;
        waveform->m_nWaveformType = type == 1 ? 1 : 0;
        waveform->m_nSamplingRate = e->IntAttribute("samplingRate", 0);
        if (waveform->m_nSamplingRate <= 0) waveform->m_nSamplingRate = 44100;
        // For a drawn waveform RebuildWaveform later replaces m_nId with the computed checksum.
        // m_nId64 stays as read and is the key of the id map.
        waveform->m_nId = e->IntAttribute("id", 0);
        const char* id64 = e->Attribute("id64");
        waveform->m_nId64 = id64 ? CStringHelpers::ConvertStringToInt64(id64) : 0;
        // A missing attribute reads as 0 and so gets the default as well. The upper bound is the
        // same 132 that BuildLevelTables divides into levels.
        waveform->m_nSamplingInterval = e->IntAttribute("samplingInterval", 0);
        if (waveform->m_nSamplingInterval < 1 || waveform->m_nSamplingInterval > 132)
            waveform->m_nSamplingInterval = kLevelInterval;
        CStringHelpers::CopyBounded(waveform->m_szName, e->Attribute("name"), sizeof(waveform->m_szName) - 1);
        CStringHelpers::CopyBounded(waveform->m_szCategory, e->Attribute("category"),
                                    sizeof(waveform->m_szCategory) - 1);
        waveform->m_nRootNote = CFileHelpers::ParseNoteNumberFromFileName(waveform->m_szName, 32, 0);
        if (waveform->m_nWaveformType == 0) {
            // A file's frames cannot outnumber its bytes; the length follows from the frames.
            int frames = e->IntAttribute("numberOfWaveforms", 1);
            int64_t limit = sizeLimit > 0 ? sizeLimit : 1;
            if (limit > kMaxFramesPerFile) limit = kMaxFramesPerFile;
            // A count of 0 or less becomes 1, and a file of 1000 bytes that claims 4000 frames
            // gets at most 1000. The bound comes before the multiplication by kFFTLength, which a
            // raw value from the catalogue could overflow.
            frames = static_cast<int>(std::clamp<int64_t>(frames, 1, limit));
            waveform->m_nNumberOfWaveforms = frames;
            waveform->m_nLength = frames * kFFTLength;
        } else {
            waveform->m_nNumberOfWaveforms = 1;
            waveform->m_nLength = Clamp(e->IntAttribute("length", 0), 8, 1 << 20);
            const tinyxml2::XMLElement* segments = e->FirstChildElement("Segments");
            // Bounds the index into the fixed m_Segments array, whatever count the catalogue
            // states.
            int count = segments ? Clamp(segments->IntAttribute("count", 0), 0, SPeriodicWaveform::kMaxSegments) : 0;
            int read = 0;
            int used = 0;
            for (const tinyxml2::XMLElement* s = segments ? segments->FirstChildElement("Segment") : nullptr;
                 s != nullptr && read < count; s = s->NextSiblingElement("Segment")) {
                SWaveformSegment& seg = waveform->m_Segments[read++];
                // Each length is cut to what the cycle has left. In a cycle of 2048, segments of
                // 1500 and 1000 become 1500 and 548, and later ones get 0, which the drawing
                // skips.
                seg.m_nLength = Clamp(s->IntAttribute("length", 0), 0, waveform->m_nLength - used);
                seg.m_nSlope = Clamp(s->IntAttribute("slope", 0), 0, 8191);
                seg.m_nInitialValue = Clamp(s->IntAttribute("initialValue", 0), -8191, 8191);
                seg.m_nFinalValue = Clamp(s->IntAttribute("finalValue", 0), -8191, 8191);
                // One-point segments take no room, just as RebuildWaveformFromSegments does not
                // move on after them.
                if (seg.m_nLength > 1) used += seg.m_nLength;
            }
            waveform->m_nSegmentCount = read;  // the count the file really holds
        }
        out.push_back(waveform);
    }
    return true;
}

// Hashes category\name, the form in which LoadBuiltInTables asks for its tables. The buffer fits
// exactly: 255 + 1 + 255 characters and the terminator make 512. Null parts count as empty.
uint64_t CWaveTableManager::NameKeyHash(const char* category, const char* name) {
    char key[512];
    const size_t c = category != nullptr ? strnlen(category, 255) : 0;
    const size_t n = name != nullptr ? strnlen(name, 255) : 0;
    if (c > 0) std::memcpy(key, category, c);
    // The separator keeps pairs such as "ab" with "c" and "a" with "bc" from giving the same key.
    key[c] = '\\';
    if (n > 0) std::memcpy(key + c + 1, name, n);
    key[c + 1 + n] = '\0';
    return CStringHelpers::GetHashCodeLowercase64(key);
}

// Makes the base, a dot and the decimal number without any allocation: "Saw" and 120 give
// "Saw.120". What exceeds 95 characters is cut, so a very long base can lose the number.
void CWaveTableManager::FrameName(char (&out)[96], const char* base, int number) {
    // The number's digits, last first.
    char digits[12];
    int count = 0;
    // The test count == 0 gives the number 0 its one digit. Negative numbers are written as 0, and
    // an unsigned 32-bit value needs at most 10 of the 12 places.
    for (unsigned v = number < 0 ? 0u : static_cast<unsigned>(number); count == 0 || v > 0; v /= 10)
        digits[count++] = static_cast<char>('0' + v % 10);
    const size_t room = sizeof(out) - 1;
    size_t at = base != nullptr ? strnlen(base, room) : 0;
    if (at > 0) std::memcpy(out, base, at);
    if (at < room) out[at++] = '.';
    while (count > 0 && at < room) out[at++] = digits[--count];
    out[at] = '\0';
}

// Takes ownership of the sequence, which must not be used afterwards unless it is known to be
// stored. With assign the new sequence replaces earlier ones with equal checksums or name in the
// maps; without it the earlier ones keep their place.
void CWaveTableManager::RegisterWavesequence(CWavesequence* sequence, bool assign) {
    const int index = m_Wavesequences.Size();
    sequence->m_nIndex = index;
    // Has to come before the map entries, whose keys are the checksums it sets.
    CalculateWavesequenceChecksum(sequence);
    const uint64_t nameHash = NameKeyHash(sequence->m_szCategory, sequence->m_szName);
    m_MapLock.Lock();
    if (assign) {
        m_SequenceByChecksumA[sequence->m_nChecksumA] = index;
        m_SequenceByChecksumB[sequence->m_nChecksumB] = index;
        m_SequenceByName[nameHash] = index;
    } else {
        m_SequenceByChecksumA.emplace(sequence->m_nChecksumA, index);
        m_SequenceByChecksumB.emplace(sequence->m_nChecksumB, index);
        m_SequenceByName.emplace(nameHash, index);
    }
    m_MapLock.Unlock();
    if (!m_Wavesequences.Append(sequence)) delete sequence;
}

bool CWaveTableManager::LoadWaveforms(const char* path, bool factory) {
    std::vector<SPeriodicWaveform*> parsed;
    if (!ParseCatalogue(path, factory, parsed)) return false;
    AddCatalogueWaveforms(parsed);
    return true;
}

// Takes over the parsed records in catalogue order, which fixes their indices; the vector is left
// empty so that the caller cannot free them again.
void CWaveTableManager::AddCatalogueWaveforms(std::vector<SPeriodicWaveform*>& waveforms) {
    for (SPeriodicWaveform* waveform : waveforms) {
        const int index = m_Waveforms.Size();
        waveform->m_nCategoryIndex = AddWaveformCategory(waveform->m_szCategory);
        m_MapLock.Lock();
        // The last waveform with a given path hash wins here, but the first with a given id below.
        // As the factory catalogue is loaded first, its waveforms keep their ids against user
        // ones.
        if (waveform->m_szFilePath[0] != '\0')
            m_WaveformByPathHash[static_cast<uint32_t>(waveform->m_nFilePathHash)] = index;
        m_WaveformById64.emplace(waveform->m_nId64, index);
        m_MapLock.Unlock();
        // Drawn waveforms get their samples at once, since the segments are all they need. File
        // waveforms stay marked as not loaded.
        if (waveform->m_nWaveformType == 1) {
            RebuildWaveform(waveform);
            waveform->m_bSamplesLoaded = true;
        }
        AppendWaveform(waveform);
    }
    waveforms.clear();
}

// Writes the waveforms whose factory flag matches, so the two catalogues share one list but not
// their entries. The samples are not stored: drawn shapes are rebuilt from their segments and the
// others refer to their file.
bool CWaveTableManager::SaveWaveforms(const char* path, bool factory) {
    tinyxml2::XMLDocument document;
    tinyxml2::XMLElement* root = document.NewElement("WaveTableConfiguration");
    document.InsertEndChild(root);
    tinyxml2::XMLElement* list = document.NewElement("Waveforms");
    root->InsertEndChild(list);
    const int count = m_Waveforms.Size();
    for (int i = 0; i < count; ++i) {
        const SPeriodicWaveform* w = m_Waveforms.Get(i);
        if (w->m_bFactory != factory) continue;
        tinyxml2::XMLElement* e = document.NewElement("Waveform");
        // Room for the longest 64-bit value, a sign and 19 digits, with its terminator. The id is
        // written as text and read back by ConvertStringToInt64.
        char id64[24];
        CStringHelpers::ConvertInt64ToString(w->m_nId64, id64);
        e->SetAttribute("id", w->m_nId);
        e->SetAttribute("id64", id64);
        e->SetAttribute("name", w->m_szName);
        e->SetAttribute("category", w->m_szCategory);
        e->SetAttribute("length", w->m_nLength);
        e->SetAttribute("samplingRate", w->m_nSamplingRate);
        e->SetAttribute("samplingInterval", w->m_nSamplingInterval);
        e->SetAttribute("waveformType", w->m_nWaveformType);
        e->SetAttribute("numberOfWaveforms", w->m_nNumberOfWaveforms);
        e->SetAttribute("isReadOnly", w->m_bReadOnly ? "true" : "false");
        if (w->m_nWaveformType == 1) {
            tinyxml2::XMLElement* segments = document.NewElement("Segments");
            segments->SetAttribute("count", w->m_nSegmentCount);
            for (int s = 0; s < w->m_nSegmentCount; ++s) {
                tinyxml2::XMLElement* seg = document.NewElement("Segment");
                seg->SetAttribute("length", w->m_Segments[s].m_nLength);
                seg->SetAttribute("slope", w->m_Segments[s].m_nSlope);
                seg->SetAttribute("initialValue", w->m_Segments[s].m_nInitialValue);
                seg->SetAttribute("finalValue", w->m_Segments[s].m_nFinalValue);
                segments->InsertEndChild(seg);
            }
            e->InsertEndChild(segments);
        } else if (w->m_szFilePath[0] != '\0') {
            e->SetAttribute("filePath", w->m_szFilePath);
            e->SetAttribute("filePathHash", w->m_nFilePathHash);
        }
        list->InsertEndChild(e);
    }
    // The app and a render may start together: the other sees the old catalogue or the new one.
    // A cache of the program's own: a link at its name is replaced, never written through.
    return path != nullptr && CFileHelpers::ReplaceOwnXmlFile(path, document);
}

void CWaveTableManager::SaveUserWaveforms() {
    // Additions only set the flag, so several of them can share one write.
    if (!m_bUserCatalogueDirty) return;
    const std::string path = GetLocation(m_pHost, eSettingCacheFolder) + "/" + kUserCatalogue;
    SaveWaveforms(path.c_str(), false);
    m_bUserCatalogueDirty = false;
}

// ---- Scans ----

bool CWaveTableManager::IsBuiltInCatalogue(const std::vector<SPeriodicWaveform*>& waveforms) const {
    // Checked first because the loop reads the first five records. Their order counts too, since
    // tables 0 to 4 are expected to be the built-in shapes.
    if (waveforms.size() < 5) return false;
    for (int i = 0; i < 5; ++i) {
        const SPeriodicWaveform* w = waveforms[static_cast<size_t>(i)];
        if (w->m_nWaveformType != 1 || strcmp(w->m_szCategory, "Basic") != 0 ||
            strcmp(w->m_szName, kBuiltInNames[i]) != 0)
            return false;
    }
    return true;
}

// categoryRule: 0 factory ("/" separators), 1 installed user folder ("\" separators),
// 2 app-group waveforms, 3 online library.
void CWaveTableManager::ImportFolder(const char* folder, bool includeOwnFiles, bool factory, int categoryRule,
                                     bool& changed) {
    std::vector<char*> folders;
    if (includeOwnFiles) {
        // Copied to the heap because FreeList below releases every entry of folders with delete[].
        char* own = new char[512];
        CStringHelpers::CopyBounded(own, folder, 511);
        folders.push_back(own);
    }
    std::vector<char*> subFolders;
    CFileHelpers::GetSubDirectories(folder, subFolders, 512, 1, 4);
    SortList(subFolders);
    for (char* sub : subFolders) {
        // Folders of the program's own caches are not sources of waveforms. Their strings are
        // freed here, as they never reach the list that FreeList clears.
        if (strstr(sub, "WaveformCache") != nullptr || strstr(sub, "WavetableCache") != nullptr) {
            delete[] sub;
            continue;
        }
        // Ownership moves to folders. subFolders still holds the same pointers and must not be
        // freed as well.
        folders.push_back(sub);
    }
    std::vector<char*> files;
    for (char* f : folders) {
        CFileHelpers::GetFilesUnderDirectory(f, "wav", files);
        CFileHelpers::GetFilesUnderDirectory(f, "aif", files);
    }
    FreeList(folders);
    SortList(files);
    const std::string appGroup = GetLocation(m_pHost, eSettingAppGroupFolder);
    for (char* file : files) {
        // Files the catalogue already brought in are skipped, so an unchanged folder adds nothing
        // and causes no new write.
        if (WaveformExistsInMetadata(file)) continue;
        char directory[512];
        CFileHelpers::GetFilePath(file, directory, sizeof(directory));
        char relative[512];
        CFileHelpers::GetSubDirectoryName(directory, folder, relative, sizeof(relative));
        std::string category;
        if (categoryRule == 0) {
            category = relative;
        } else if (categoryRule == 1) {
            category = Replace(relative, '/', '\\');
        } else {
            // With categoryRule 3, Bass/Deep becomes Public\Bass\Deep. With rule 2 it becomes
            // Bass\Deep if the app group's Presets folder has a Bass/Deep too, and otherwise gets
            // the user name in front. The 127 characters match the length at which categories are
            // compared.
            std::string sub = Replace(relative, '/', '\\').substr(0, 127);
            if (categoryRule == 3) {
                category = sub.empty() ? "Public" : "Public\\" + sub;
            } else if (sub.empty()) {
                category = "";
            } else if (CFileHelpers::DirectoryExists((appGroup + "/Presets/" + relative).c_str())) {
                category = sub;
            } else {
                const char* user = m_pHost ? m_pHost->GetUserName() : "";
                category = std::string(user) + "\\" + sub;
            }
        }
        // The growth of the list, not a return value, shows whether the file was really added; one
        // that was not leaves changed as it is.
        const int before = m_Waveforms.Size();
        LoadWaveFile(file, category.c_str(), factory);
        if (m_Waveforms.Size() > before) changed = true;
    }
    FreeList(files);
}

// Called once for factory and once for user entries; the entry's flag decides which call takes it,
// so none is loaded by both. Returns whether the list grew.
bool CWaveTableManager::ImportArchiveEntries(bool factory) {
    bool changed = false;
    const int archives = m_Archives.Size();
    for (int a = 0; a < archives; ++a) {
        CMyArchive* archive = m_Archives.Get(a);
        for (int i = 0; i < archive->GetNumberOfFiles(); ++i) {
            TArchiveFileDataV2* entry = archive->GetFile(i);
            if (entry == nullptr || entry->m_nKind != TArchiveFileDataV2::kKindWaveform) continue;
            if ((entry->m_nFlag != 0) != factory) continue;
            const int before = m_Waveforms.Size();
            LoadWaveFile(entry);
            if (m_Waveforms.Size() > before) changed = true;
        }
    }
    return changed;
}

// Brings in the factory catalogue or draws the five built-in shapes anew, then scans the factory
// folder and the archives. It must run while m_Waveforms is still empty, or the built-in shapes
// would not get indices 0 to 4.
void CWaveTableManager::LoadFactoryWaveforms() {
    const std::string catalogue = GetLocation(m_pHost, eSettingCacheFolder) + "/" + kFactoryCatalogue;
    const int version = m_pHost ? m_pHost->GetSettingsVersion() : kCurrentSettingsVersion;
    const bool missing = !CFileHelpers::FileExists(catalogue.c_str());
    bool rebuild = version < kCurrentSettingsVersion ||
                   GetSettingInt(m_pHost, "Force Rebuilding of Factory Waveforms") != 0 || missing;
    std::vector<SPeriodicWaveform*> parsed;
    if (!rebuild) {
        // A catalogue that does not begin with the five built-in waveforms cannot give tables
        // 0 to 4; it is rebuilt.
        if (!ParseCatalogue(catalogue.c_str(), true, parsed) || !IsBuiltInCatalogue(parsed)) rebuild = true;
    }
    // Cleared as soon as it has been read into rebuild, so one request forces one rebuild.
    SetSettingInt(m_pHost, "Force Rebuilding of Factory Waveforms", 0);
    if (rebuild) {
        // A catalogue that parsed but failed the check leaves records that no list owns yet, so
        // they are freed here.
        for (SPeriodicWaveform* w : parsed) FreeWaveform(w);
        parsed.clear();
        for (int shape = 0; shape < 5; ++shape) {
            SPeriodicWaveform* w =
                NewWaveform(kBuiltInNames[shape], shape, "Basic", 44100, kFFTLength, kLevelInterval, true);
            // NewWaveform does not set this flag, and SaveWaveforms would leave the shapes out of
            // the factory catalogue without it.
            if (w) w->m_bFactory = true;
        }
    } else {
        AddCatalogueWaveforms(parsed);
    }
    bool changed = false;
    const std::string folder = GetLocation(m_pHost, eSettingFactoryWaveformsFolder);
    if (CFileHelpers::DirectoryExists(folder.c_str())) ImportFolder(folder.c_str(), false, true, 0, changed);
    ImportArchiveEntries(true);
    if (rebuild || changed) SaveWaveforms(catalogue.c_str(), true);
}

// Loads the user catalogue unless it has to be rebuilt, then adds new files from the installed
// folder, the expansions, the app group and the online library, and last the archives' user
// entries. On a rebuild the same scans find everything afresh, because no user file is known yet.
void CWaveTableManager::LoadUserWaveforms() {
    const std::string catalogue = GetLocation(m_pHost, eSettingCacheFolder) + "/" + kUserCatalogue;
    const int version = m_pHost ? m_pHost->GetSettingsVersion() : kCurrentSettingsVersion;
    const bool missing = !CFileHelpers::FileExists(catalogue.c_str());
    const bool rebuild = version < kCurrentSettingsVersion ||
                         GetSettingInt(m_pHost, "Force Rebuilding of User Waveforms") != 0 || missing;
    // One that is there and cannot be read (a link, which is no catalogue of the program's, or
    // another file's bytes at its name) is written afresh, as a missing one is.
    const bool unread = !rebuild && !LoadWaveforms(catalogue.c_str(), false);
    SetSettingInt(m_pHost, "Force Rebuilding of User Waveforms", 0);

    bool changed = false;
    const std::string installed = GetLocation(m_pHost, eSettingUserWaveformsFolder);
    if (CFileHelpers::DirectoryExists(installed.c_str())) ImportFolder(installed.c_str(), false, false, 1, changed);

    std::vector<std::string> expansions;
    CollectExpansionFolders(expansions);
    for (const std::string& expansion : expansions) {
        const std::string waveforms = expansion + "/Waveforms";
        if (!CFileHelpers::DirectoryExists(waveforms.c_str())) continue;
        char name[256];
        CFileHelpers::GetFileName(expansion.c_str(), name, true, sizeof(name));
        // All files of an expansion share one category, the expansion's name, whatever subfolder
        // they lie in.
        const std::string category = Replace(name, '/', '\\');
        std::vector<char*> files;
        CFileHelpers::GetFilesUnderDirectory(waveforms.c_str(), "wav", files);
        CFileHelpers::GetFilesUnderDirectory(waveforms.c_str(), "aif", files);
        for (char* file : files) {
            if (WaveformExistsInMetadata(file)) continue;
            const int before = m_Waveforms.Size();
            LoadWaveFile(file, category.c_str(), false);
            if (m_Waveforms.Size() > before) changed = true;
        }
        FreeList(files);
    }

    const std::string appGroup = GetLocation(m_pHost, eSettingAppGroupFolder) + "/Waveforms";
    // The app group's folder is made if it is missing, so that it is there to take files later;
    // the online library's folder is only scanned if it exists.
    if (CFileHelpers::DirectoryExists(appGroup.c_str()))
        ImportFolder(appGroup.c_str(), true, false, 2, changed);
    else
        CFileHelpers::CreateFolder(appGroup.c_str());

    const std::string online = GetLocation(m_pHost, eSettingOnlineLibraryFolder) + "/Waveforms";
    if (CFileHelpers::DirectoryExists(online.c_str())) ImportFolder(online.c_str(), true, false, 3, changed);

    if (ImportArchiveEntries(false)) changed = true;
    if (rebuild || unread || changed) {
        // Additions set the dirty flag; a missing or unread catalogue is written even when empty.
        if (missing || unread) m_bUserCatalogueDirty = true;
        SaveUserWaveforms();
    }
}
