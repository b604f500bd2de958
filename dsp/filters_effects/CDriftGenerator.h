// A slow, smooth random wanderer between alternately positive and negative targets, for analog-style drift.
#pragma once

#include <cstdint>

// Every period is counted in NextValue calls. The generator is the program's own
// (x := x * 196314165 + 907633515, draws are the low 15 bits); its seed makes a run repeatable.
// No generator's seed comes from the process: its owner gives it one from its place and the
// channel's seed, so that a render depends on nothing the process made or played before it.
class CDriftGenerator {
public:
    // The seed of a generator its owner gives none.
    static constexpr uint32_t kDefaultSeed = 0x2F6B31D5u;
    // The seed of the generator at position (0, 1, ...) in an owner's row of generators whose
    // first starts from first under the channel's default random seed; another channel seed
    // moves every seed of the row. Apart, so that the generators of a row do not move in step.
    static uint32_t SeedAt(uint32_t first, uint32_t position, uint32_t channelSeed);

    // As made from kDefaultSeed.
    CDriftGenerator();

    void SetRandomSeed(uint32_t seed) { m_nRandomState = static_cast<int32_t>(seed); }
    uint32_t GetRandomState() const { return static_cast<uint32_t>(m_nRandomState); }
    // The generator as made from seed: its draws from seed, the range of periods it is made with
    // (5000 to 10000 calls), a first segment from its start; the place Restart goes back to.
    // Real-time: it allocates nothing.
    void StartFrom(uint32_t seed);
    void Initialize(int minimumPeriod, int maximumPeriod);
    // Where Restart goes back to: the generator's state now (its draws, its periods, its segment
    // and the place in it); StartFrom keeps the one it starts.
    void KeepStart();
    void Restart();
    // Starts a new first segment, startFraction (0..1) of the way through its period.
    void Reset(float startFraction);
    // The next value, x being the randomness of the target depth (0: always +-0.5).
    float NextValue(float x);
    // The same, also starting a segment once the counter reaches maximumPeriod; the range is
    // replaced whenever a segment begins.
    float NextValue(int minimumPeriod, int maximumPeriod, float x);
    // That NextValue of each of count generators side by side, into values.
    static void NextValues(CDriftGenerator* generators, int count, int minimumPeriod, int maximumPeriod, float x,
                           float* values);
    // Where steps calls of that NextValue would leave the generator, their values not computed.
    void Skip(int steps, int minimumPeriod, int maximumPeriod, float x);

    int GetPeriod() const { return m_nPeriod; }
    int GetCounter() const { return m_nCounter; }

private:
    int Draw();
    int NewPeriod();
    // The shape at the position, from the raised-cosine table (nullptr: a straight line).
    float Shape(const float* table) const;
    float Step(const float* table, int minimumPeriod, int maximumPeriod, float x);
    void BeginSegment(float x);
    // The shape's position is counter * full scale / period, kept as a quotient and remainder
    // that each count advances, so no step divides.
    void StartCounting();
    void Count();

    int32_t m_nRandomState;
    int32_t m_nMinimumPeriod;
    int32_t m_nMaximumPeriod;
    int32_t m_nPeriod;
    int32_t m_nCounter;
    float m_fSign;
    float m_fStart;
    float m_fEnd;
    float m_fDelta;
    float m_fReciprocalPeriod;
    int64_t m_nPosition;
    int64_t m_nPositionRemainder;
    int64_t m_nPositionStep;
    int64_t m_nPositionStepRemainder;

    struct SStart {
        int32_t randomState = 0, minimumPeriod = 1, maximumPeriod = 1, period = 1, counter = 0;
        float sign = 0.0f, start = 0.0f, end = 0.0f, delta = 0.0f, reciprocalPeriod = 1.0f;
        int64_t position = 0, positionRemainder = 0, positionStep = 0, positionStepRemainder = 0;
    } m_Start;
};
