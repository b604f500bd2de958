// The shared DSP kit: the block ramp's first block and sentinel, the large blocks' zeroing, pages in memory and pages held, the aligned buffer's alignment, zeroing and moves, the sinc ring read and its wrap, the ladder set-up and the full-scale clamp.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <new>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "dsp/common/CAlignedBuffer.h"
#include "dsp/common/CBlockRamp.h"
#include "dsp/common/LadderPrologue.h"
#include "dsp/common/SincRingReader.h"
#include "dsp/core/CLargeBlock.h"
#include "foundation/CModulateableParameter.h"
#include "tests/support/Sanitizers.h"

namespace {

TEST(BlockRamp, FirstBlockJumpsThenEachBlockStartsWhereTheLastEnded) {
    CBlockRamp<float> ramp;
    EXPECT_TRUE(ramp.IsFirst());
    const CBlockRamp<float>::SSpan first = ramp.Advance(0.75f, 4.0f);
    EXPECT_EQ(first.m_Start, 0.75f);
    EXPECT_EQ(first.m_Step, 0.0f);
    EXPECT_FALSE(ramp.IsFirst());

    const CBlockRamp<float>::SSpan second = ramp.Advance(0.25f, 4.0f);
    EXPECT_EQ(second.m_Start, 0.75f);
    EXPECT_EQ(second.m_Step, -0.125f);
    EXPECT_EQ(second.At(0), 0.75f);
    EXPECT_EQ(second.At(2), 0.5f);
    EXPECT_EQ(ramp.Previous(), 0.25f);

    // A reset (a new note, a cleared effect) jumps again instead of sweeping from the old value.
    ramp.Reset();
    EXPECT_EQ(ramp.Previous(), -1.0f);
    EXPECT_EQ(ramp.Advance(0.5f), 0.5f);
    EXPECT_EQ(ramp.Advance(1.0f), 0.5f);
}

TEST(BlockRamp, WhichPreviousValuesCountAsNoBlockYet) {
    struct Case {
        float previous;
        float unsignedStart;  // a ramp of values that are never negative
        float signedStart;    // a ramp of values in -1..1
    } cases[] = {
        {-1.0f, 0.3f, 0.3f},   // the sentinel: both jump to the target
        {-0.5f, 0.3f, -0.5f},  // only a signed ramp takes a negative value as its start
        {0.0f, 0.0f, 0.0f},    // zero is a real previous value for both
        {0.9f, 0.9f, 0.9f},
    };
    for (const Case& c : cases) {
        CBlockRamp<float> plain;
        CBlockRamp<float, true> withSign;
        plain.SetPrevious(c.previous);
        withSign.SetPrevious(c.previous);
        EXPECT_EQ(plain.Advance(0.3f), c.unsignedStart) << c.previous;
        EXPECT_EQ(withSign.Advance(0.3f), c.signedStart) << c.previous;
    }
}

TEST(BlockRamp, DoubleDelaysStepByTheSameDivisionAsBefore) {
    CBlockRamp<double> delay;
    delay.Advance(1000.0, 512);
    const CBlockRamp<double>::SSpan span = delay.Advance(3000.0, 512);
    EXPECT_EQ(span.m_Start, 1000.0);
    EXPECT_EQ(span.m_Step, (3000.0 - 1000.0) / 512);
}

TEST(AlignedBuffer, BlocksAreZeroedOn64ByteBoundaries) {
    struct Case {
        int count;
        int elementSize;
    } cases[] = {{1, 4}, {7, 4}, {1024, 4}, {14 * 3, 1}, {0, 4}, {352800, 4}, {3 << 20, 1}};
    for (const Case& c : cases) {
        CAlignedBuffer buffer(c.count, c.elementSize);
        ASSERT_TRUE(buffer) << c.count;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.Get()) % 64, 0u) << c.count;
        const size_t zeroed = static_cast<size_t>(c.count) * static_cast<size_t>(c.elementSize);
        const unsigned char* bytes = buffer.As<unsigned char>();
        for (size_t i = 0; i < zeroed; ++i) ASSERT_EQ(bytes[i], 0) << c.count << " byte " << i;
    }
}

// Every page of a block must be in memory when Allocate returns: the render thread writes delay
// lines that nothing has touched before, and must never wait for the system to supply a page.
TEST(LargeBlock, BlocksOfEitherKindAreZeroedAlignedAndAlreadyInMemory) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t sizes[] = {0,
                            1,
                            4096,
                            CLargeBlock::kMappedBytes - CLargeBlock::kAlignment - 1,
                            CLargeBlock::kMappedBytes - CLargeBlock::kAlignment,
                            (size_t{2} << 20) - 64,
                            size_t{7446528}};
    for (size_t bytes : sizes) {
        for (int round = 0; round < 2; ++round) {
            void* block = CLargeBlock::Allocate(bytes);
            ASSERT_NE(block, nullptr) << bytes;
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % CLargeBlock::kAlignment, 0u) << bytes;
            auto* data = static_cast<unsigned char*>(block);
            for (size_t i = 0; i < bytes; ++i) ASSERT_EQ(data[i], 0) << bytes << " byte " << i;
            if (bytes > 0) {
                const uintptr_t first = reinterpret_cast<uintptr_t>(data) / page * page;
                const size_t span = reinterpret_cast<uintptr_t>(data) + bytes - first;
                std::vector<unsigned char> resident((span + page - 1) / page);
                ASSERT_EQ(mincore(reinterpret_cast<void*>(first), span, resident.data()), 0) << bytes;
                for (size_t p = 0; p < resident.size(); ++p) ASSERT_TRUE(resident[p] & 1) << bytes << " page " << p;
            }
            // The second round gets memory this one dirtied, and must find it zeroed again.
            std::memset(data, 0xA5, bytes);
            CLargeBlock::Free(block);
        }
    }
    CLargeBlock::Free(nullptr);
    EXPECT_EQ(CLargeBlock::Allocate(SIZE_MAX - 8), nullptr);
}

// The resident memory of this process, in kB.
long ResidentKb() {
    std::ifstream in("/proc/self/smaps_rollup");
    std::string key;
    long kb = 0;
    while (in >> key) {
        if (key == "Rss:") {
            in >> kb;
            return kb;
        }
        std::getline(in, key);
    }
    return -1;
}

// A block holds no page it does not use: one of just over 1 MiB (the ensemble's line) takes that
// and a page, not a whole 2 MiB page, and a larger one takes its whole 2 MiB pages as such and
// small pages after them. Freed, its pages go back to the system.
TEST(LargeBlock, ABlockTakesNoWholePageItDoesNotUse) {
    if (MIROVEL_UNDER_SANITIZER) GTEST_SKIP() << "a sanitizer's shadow of the pages touched is resident too";
    const struct {
        size_t bytes;
        int count;
    } cases[] = {{(size_t{1} << 20) + 32, 10}, {(size_t{5} << 20) / 2, 4}, {size_t{160} << 10, 20}};
    for (const auto& c : cases) {
        const long before = ResidentKb();
        std::vector<void*> blocks;
        for (int n = 0; n < c.count; ++n) blocks.push_back(CLargeBlock::Allocate(c.bytes));
        const long held = ResidentKb() - before;
        const long used = static_cast<long>(c.bytes * static_cast<size_t>(c.count) / 1024);
        // Each block's last page, its header's and room for what the process did meanwhile.
        EXPECT_LT(held, used + 8 * c.count + 512) << c.bytes;
        EXPECT_GE(held, used - 512) << c.bytes;
        for (void* block : blocks) CLargeBlock::Free(block);
        EXPECT_LT(ResidentKb() - before, 512) << c.bytes << ": freed blocks stay resident";
    }
}

TEST(AlignedBuffer, MovesHandOverTheBlockAndLeaveTheSourceEmpty) {
    CAlignedBuffer a(16);
    float* block = a.Get();
    block[3] = 2.5f;

    CAlignedBuffer b(std::move(a));
    EXPECT_EQ(b.Get(), block);
    EXPECT_FALSE(a);  // NOLINT(bugprone-use-after-move): the moved-from state is what is tested

    // Assignment frees the target's own block (the sanitizer pass reports a leak otherwise).
    CAlignedBuffer c(8);
    c = std::move(b);
    EXPECT_EQ(c.Get(), block);
    EXPECT_EQ(c.Get()[3], 2.5f);
    EXPECT_FALSE(b);  // NOLINT(bugprone-use-after-move)

    CAlignedBuffer& self = c;
    c = std::move(self);
    EXPECT_EQ(c.Get(), block);

    // Buffers keep their blocks while a vector of them grows.
    std::vector<CAlignedBuffer> list;
    std::vector<float*> blocks;
    for (int i = 0; i < 9; ++i) {
        list.emplace_back(4);
        blocks.push_back(list.back().Get());
    }
    for (int i = 0; i < 9; ++i) EXPECT_EQ(list[static_cast<size_t>(i)].Get(), blocks[static_cast<size_t>(i)]);

    c.Release();
    EXPECT_FALSE(c);
    EXPECT_EQ(c.Get(), nullptr);
}

TEST(AlignedBuffer, ANewAllocationReplacesTheOldBlockZeroed) {
    CAlignedBuffer buffer(4);
    buffer.Get()[0] = 1.0f;
    float* again = buffer.Allocate(256);
    EXPECT_EQ(again, buffer.Get());
    for (int i = 0; i < 256; ++i) ASSERT_EQ(again[i], 0.0f) << i;
    EXPECT_THROW(buffer.Allocate(-1), std::bad_alloc);
    EXPECT_FALSE(buffer);
}

TEST(SincRead, WeighsEightSamplesFromTheIndex) {
    const float line[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    const float impulse[8] = {0, 0, 1, 0, 0, 0, 0, 0};
    EXPECT_EQ(ReadSinc8(line, 3, impulse), 5.0f);
    const float halves[8] = {0, 0, 0, 0.5f, 0.5f, 0, 0, 0};
    EXPECT_EQ(ReadSinc8(line, 0, halves), 3.5f);
    const float last[8] = {0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(ReadSinc8(line, 4, last), 11.0f);
}

TEST(SincRead, ARingPositionPicksTheWrappedSampleAndTheKernelOfItsFraction) {
    // Phase k of this table weighs only the first tap, by k + 1.
    std::vector<float> table(256 * 8, 0.0f);
    for (int k = 0; k < 256; ++k) table[static_cast<size_t>(k) * 8] = static_cast<float>(k + 1);
    std::vector<float> line(16 + 8);
    for (size_t i = 0; i < line.size(); ++i) line[i] = static_cast<float>(i + 1);
    const int mask = 15;
    struct Case {
        int64_t whole, phase;
        float expected;
    } cases[] = {{5, 0, 6.0f}, {5, 255, 6.0f * 256.0f}, {21, 3, 6.0f * 4.0f}, {-1, 0, 16.0f}, {-16, 7, 1.0f * 8.0f}};
    for (const Case& c : cases) {
        const int64_t wide = c.whole * (int64_t{1} << 14) + (c.phase << 6);
        EXPECT_EQ(ReadRingSinc8<14>(line.data(), mask, wide, table.data()), c.expected) << c.whole << "/" << c.phase;
        const int32_t narrow = static_cast<int32_t>(c.whole * 65536 + (c.phase << 8));
        EXPECT_EQ(ReadRingSinc8<16>(line.data(), mask, narrow, table.data()), c.expected) << c.whole << "/" << c.phase;
    }
}

// Stepped reads against the reads one position at a time: 64-bit positions (14 fraction bits)
// stepping across the ring's start, below zero and past 2^32, and 32-bit ones (16 bits) that
// wrap around, each from the low 32 bits of the first and the step.
TEST(SincRead, SteppedReadsGiveTheReadsOfTheirPositions) {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<float> table(256 * 8), line(1024 + 8);
    for (float& x : table) x = unit(random);
    for (float& x : line) x = unit(random);
    for (int g = 0; g < 8; ++g) line[1024 + static_cast<size_t>(g)] = line[static_cast<size_t>(g)];
    const int mask = 1023;
    const struct {
        int64_t first, step;
    } wide[] = {{int64_t{40} << 14, (int64_t{1} << 14) - 77},
                {-(int64_t{3} << 14) + 5, (int64_t{1} << 14) + 901},
                {(int64_t{1} << 32) - (int64_t{2} << 14), (int64_t{2} << 14) + 3},
                {-(int64_t{5} << 32) + 12345, -(int64_t{1} << 13)}};
    for (const auto& c : wide) {
        const F4 read = ReadRingSinc8Steps<14, F4>(line.data(), mask, static_cast<uint32_t>(c.first),
                                                   static_cast<uint32_t>(c.step), table.data());
        alignas(16) float lanes[4];
        read.Store(lanes);
        for (int l = 0; l < 4; ++l) {
            const float alone = ReadRingSinc8<14>(line.data(), mask, c.first + l * c.step, table.data());
            EXPECT_EQ(std::bit_cast<uint32_t>(lanes[l]), std::bit_cast<uint32_t>(alone)) << c.first << " " << l;
        }
    }
    const uint32_t firsts[] = {0u, 65536u * 900u + 77u, 0xFFFF0000u + 12345u, 0x80000000u - 65536u};
    for (const uint32_t first : firsts) {
        const uint32_t step = 65536u - 300u;
        const F4 read = ReadRingSinc8Steps<16, F4>(line.data(), mask, first, step, table.data());
        alignas(16) float lanes[4];
        read.Store(lanes);
        for (int l = 0; l < 4; ++l) {
            const auto position = static_cast<int32_t>(first + static_cast<uint32_t>(l) * step);
            const float alone = ReadRingSinc8<16>(line.data(), mask, position, table.data());
            EXPECT_EQ(std::bit_cast<uint32_t>(lanes[l]), std::bit_cast<uint32_t>(alone)) << first << " " << l;
        }
    }
}

TEST(LadderPrologue, ResonanceSplitsAtTheLimitAndTheRampsAreScaled) {
    struct SBlock {
        float m_fDrive = 20.0f;
        float m_fGainStart = 0.5f;
        float m_fGainStep = 0.01f;
    } block;
    struct Case {
        float resonance, limit, direct, excess;
    } cases[] = {
        {1.0f, 3.0f, 1.0f, 0.0f}, {3.0f, 3.0f, 3.0f, 0.0f}, {5.0f, 3.0f, 3.0f, 2.0f}, {0.0f, 0.7f, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        const SLadderPrologue p = BeginLadderBlock(block, c.resonance, c.limit);
        EXPECT_EQ(p.m_fDirect, c.direct) << c.resonance;
        EXPECT_EQ(p.m_fExcess, c.excess) << c.resonance;
        EXPECT_EQ(p.m_fDrive, 20.0f * 0.1f);
        EXPECT_EQ(p.m_fGain, 5.0f);
        EXPECT_EQ(p.m_fGainStep, 0.01f * 10.0f);
    }
}

TEST(FullScale, ClampKeepsValuesWithinZeroToFullScale) {
    const struct {
        int32_t in, out;
    } cases[] = {{INT32_MIN, 0}, {-1, 0}, {0, 0}, {8192, 8192}, {16256, 16256}, {16257, 16256}, {INT32_MAX, 16256}};
    for (const auto& c : cases) EXPECT_EQ(CModulateableParameter::ClampToFullScale(c.in), c.out) << c.in;
    static_assert(CModulateableParameter::ClampToFullScale(20000) == CModulateableParameter::kFullScale);
}

}  // namespace
