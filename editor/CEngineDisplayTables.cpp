// The engine's tables, waveforms, wave sequences and noise recordings handed to the display
// renderers of the views, which never include the engine themselves.
#include "editor/CEngineDisplayTables.h"

#include "dsp/core/CSynthTables.h"
#include "dsp/filters_effects/CDSPHelpers.h"
#include "dsp/filters_effects/SNoiseModel.h"
#include "dsp/oscillators/CPeriodicWaveTable.h"
#include "dsp/oscillators/CResourceObject.h"
#include "dsp/oscillators/CWaveTableManager.h"
#include "dsp/oscillators/CWavesequence.h"
#include "engine/CEngineInterface.h"
#include "ui/views/CDSPDisplayHelpers.h"

namespace {

// A level of a table held loaded: its storage is complete and stays until the hold is given back.
const float* LevelOf(const CPeriodicWaveTable* table, int level, int* length) {
    // Null comes back for an absent table, one without level storage, or a level outside 0 to
    // kLevelTableSize - 1. length is written only after this test, so a caller has to look at the
    // pointer before it reads the length.
    if (table == nullptr || table->m_pLevels == nullptr || level < 0 || level >= CWaveTableManager::kLevelTableSize)
        return nullptr;
    *length = CWaveTableManager::sWaveformLengths[level];
    // The levels of a table lie in one block. The start and the length come from two static arrays
    // read at the same level number, so both must describe the same layout.
    return table->m_pLevels + CWaveTableManager::sWaveformStarts[level];
}

}  // namespace

// The struct is a snapshot of pointers. The two tables read through Get() keep the address they
// had at this call, so a later rebuild reaches the renderers only through another Install.
SDisplayTables CEngineDisplayTables::Tables() const {
    SDisplayTables t;
    t.SaturationGainTable = CSynthTables::SaturationGainTable;
    t.FilterQTable = CSynthTables::FilterQTable.Get();
    t.BitDepthTable2 = CSynthTables::BitDepthTable2;
    t.SampleAndHoldTable = CSynthTables::SampleAndHoldTable;
    t.LinearTable2 = CSynthTables::LinearTable2;
    t.EnvelopeCurves2 = CSynthTables::EnvelopeCurves2;
    t.BitDepthTable = CSynthTables::BitDepthTable;
    t.TangentTable = CSynthTables::TangentTable.Get();
    t.syncWindows = CSynthTables::syncWindows;
    t.phaseWarpTables = CSynthTables::phaseWarpTables;
    // A plain pointer to this object goes out with the tables, so the object has to outlive every
    // use the renderers make of them.
    t.waveforms = this;
    return t;
}

void CEngineDisplayTables::Install() const { CDSPDisplayHelpers::SetTables(Tables()); }

// Calling an empty std::function would throw, hence the test. The services are asked again at each
// call, so two calls may give different managers; callers keep the result in a local and test it
// for null.
CWaveTableManager* CEngineDisplayTables::Waveforms() const { return m_Services ? m_Services().waveforms : nullptr; }

// On false the wave is left as it was and there is nothing to give back; on true the caller owes
// one Release with the same wave.
bool CEngineDisplayTables::Hold(bool sequence, int index, SDisplayWave* wave) const {
    CWaveTableManager* manager = Waveforms();
    if (manager == nullptr || index < 0) return false;
    // A number past the list draws its first entry, as the look-ups give it.
    const int count = sequence ? manager->GetNumberOfWavesequences() : manager->GetNumberOfWavetables();
    // With 40 entries, index 39 stays 39 and index 55 becomes 0. An empty list also gives place 0,
    // and then the answer rests on AcquireLoaded returning null.
    const int place = index < count ? index : 0;
    CResourceObject* resource = manager->AcquireLoaded(sequence, place);
    if (resource == nullptr) return false;
    // The place actually acquired is kept, not the number asked for: Release names the entry by
    // this index, and in the example of 55 it must give back entry 0.
    wave->index = place;
    wave->sequence = sequence;
    wave->resource = resource;
    // Owner and generation are remembered so that Release can address the manager the hold came
    // from, even if Waveforms() would answer with another one by then.
    wave->owner = manager;
    wave->generation = manager->GetGeneration();
    return true;
}

void CEngineDisplayTables::Release(const SDisplayWave& wave) const {
    // The call is static and takes the owner as an argument, so this method itself never reaches
    // through a pointer whose manager may be gone.
    CWaveTableManager::ReleaseHeld(static_cast<CWaveTableManager*>(wave.owner), wave.generation, wave.sequence,
                                   wave.index);
}

// The sequence flag alone decides which type the resource is cast to, and static_cast checks
// nothing, so flag and resource must stay as Hold set them. For a single table the frame is
// ignored.
const float* CEngineDisplayTables::GetLevel(const SDisplayWave& wave, int frame, int level, int* length) const {
    if (wave.resource == nullptr) return nullptr;
    if (!wave.sequence) return LevelOf(static_cast<const CPeriodicWaveTable*>(wave.resource), level, length);
    const auto* sequence = static_cast<const CWavesequence*>(wave.resource);
    // A sequence of 64 frames accepts 0 to 63. A frame entry that is null passes here and is
    // caught by LevelOf.
    if (frame < 0 || frame >= static_cast<int>(sequence->m_Frames.size())) return nullptr;
    return LevelOf(sequence->m_Frames[static_cast<size_t>(frame)], level, length);
}

int CEngineDisplayTables::GetWaveformLength(const SDisplayWave& wave) const {
    if (wave.resource == nullptr || wave.sequence) return 0;
    return static_cast<const CPeriodicWaveTable*>(wave.resource)->m_nCycleLength;
}

int CEngineDisplayTables::GetWavesequenceSize(const SDisplayWave& wave) const {
    if (wave.resource == nullptr || !wave.sequence) return 0;
    return static_cast<int>(static_cast<const CWavesequence*>(wave.resource)->m_Frames.size());
}

const float* CEngineDisplayTables::GetNoise(int index, int* count) const {
    // As with GetLevel, count is written only when a pointer is returned. No hold is taken here:
    // the samples belong to the engine's model.
    if (m_pEngine == nullptr || index < 0 || index >= m_pEngine->GetNumberOfNoiseModels()) return nullptr;
    const SNoiseModel* model = m_pEngine->GetNoiseModel(index);
    if (model == nullptr || model->m_pData == nullptr) return nullptr;
    *count = model->m_nLength;
    return model->m_pData;
}

// Type 5 names a noise recording, 6 a waveform and 8 a wave sequence; other types have no name
// here. An index past the end gives null, whereas Hold would fall back to entry 0.
const char* CEngineDisplayTables::GetName(int waveType, int index) const {
    // The manager may be null at this point. Noise names need only the engine, so the null test
    // sits in the two branches that use the manager.
    const CWaveTableManager* manager = Waveforms();
    if (index < 0) return nullptr;
    if (waveType == 5) {
        if (m_pEngine == nullptr || index >= m_pEngine->GetNumberOfNoiseModels()) return nullptr;
        const SNoiseModel* model = m_pEngine->GetNoiseModel(index);
        return model != nullptr ? model->m_szName : nullptr;
    }
    if (waveType == 6 && manager != nullptr && index < manager->GetNumberOfWavetables())
        return manager->GetWavetable(index)->GetName();
    if (waveType == 8 && manager != nullptr && index < manager->GetNumberOfWavesequences())
        return manager->GetWavesequence(index)->GetName();
    return nullptr;
}

bool CEngineDisplayTables::GetAlgorithmDetails(int oscillatorType, int algorithm, float p1, float p2,
                                               SDisplayAlgorithm* out) const {
    // A display period is drawn at the lowest pitch: the fullest band-limited levels.
    if (oscillatorType < 0) {
        // A negative oscillator type selects the overload that takes no oscillator; zero and above
        // go to the one below with the type as its first argument.
        CDSPHelpers::GetAlgorithmDetails(algorithm, p1, p2, 0.0f, out->runtime, out->level[0], out->level[1],
                                         out->level[2], out->weight[0], out->weight[1], out->weight[2], 0.0f);
    } else {
        int waveIndex = oscillatorType;
        CDSPHelpers::GetAlgorithmDetails(oscillatorType, waveIndex, algorithm, p1, p2, 0.0f, out->runtime,
                                         out->level[0], out->level[1], out->level[2], out->weight[0], out->weight[1],
                                         out->weight[2], 0.0f);
    }
    // The out fields have been handed to the call either way, so on false they are not to be
    // drawn. Both ends count: runtime 0 and 8 are accepted, -1 and 9 are not.
    return out->runtime >= 0 && out->runtime <= 8;
}
