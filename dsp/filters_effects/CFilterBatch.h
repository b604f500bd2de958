// The filter blocks several voices prepared in one tick, run together: blocks of one model side by side (four or, with AVX, eight to a vector; with AVX-512 sixteen).
#pragma once

#include "dsp/filters_effects/SZeroDelayFilterBlock.h"

// A voice's filter prepares its block (cutoff, gain, noise, tables) in its own render, in the
// order it always has, and leaves the block here; Run then filters every block. Blocks of one
// voice run in the order they were queued; blocks of different voices write different buffers,
// so their order does not matter. A voice's second block of the model of its first (two filters
// in parallel) runs in its first block's group when it reads no output of the group. Each block
// gives the bits it would give rendered alone.
class CFilterBatch {
public:
    typedef void (*Routine)(const SZeroDelayFilterBlock& block, bool add);
    static constexpr int kVoices = 16;
    static constexpr int kBlocksPerVoice = 2;

    CFilterBatch() = default;
    CFilterBatch(const CFilterBatch&) = delete;
    CFilterBatch& operator=(const CFilterBatch&) = delete;

    // The voice (0 to kVoices - 1) whose blocks Queue takes next.
    void SetVoice(int voice) { m_nVoice = voice; }
    // Keeps the block for Run; a voice that has queued kBlocksPerVoice already has this one
    // filtered at once, after its earlier blocks.
    void Queue(const SZeroDelayFilterBlock& block, Routine routine, bool add);
    // Where the voice's next block may be prepared in place, or null where Queue would filter it
    // at once (no voice, or the voice's blocks are all taken). The caller sets every field of
    // the block, then Keep queues it as Queue would; a block not kept is dropped.
    SZeroDelayFilterBlock* NextBlock();
    void Keep(Routine routine, bool add);
    // Filters every queued block and empties the batch.
    void Run();
    bool IsEmpty() const;

private:
    struct SJob {
        SZeroDelayFilterBlock m_Block;
        Routine m_pRoutine = nullptr;
        bool m_bAdd = false;
    };
    void RunVoice(int voice);

    SJob m_Jobs[kVoices][kBlocksPerVoice];
    int m_nJobs[kVoices] = {};
    int m_nVoice = 0;
};
