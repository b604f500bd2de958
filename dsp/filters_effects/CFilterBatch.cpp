// The filter batch: queued blocks, grouped by round and model.
#include "dsp/filters_effects/CFilterBatch.h"

#include <bit>
#include <cstdint>

#include "dsp/filters_effects/CZeroDelayFilterModels.h"

namespace {

typedef void (*GroupRoutine)(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count);

// Whether the model's groups take blocks that share an output (written lane after lane); the
// ladder's write every lane at once.
bool SharesOutputs(CFilterBatch::Routine routine) {
    return routine != &CZeroDelayFilterModels::LadderBasic && routine != &CZeroDelayFilterModels::LadderNormal;
}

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

SZeroDelayFilterBlock* CFilterBatch::NextBlock() {
    const int v = m_nVoice;
    if (v < 0 || v >= kVoices || m_nJobs[v] == kBlocksPerVoice) return nullptr;
    return &m_Jobs[v][m_nJobs[v]].m_Block;
}

void CFilterBatch::Keep(Routine routine, bool add) {
    SJob& job = m_Jobs[m_nVoice][m_nJobs[m_nVoice]++];
    job.m_pRoutine = routine;
    job.m_bAdd = add;
}

bool CFilterBatch::IsEmpty() const {
    for (int n : m_nJobs) {
        if (n != 0) return false;
    }
    return true;
}

namespace {

// Whether the frames from a and from b share memory: their starts lie less than their length
// apart, one unsigned comparison of the distance shifted by that length.
bool Overlap(const float* a, const float* b, int frames) {
    const uintptr_t length = sizeof(float) * 2 * static_cast<uintptr_t>(frames);
    return length != 0 &&
           reinterpret_cast<uintptr_t>(a) - reinterpret_cast<uintptr_t>(b) + (length - 1) < 2 * length - 1;
}

// Whether a voice's second block can run in one group with the first blocks: it reads no output
// of the group (the group's frames are written as they are filtered) and keeps its own states.
// Outputs it shares with the group (where the model allows it) are written in lane order, as the
// blocks would be one by one.
bool JoinsGroup(const SZeroDelayFilterBlock& block, const SZeroDelayFilterBlock* const* blocks, int count,
                bool sharesOutputs) {
    for (int k = 0; k < count; ++k) {
        const SZeroDelayFilterBlock& other = *blocks[k];
        if (Overlap(block.m_pInput, other.m_pOutput, block.m_nFrames)) return false;
        if (!sharesOutputs && Overlap(block.m_pOutput, other.m_pOutput, block.m_nFrames)) return false;
        if (block.m_pStateLeft == other.m_pStateLeft || block.m_pStateRight == other.m_pStateRight ||
            block.m_pStateLeft == other.m_pStateRight || block.m_pStateRight == other.m_pStateLeft)
            return false;
    }
    return true;
}

}  // namespace

void CFilterBatch::Run() {
    // The voices with a block in each round, a bit each; a block leaves them as it is taken,
    // into a group or alone. Voices are taken lowest first, as a loop over them would.
    static_assert(kVoices <= 32, "a voice's bit in 32");
    uint32_t pending[kBlocksPerVoice] = {};
    for (int v = 0; v < kVoices; ++v)
        for (int r = 0; r < m_nJobs[v]; ++r) pending[r] |= 1u << v;
    for (int r = 0; r < kBlocksPerVoice; ++r) {
        while (pending[r] != 0) {
            const int v = std::countr_zero(pending[r]);
            pending[r] &= pending[r] - 1;
            const SJob& first = m_Jobs[v][r];
            const GroupRoutine group = GroupOf(first.m_pRoutine);
            if (group == nullptr) {
                first.m_pRoutine(first.m_Block, first.m_bAdd);
                continue;
            }
            // The later voices of this round with the same model and length join the group.
            const SZeroDelayFilterBlock* blocks[kVoices * kBlocksPerVoice];
            bool adds[kVoices * kBlocksPerVoice];
            int voices[kVoices];
            blocks[0] = &first.m_Block;
            adds[0] = first.m_bAdd;
            voices[0] = v;
            int count = 1;
            for (uint32_t later = pending[r]; later != 0; later &= later - 1) {
                const int w = std::countr_zero(later);
                const SJob& job = m_Jobs[w][r];
                if (job.m_pRoutine != first.m_pRoutine || job.m_Block.m_nFrames != first.m_Block.m_nFrames) continue;
                blocks[count] = &job.m_Block;
                adds[count] = job.m_bAdd;
                voices[count] = w;
                ++count;
                pending[r] &= ~(1u << w);
            }
            // A second filter of the same model (two filters in parallel) joins its voice's first
            // block's group, behind every first block.
            const int firsts = count;
            for (int k = 0; r + 1 < kBlocksPerVoice && k < firsts; ++k) {
                const int u = voices[k];
                if ((pending[r + 1] >> u & 1u) == 0) continue;
                const SJob& job = m_Jobs[u][r + 1];
                if (job.m_pRoutine != first.m_pRoutine || job.m_Block.m_nFrames != first.m_Block.m_nFrames ||
                    !JoinsGroup(job.m_Block, blocks, count, SharesOutputs(first.m_pRoutine)))
                    continue;
                blocks[count] = &job.m_Block;
                adds[count] = job.m_bAdd;
                ++count;
                pending[r + 1] &= ~(1u << u);
            }
            // Alone too: the model's form then runs it.
            group(blocks, adds, count);
        }
    }
    for (int& n : m_nJobs) n = 0;
}
