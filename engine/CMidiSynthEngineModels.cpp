// The engine's noise and hiss models and its analog envelope models.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "dsp/core/CLargeBlock.h"
#include "dsp/core/SeedStep.h"
#include "dsp/filters_effects/CDSPHelpers.h"
#include "dsp/filters_effects/SNoiseModel.h"
#include "dsp/voice/SAnalogEnvelopeModel.h"
#include "engine/CMidiSynthEngine.h"
#include "foundation/CFileHelpers.h"
#include "foundation/CSettings.h"
#include "foundation/CStringHelpers.h"
#include "foundation/CUserFile.h"

namespace {

// Builds the engine's noise and hiss models and its analog envelope models, and hands them out by
// index. For the noise, one block is divided among fourteen models, the recordings are read into
// it and converted in place, and quiet noise takes their place when the file cannot be used; the
// zero crossings are searched once the signals are final. For the envelopes, short text lists of
// times and levels are parsed, converted to seconds and linear levels, and then stretched and
// smoothed into tables. The engine's lists own the models, while the samples belong to the block
// in m_NoiseSignals.
struct SRecordedModel {
    const char* name;
    int32_t length;
    float gain;
    int32_t kind;
};

// The recordings in the order the data file holds them: the eight noise models, then the
// five recorded hiss models.
const SRecordedModel kRecordedModels[13] = {
    {"White Noise", 176400, 0.707f, 1},           {"Pink Noise", 176400, 0.707f, 1},
    {"Brown Noise", 176400, 0.707f, 1},           {"Analog Fatee Noise", 88839, 0.707f, 1},
    {"Analog BasTation Noise", 88257, 0.707f, 1}, {"Analog Miny20 Noise", 88249, 0.707f, 1},
    {"Analog S01 Noise", 88496, 0.707f, 1},       {"Analog BoomSAM Noise", 88346, 0.707f, 1},
    {"Analog Fatee Hiss", 88200, 0.5f, 2},        {"Analog BasTation Hiss", 88398, 1.0f, 2},
    {"Analog Miny20 Hiss", 88303, 0.3f, 2},       {"Analog S01 Hiss", 88473, 1.0f, 2},
    {"Analog BoomSAM Hiss", 88259, 0.707f, 2},
};
// Divides the table above: recordings 0 to 7 go to the noise list, and 8 to 12 go to the hiss list
// behind "Off".
constexpr int kNoiseModelCount = 8;
constexpr int32_t kOffLength = 88200;
const char kNoiseFileMagic[4] = {'M', 'N', 'Z', '1'};

// data holds length + 1 zeroed floats, which the loader writes.
SNoiseModel* NewModel(const char* name, int32_t length, float gain, int32_t kind, float* data) {
    SNoiseModel* model = new SNoiseModel();
    // Clears the whole struct, crossing list included, which requires SNoiseModel to remain plain
    // data. The samples are not copied, so the block behind data must outlive the model.
    std::memset(model, 0, sizeof(SNoiseModel));
    snprintf(model->m_szName, sizeof(model->m_szName), "%s", name);
    model->m_fGain = gain;
    model->m_nLength = length;
    model->m_nKind = kind;
    model->m_pData = data;
    return model;
}

// The draws of the models' making, 0 to 32767: from a seed of their own, so that every engine
// a process makes has the same models, whatever drew from the C library's generator before.
class CModelDraws {
public:
    int Next() {
        m_nState = NextSeed(m_nState);
        // Takes bits 16 to 30 of the state. The results depend on how many draws came before, so
        // changing the order of the fills or searches changes the models.
        return static_cast<int>((m_nState >> 16) & 32767u);
    }

private:
    uint32_t m_nState = 0x4E6F6973u;
};

// The near-silent noise of the "Off" model (at most 1e-7).
void FillQuietNoise(SNoiseModel* model, CModelDraws& draws) {
    // Subtracting 16384 centres the draws around zero: a draw of 0 gives about -1e-7 and one of
    // 32767 just under 1e-7. The extra float after the signal is left to FindCrossings.
    for (int32_t i = 0; i < model->m_nLength; ++i)
        model->m_pData[i] = static_cast<float>(draws.Next() - 16384) * 6.1035157e-12f;
}

// Completes a model whose signal is final: it closes the loop, lists the zero crossings and draws
// a start position. A later change to the samples would leave the list out of step.
void FindCrossings(SNoiseModel* model, CModelDraws& draws) {
    const int32_t length = model->m_nLength;
    // The extra float repeats the first sample, so reading one place past the end gives the same
    // value as wrapping to the start.
    model->m_pData[length] = length > 0 ? model->m_pData[0] : 0.0f;
    int found = SNoiseModel::kMaxCrossings;
    // The search leaves out the last 512 samples, so a crossing it finds has at least that many
    // behind it. For 88200 samples the span is 87688, and span / 257 passes 341.
    const int span = length - 512;
    if (span > 0) {
        CDSPHelpers::FindZeroCrossings(model->m_pData, span, model->m_nCrossings, found, span / 257, true);
    } else {
        found = 0;
    }
    // The count is held to the array's range because it indexes the array just below and is stored
    // for later readers.
    if (found < 0) found = 0;
    if (found > SNoiseModel::kMaxCrossings) found = SNoiseModel::kMaxCrossings;
    model->m_nCrossingCount = found;
    model->m_nLastCrossing = found > 0 ? model->m_nCrossings[found - 1] : 0;
    // The low seven bits give 0 to 127. The draw is taken even when no crossing was found, so the
    // models after this one get the same draws either way.
    model->m_nStartCrossing = draws.Next() & 127;
}

// The little-endian 16-bit values read into the front of data become length floats in place:
// from the last value down, each float lands on values already converted. A run of values is
// read whole before its floats are written, so the runs go in steps of kRun that the compiler
// can do side by side (a float's place, 4k, never lies below the values still to be read, 2k);
// the scale is a power of two, so the product is the quotient exactly.
void ConvertRecording(float* data, int32_t length) {
    constexpr int32_t kRun = 16;
    // Reading single bytes is allowed on float storage and gives the same values whatever the byte
    // order of the machine. Bytes 00 80 become -32768 and thus -1.0; FF 7F become 32767, just
    // under 1.0.
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    int32_t end = length;
    for (; end >= kRun; end -= kRun) {
        const int32_t first = end - kRun;
        float run[kRun];
        for (int32_t i = 0; i < kRun; ++i) {
            const int32_t k = first + i;
            run[i] =
                static_cast<float>(static_cast<int16_t>(bytes[2 * k] | (bytes[2 * k + 1] << 8))) * (1.0f / 32768.0f);
        }
        std::memcpy(data + first, run, sizeof run);
    }
    // Handles what is left at the front when the length is no multiple of 16. With 88839 values,
    // 5552 runs leave values 6 down to 0 for this loop.
    for (int32_t k = end - 1; k >= 0; --k) {
        const auto value = static_cast<int16_t>(bytes[2 * k] | (bytes[2 * k + 1] << 8));
        data[k] = static_cast<float>(value) * (1.0f / 32768.0f);
    }
}

// Reads the recordings into the models: magic, count, then per recording its length and that
// many little-endian 16-bit values. Every length must be the one the model table states; false
// when one is not or the file ends early (the models' values are then unspecified).
bool ReadRecordings(const char* path, SNoiseModel* const (&models)[13]) {
    if (path == nullptr) return false;
    FILE* file = CUserFile::OpenOwnStream(path, CUserFile::kMaxOwnListBytes);
    if (file == nullptr) return false;
    bool ok = false;
    unsigned char header[8];
    if (fread(header, 1, 8, file) == 8 && std::memcmp(header, kNoiseFileMagic, 4) == 0) {
        // The top byte is widened to unsigned before its shift, since a byte of 128 or more
        // shifted by 24 does not fit an int.
        const uint32_t count =
            header[4] | (header[5] << 8) | (header[6] << 16) | (static_cast<uint32_t>(header[7]) << 24);
        ok = count == 13;
        for (uint32_t i = 0; ok && i < count; ++i) {
            unsigned char lengthBytes[4];
            if (fread(lengthBytes, 1, 4, file) != 4) {
                ok = false;
                break;
            }
            const uint32_t length = lengthBytes[0] | (lengthBytes[1] << 8) | (lengthBytes[2] << 16) |
                                    (static_cast<uint32_t>(lengthBytes[3]) << 24);
            // This test also bounds the read below: each model has room for exactly the length in
            // the table plus one float, so a differing length must not reach fread.
            if (length != static_cast<uint32_t>(kRecordedModels[i].length)) {
                ok = false;
                break;
            }
            const size_t size = static_cast<size_t>(length) * 2;
            // The 16-bit values go straight into the model's own floats and fill less than half of
            // them: 88200 values take 176400 of 352804 bytes. ConvertRecording then spreads them
            // out without a second buffer.
            if (fread(models[i]->m_pData, 1, size, file) != size) {
                ok = false;
                break;
            }
            ConvertRecording(models[i]->m_pData, static_cast<int32_t>(length));
        }
    }
    fclose(file);
    return ok;
}

// Ends the process in every build, unlike assert, which NDEBUG removes. The callers can therefore
// index their list right after the test.
[[noreturn]] void StopOnBadIndex(const char* text) {
    fprintf(stderr, "Assertion failed: %s\n", text);
    fflush(stderr);
    abort();
}

// Splits a fixed list text at "," and converts each value.
int ParseList(const char* text, float* out, int capacity) {
    std::string copy = text;
    // A text of n characters holds at most n + 1 pieces, so this has one slot to spare. The split
    // works on a copy because it needs a writable text and the lists are constants.
    std::vector<char*> pieces(copy.size() + 2, nullptr);
    const int count = CStringHelpers::SplitString(copy.data(), ',', pieces.data());
    int n = 0;
    for (int i = 0; i < count && n < capacity; ++i) {
        // Empty pieces are skipped without using up a place in out, so n can end below the number
        // of pieces. Blanks before a number, as in ", 17500", are skipped by atof.
        if (pieces[static_cast<size_t>(i)] == nullptr || pieces[static_cast<size_t>(i)][0] == '\0') continue;
        out[n++] = static_cast<float>(atof(pieces[static_cast<size_t>(i)]));
    }
    return n;
}

enum eTimeUnits { eTimeSamples, eTimeMilliseconds };
enum eLevelUnits { eLevelLinear, eLevelDecibels };

// The source form of one envelope model. timeUnit applies to the attack, decay and release lists,
// levelUnit to the levels, and fraction is used for all three stages.
struct SEnvelopeDefinition {
    const char* name;
    const char* attack;
    const char* decay;
    const char* release;
    const char* levels;
    eTimeUnits timeUnit;
    eLevelUnits levelUnit;
    float timeFactor;
    float fraction;
};

// Turns times into seconds. Sample counts are taken at 44100 per second, and stretched lengthens
// each by one percent per place in the list: 374000 at place 13 becomes 1.13 * 374000 / 44100,
// about 9.58 s. Milliseconds are only scaled, whatever stretched says.
void ConvertTimes(float* values, int count, eTimeUnits unit, bool stretched) {
    for (int i = 0; i < count; ++i) {
        if (unit == eTimeSamples)
            values[i] =
                stretched ? (1.0f + 0.01f * static_cast<float>(i)) * values[i] / 44100.0f : values[i] / 44100.0f;
        else
            values[i] = values[i] * 0.001f;
    }
}

// Works in a fixed order: parse the lists, convert the units, then build the tables from the
// converted values. The caller takes ownership of the returned model.
SAnalogEnvelopeModel* BuildEnvelopeModel(const SEnvelopeDefinition& d) {
    SAnalogEnvelopeModel* m = new SAnalogEnvelopeModel();
    std::memset(m, 0, sizeof(SAnalogEnvelopeModel));
    snprintf(m->m_szName, sizeof(m->m_szName), "%s", d.name);
    m->m_nTableSize = SAnalogEnvelopeModel::kTableSize;
    m->m_fTimeFactor = d.timeFactor;
    m->m_fAttackFraction = m->m_fDecayFraction = m->m_fReleaseFraction = d.fraction;
    m->m_nAttackCount = ParseList(d.attack, m->m_fAttackValues, SAnalogEnvelopeModel::kMaxTimes);
    m->m_nDecayCount = ParseList(d.decay, m->m_fDecayValues, SAnalogEnvelopeModel::kMaxTimes);
    m->m_nReleaseCount = ParseList(d.release, m->m_fReleaseValues, SAnalogEnvelopeModel::kMaxTimes);
    m->m_nLevelCount = ParseList(d.levels, m->m_fLevelValues, SAnalogEnvelopeModel::kMaxLevels);
    ConvertTimes(m->m_fAttackValues, m->m_nAttackCount, d.timeUnit, false);
    ConvertTimes(m->m_fDecayValues, m->m_nDecayCount, d.timeUnit, true);
    ConvertTimes(m->m_fReleaseValues, m->m_nReleaseCount, d.timeUnit, true);
    // Both forms end up as factors with 1.0 as full level. A linear 0.99 is divided by 0.99 and
    // gives 1.0; in decibels 0 gives 1.0 and -120 gives 0.000001.
    for (int i = 0; i < m->m_nLevelCount; ++i)
        m->m_fLevelValues[i] =
            d.levelUnit == eLevelLinear ? m->m_fLevelValues[i] / 0.99f : powf(10.0f, m->m_fLevelValues[i] / 20.0f);
    // Each list is stretched to this same size whatever its own length, so one table position
    // refers to the same point in the time and level tables.
    const int size = SAnalogEnvelopeModel::kTableSize + 1;
    CMidiSynthEngine::InterpolateValues(m->m_fAttackValues, m->m_nAttackCount, m->m_fAttackTimeTable, size, 16);
    CMidiSynthEngine::InterpolateValues(m->m_fDecayValues, m->m_nDecayCount, m->m_fDecayTimeTable, size, 16);
    CMidiSynthEngine::InterpolateValues(m->m_fReleaseValues, m->m_nReleaseCount, m->m_fReleaseTimeTable, size, 16);
    CMidiSynthEngine::InterpolateValues(m->m_fLevelValues, m->m_nLevelCount, m->m_fLevelTable, size, 8);
    // These two tables do not depend on the definition. h starts at 0.0001 and grows by a constant
    // factor; as h / (h + 1) lies between 0 and 1, its logarithm is negative, about -9.21 at the
    // first entry, and rises towards 0.
    for (int i = 0; i < size; ++i) {
        const double h = 0.0001 * pow(1.0365922319354344, i);
        m->m_fOvershootTable[i] = static_cast<float>(h);
        m->m_fLogRatioTable[i] = static_cast<float>(log(h / (h + 1.0)));
    }
    return m;
}

// Shared by the decay and the release of the "Fattee" model.
const char* const kFatteeDecay = "60,105,175,360,780,1500,3000,6600,15000,34000,68000,160000,336000,374000";

}  // namespace

CMidiSynthEngine::CNoiseModelList::~CNoiseModelList() {
    for (SNoiseModel* model : *this) delete model;
}

CMidiSynthEngine::CAnalogEnvelopeModelList::~CAnalogEnvelopeModelList() {
    for (SAnalogEnvelopeModel* model : *this) delete model;
}

bool CMidiSynthEngine::LoadNoiseModels() {
    char folder[512] = "";
    GetPath(folder, 511, eSettingOtherResourcesFolder);
    const std::string path = std::string(folder) + "/NoiseModels.dat";
    return LoadNoiseModels(path.c_str());
}

// Adds the fourteen models whether or not the file could be read; false only says that they hold
// quiet noise instead of the recordings. A null path takes that same route.
bool CMidiSynthEngine::LoadNoiseModels(const char* path) {
    // The signals of all fourteen models share one block: a few large pages are put in place
    // far faster than the many small ones of separate blocks.
    size_t floats = static_cast<size_t>(kOffLength) + 1;
    // One extra float per model holds the repeated first sample. The total comes to 1501234
    // floats, about 6 MB.
    for (const SRecordedModel& r : kRecordedModels) floats += static_cast<size_t>(r.length) + 1;
    CLargeBlock::Ptr block(CLargeBlock::Allocate(floats * sizeof(float)));
    if (block == nullptr) throw std::bad_alloc();
    float* next = static_cast<float*>(block.get());
    // Moving the owner into the list does not move the memory, so next stays valid. The block has
    // to stay there for as long as the models are used.
    m_NoiseSignals.push_back(std::move(block));
    SNoiseModel* recorded[13];
    for (int i = 0; i < 13; ++i) {
        const SRecordedModel& r = kRecordedModels[i];
        recorded[i] = NewModel(r.name, r.length, r.gain, r.kind, next);
        next += r.length + 1;
    }
    const bool read = ReadRecordings(path, recorded);
    CModelDraws draws;
    if (!read) {
        // All thirteen are overwritten, since a file that fails partway has already filled some of
        // them and may have left raw bytes in another.
        for (SNoiseModel* model : recorded) FillQuietNoise(model, draws);
    }
    SNoiseModel* off = NewModel("Off", kOffLength, 0.707f, 0, next);
    FillQuietNoise(off, draws);
    for (int i = 0; i < kNoiseModelCount; ++i) m_noiseModels.push_back(recorded[i]);
    // "Off" goes in first, so hiss index 0 is the quiet model and the recorded hisses follow at 1
    // to 5.
    m_hissNoiseModels.push_back(off);
    for (int i = kNoiseModelCount; i < 13; ++i) m_hissNoiseModels.push_back(recorded[i]);
    for (SNoiseModel* model : m_noiseModels) FindCrossings(model, draws);
    for (SNoiseModel* model : m_hissNoiseModels) FindCrossings(model, draws);
    // Each model's place, which a channel keeps its cursor of the model by.
    int32_t place = 0;
    // The numbering runs on across both lists: noise models get 0 to 7, "Off" gets 8 and the
    // recorded hisses 9 to 13. The assertion below keeps these places within kMaxModels.
    for (SNoiseModel* model : m_noiseModels) model->m_nIndex = place++;
    for (SNoiseModel* model : m_hissNoiseModels) model->m_nIndex = place++;
    static_assert(13 + 1 <= SNoiseModel::kMaxModels);
    return read;
}

SNoiseModel* CMidiSynthEngine::GetNoiseModel(int index) {
    if (!(index >= 0 && index < static_cast<int>(m_noiseModels.size())))
        StopOnBadIndex("index >= 0 && index < m_noiseModels.size()");
    return m_noiseModels[static_cast<size_t>(index)];
}

SNoiseModel* CMidiSynthEngine::GetHissNoiseModel(int index) {
    if (!(index >= 0 && index < static_cast<int>(m_hissNoiseModels.size())))
        StopOnBadIndex("index >= 0 && index < m_hissNoiseModels.size()");
    return m_hissNoiseModels[static_cast<size_t>(index)];
}

// An index outside the list gives null here, where the noise getters end the process, so callers
// have to test the result. Indexes follow the order in which the envelope loaders were called.
SAnalogEnvelopeModel* CMidiSynthEngine::GetAnalogEnvelopeModel(int index) {
    if (index < 0 || index >= static_cast<int>(m_analogEnvelopeModels.size())) return nullptr;
    return m_analogEnvelopeModels[static_cast<size_t>(index)];
}

// Missing settings or a missing entry give an empty text, so the result is never null.
const char* CMidiSynthEngine::GetUserName() const {
    const char* name = m_pSettings ? m_pSettings->GetSetting("User Name") : nullptr;
    return name ? name : "";
}

// Times are sample counts and levels are linear. There are 14 times per stage but 11 levels, which
// works because each list is stretched to the table size on its own.
void CMidiSynthEngine::LoadSubphattyEnvelope() {
    const SEnvelopeDefinition d = {"Fattee",
                                   "45,85,185,370,790,1700,3550,7150,15600,33400,72900,182000,348000,435000",
                                   kFatteeDecay,
                                   kFatteeDecay,
                                   "0.000001,0.015,0.15,0.285,0.395,0.499,0.608,0.711,0.85,0.95,0.99",
                                   eTimeSamples,
                                   eLevelLinear,
                                   0.9f,
                                   0.1f};
    m_analogEnvelopeModels.push_back(BuildEnvelopeModel(d));
}

void CMidiSynthEngine::LoadProphet6Envelope() {
    const SEnvelopeDefinition d = {"Profat",
                                   "1,10,96,233,603,1000,2020,4470,10480, 17500, 20320",
                                   "1,3,23,70,137,267,564,1316,3040,4800, 5720",
                                   "1,3,35,150,280,520,1250,2650,5450, 10900, 13600",
                                   "-120,-91.2,-66.2,-46.2,-29.2,-19,-11.3,-6.2, 2.2,-0.2,0",
                                   eTimeMilliseconds,
                                   eLevelDecibels,
                                   0.99f,
                                   0.1f};
    m_analogEnvelopeModels.push_back(BuildEnvelopeModel(d));
}

// Uses the same units as "Profat", but a fraction of 0.2 where the other two models have 0.1.
void CMidiSynthEngine::LoadOberheim6Envelope() {
    const SEnvelopeDefinition d = {"Oobee",
                                   "3,30,70,160,300,580,1300,2800,6000,9000,10600",
                                   "3,25,50,110,240,590,1400,2900,4900,7000,8100",
                                   "13,110,280,370,480,950,2700,6200,10200,14400,16800",
                                   "-120,-75,-49.3,-34.2,-21.9,-13.8,-6.9,-3.2,-0.8,-0.4,0",
                                   eTimeMilliseconds,
                                   eLevelDecibels,
                                   0.99f,
                                   0.2f};
    m_analogEnvelopeModels.push_back(BuildEnvelopeModel(d));
}

// Stretches n values over count entries by linear interpolation, extends the curve at both ends,
// and smooths it with a moving average of up to window entries. A single value fills the whole
// output, and an empty list gives zeros.
void CMidiSynthEngine::InterpolateValues(const float* values, int n, float* out, int count, int window) {
    if (values == nullptr || out == nullptr || count <= 0) return;
    if (n < 2) {
        for (int j = 0; j < count; ++j) out[j] = n == 1 ? values[0] : 0.0f;
        return;
    }
    // b is the number of output steps per input interval, and p its whole part, used as the
    // padding on each side. Eleven values over 101 entries give b = 10 and p = 10.
    const float b = static_cast<float>(count - 1) / static_cast<float>(n - 1);
    const int p = static_cast<int>(b);
    std::vector<float> buffer(static_cast<size_t>(count + 2 * p + 3), 0.0f);
    // The cap of 2 * p - 1 keeps the averaging window inside the padding at both ends. When p is 0
    // or 1 the window is one entry and nothing is smoothed.
    int effective = window < 2 * p - 1 ? window : 2 * p - 1;
    if (effective < 1) effective = 1;
    // The position advances in 16.16 fixed point: the upper bits select the input value, the lower
    // 16 are the fraction. With b = 10 the step is cut from 6553.6 to 6553.
    const int32_t step = static_cast<int32_t>(65536.0f / b);
    int64_t d = 0;
    for (int k = 0; k < count; ++k, d += step) {
        const int64_t i = d >> 16;
        float value;
        // The last entry is set outright because the cut step falls short: 100 * 6553 is 655300,
        // still in interval 9. The second test keeps values[i + 1] inside the input.
        if (k == count - 1 || i >= n - 1) {
            value = values[n - 1];
        } else {
            const float fraction = static_cast<float>(d & 65535) / 65536.0f;
            value = values[i] + fraction * (values[i + 1] - values[i]);
        }
        buffer[static_cast<size_t>(p + k)] = value;
    }
    // Past each end the curve continues at half the slope of the outermost interval, so the
    // average has plausible values to work with there instead of the zeros the buffer starts with.
    const float startSlope = (values[0] - values[1]) * 0.5f / b;
    for (int m = 1; m <= p; ++m) buffer[static_cast<size_t>(p - m)] = values[0] + static_cast<float>(m) * startSlope;
    const float endSlope = (values[n - 1] - values[n - 2]) * 0.5f / b;
    for (int m = 1; m <= p + 1; ++m)
        buffer[static_cast<size_t>(p + count - 1 + m)] = values[n - 1] + static_cast<float>(m) * endSlope;
    for (int j = 0; j < count; ++j) {
        // Centres the window on entry p + j, which holds output j before smoothing. An even window
        // reaches one entry further back than forward: 8 covers p + j - 4 to p + j + 3.
        const int start = p - effective / 2 + j;
        float sum = 0.0f;
        for (int k = 0; k < effective; ++k) sum += buffer[static_cast<size_t>(start + k)];
        out[j] = sum / static_cast<float>(effective);
    }
}
