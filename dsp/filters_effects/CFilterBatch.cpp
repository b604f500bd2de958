// The filter batch: queued blocks, grouped by round and model.
#include "dsp/filters_effects/CFilterBatch.h"

#include "dsp/filters_effects/CZeroDelayFilterModels.h"

namespace {

typedef void (*GroupRoutine)(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count);

// The side-by-side routine of a model, or null for a model that runs one block at a time.
GroupRoutine GroupOf(CFilterBatch::Routine routine) {
    if (routine == &CZeroDelayFilterModels::LadderBasic) return &CZeroDelayFilterModels::LadderBasicGroup;
    if (routine == &CZeroDelayFilterModels::LadderNormal) return &CZeroDelayFilterModels::LadderNormalGroup;
    if (routine == &CZeroDelayFilterModels::StateVariableBasic) return &CZeroDelayFilterModels::StateVariableBasicGroup;
    if (routine == &CZeroDelayFilterModels::StateVariableNormal)
        return &CZeroDelayFilterModels::StateVariableNormalGroup;
    if (routine == &CZeroDelayFilterModels::DiodeLadderBasic) return &CZeroDelayFilterModels::DiodeLadderBasicGroup;
    if (routine == &CZeroDelayFilterModels::MS20LPBasic) return &CZeroDelayFilterModels::MS20LPBasicGroup;
    if (routine == &CZeroDelayFilterModels::MS20LPNormal) return &CZeroDelayFilterModels::MS20LPNormalGroup;
    if (routine == &CZeroDelayFilterModels::MS20HPBasic) return &CZeroDelayFilterModels::MS20HPBasicGroup;
    if (routine == &CZeroDelayFilterModels::MS20HPNormal) return &CZeroDelayFilterModels::MS20HPNormalGroup;
    return nullptr;
}

}  // namespace

void CFilterBatch::RunVoice(int voice) {
    for (int r = 0; r < m_nJobs[voice]; ++r) {
        const SJob& job = m_Jobs[voice][r];
        job.m_pRoutine(job.m_Block, job.m_bAdd);
    }
    m_nJobs[voice] = 0;
}

void CFilterBatch::Queue(const SZeroDelayFilterBlock& block, Routine routine, bool add) {
    const int v = m_nVoice;
    if (v < 0 || v >= kVoices || routine == nullptr) {
        if (routine != nullptr) routine(block, add);
        return;
    }
    if (m_nJobs[v] == kBlocksPerVoice) {
        RunVoice(v);
        routine(block, add);
        return;
    }
    m_Jobs[v][m_nJobs[v]++] = SJob{block, routine, add};
}

bool CFilterBatch::IsEmpty() const {
    for (int n : m_nJobs) {
        if (n != 0) return false;
    }
    return true;
}

void CFilterBatch::Run() {
    for (int r = 0; r < kBlocksPerVoice; ++r) {
        bool done[kVoices] = {};
        for (int v = 0; v < kVoices; ++v) {
            if (done[v] || r >= m_nJobs[v]) continue;
            const SJob& first = m_Jobs[v][r];
            const GroupRoutine group = GroupOf(first.m_pRoutine);
            done[v] = true;
            if (group == nullptr) {
                first.m_pRoutine(first.m_Block, first.m_bAdd);
                continue;
            }
            // The later voices of this round with the same model and length join the group.
            const SZeroDelayFilterBlock* blocks[kVoices] = {&first.m_Block};
            bool adds[kVoices] = {first.m_bAdd};
            int count = 1;
            for (int w = v + 1; w < kVoices; ++w) {
                if (done[w] || r >= m_nJobs[w]) continue;
                const SJob& job = m_Jobs[w][r];
                if (job.m_pRoutine != first.m_pRoutine || job.m_Block.m_nFrames != first.m_Block.m_nFrames) continue;
                blocks[count] = &job.m_Block;
                adds[count] = job.m_bAdd;
                ++count;
                done[w] = true;
            }
            if (count == 1) {
                first.m_pRoutine(first.m_Block, first.m_bAdd);
            } else {
                group(blocks, adds, count);
            }
        }
    }
    for (int& n : m_nJobs) n = 0;
}
