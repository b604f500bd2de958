// A slow, smooth random wanderer between alternately positive and negative targets, for
// analog-style drift.
#include "dsp/filters_effects/CDriftGenerator.h"

#include "dsp/core/CRenderContext.h"
#include "dsp/core/CSynthTables.h"
#include "dsp/core/SeedStep.h"
#include "foundation/CModulateableParameter.h"

namespace {
// The range of periods a generator is made with, in NextValue calls.
constexpr int32_t kMadeMinimumPeriod = 5000;
constexpr int32_t kMadeMaximumPeriod = 10000;
}  // namespace

// The sums wrap modulo 2^32 by design of unsigned arithmetic. Under the default channel seed the
// last term is 0, so position 0 gets the first seed itself.
uint32_t CDriftGenerator::SeedAt(uint32_t first, uint32_t position, uint32_t channelSeed) {
    // The golden ratio's step apart along the row, and the generator step's factor apart from
    // the row under the next channel seed.
    return first + 0x9E3779B9u * position + kSeedFactor * (channelSeed - CRenderContext::kDefaultRandomSeed);
}

CDriftGenerator::CDriftGenerator()
    : m_nRandomState(static_cast<int32_t>(kDefaultSeed)),
      m_nMinimumPeriod(kMadeMinimumPeriod),
      m_nMaximumPeriod(kMadeMaximumPeriod),
      m_nPeriod(5000),
      m_nCounter(0),
      m_fSign(-0.5f),
      m_fStart(0.0f),
      m_fEnd(0.0f),
      m_fDelta(0.0f),
      m_fReciprocalPeriod(1.0f / 5000.0f),
      m_nPosition(0),
      m_nPositionRemainder(0),
      m_nPositionStep(0),
      m_nPositionStepRemainder(0) {
    // This draws the real first segment, so the period of 5000 set above does not outlast the
    // constructor.
    StartFrom(kDefaultSeed);
}

void CDriftGenerator::StartFrom(uint32_t seed) {
    // Order matters: Reset draws from the seed and from the range, so both are set first, and
    // KeepStart comes last to record the finished state.
    SetRandomSeed(seed);
    m_nMinimumPeriod = kMadeMinimumPeriod;
    m_nMaximumPeriod = kMadeMaximumPeriod;
    Reset(0.0f);
    KeepStart();
}

void CDriftGenerator::KeepStart() {
    // The values are matched by position, so this list must follow the member order of m_Start's
    // type.
    m_Start = {m_nRandomState,   m_nMinimumPeriod,
               m_nMaximumPeriod, m_nPeriod,
               m_nCounter,       m_fSign,
               m_fStart,         m_fEnd,
               m_fDelta,         m_fReciprocalPeriod,
               m_nPosition,      m_nPositionRemainder,
               m_nPositionStep,  m_nPositionStepRemainder};
}

// Puts back the recorded state without drawing, random state included, so the same calls
// afterwards give the same values again.
void CDriftGenerator::Restart() {
    m_nRandomState = m_Start.randomState;
    m_nMinimumPeriod = m_Start.minimumPeriod;
    m_nMaximumPeriod = m_Start.maximumPeriod;
    m_nPeriod = m_Start.period;
    m_nCounter = m_Start.counter;
    m_fSign = m_Start.sign;
    m_fStart = m_Start.start;
    m_fEnd = m_Start.end;
    m_fDelta = m_Start.delta;
    m_fReciprocalPeriod = m_Start.reciprocalPeriod;
    m_nPosition = m_Start.position;
    m_nPositionRemainder = m_Start.positionRemainder;
    m_nPositionStep = m_Start.positionStep;
    m_nPositionStepRemainder = m_Start.positionStepRemainder;
}

void CDriftGenerator::Initialize(int minimumPeriod, int maximumPeriod) {
    // A period of 0 would divide by zero; a reversed range counts as its lower end.
    m_nMinimumPeriod = minimumPeriod < 1 ? 1 : minimumPeriod;
    m_nMaximumPeriod = maximumPeriod < m_nMinimumPeriod ? m_nMinimumPeriod : maximumPeriod;
}

int CDriftGenerator::Draw() {
    // The whole 32-bit state steps on, while callers get only its low 15 bits, 0 to 32767.
    m_nRandomState = static_cast<int32_t>(NextSeed(static_cast<uint32_t>(m_nRandomState)));
    return m_nRandomState & 32767;
}

int CDriftGenerator::NewPeriod() {
    const int draw = Draw();
    const int64_t span = static_cast<int64_t>(m_nMaximumPeriod) - m_nMinimumPeriod;
    // With a range of 5000 to 10000 a draw of 16384 gives 7500 and the highest draw gives 9999, so
    // the upper end is reached only when it equals the lower. The product needs 64 bits for wide
    // ranges.
    const int period = m_nMinimumPeriod + static_cast<int>(span * draw / 32768);
    return period < 1 ? 1 : period;
}

// Begins a first segment that rises from 0, entered part of the way through. The period is drawn
// before the target, and swapping the two would change every sequence.
void CDriftGenerator::Reset(float startFraction) {
    m_nPeriod = NewPeriod();
    if (startFraction < 0.0f) startFraction = 0.0f;
    if (startFraction > 1.0f) startFraction = 1.0f;
    m_nCounter = static_cast<int>(static_cast<float>(m_nPeriod) * startFraction);
    // A fraction of 1 would place the counter on the period itself; a period of 7000 then starts
    // at 6999, leaving one step to take.
    if (m_nCounter >= m_nPeriod) m_nCounter = m_nPeriod - 1;
    StartCounting();
    const int draw = Draw();
    m_fSign = -0.5f;
    m_fStart = 0.0f;
    // The first target lies from 0.375 to just under 0.5. It is positive, and the negative sign
    // set above makes the next one negative.
    m_fEnd = 0.5f * (0.75f + static_cast<float>(draw) / 131072.0f);
    m_fDelta = m_fEnd;
    m_fReciprocalPeriod = 1.0f / static_cast<float>(m_nPeriod);
}

void CDriftGenerator::StartCounting() {
    // Position and step are kept as whole quotients with remainders, so Count can advance by
    // addition alone without drifting. With a full scale of 10 and a period of 4 the step is 2,
    // remainder 2, and the positions run 0, 2, 5, 7, 10.
    const int64_t scaled = static_cast<int64_t>(m_nCounter) * CModulateableParameter::kFullScale;
    m_nPosition = scaled / m_nPeriod;
    m_nPositionRemainder = scaled % m_nPeriod;
    m_nPositionStep = CModulateableParameter::kFullScale / m_nPeriod;
    m_nPositionStepRemainder = CModulateableParameter::kFullScale % m_nPeriod;
}

inline void CDriftGenerator::Count() {
    ++m_nCounter;
    // The carry as a number, so that the position and remainder each take one scalar update.
    const int64_t remainder = m_nPositionRemainder + m_nPositionStepRemainder;
    const int64_t carry = remainder >= m_nPeriod ? 1 : 0;
    m_nPositionRemainder = remainder - (carry != 0 ? m_nPeriod : 0);
    m_nPosition += m_nPositionStep + carry;
}

inline float CDriftGenerator::Shape(const float* table) const {
    int position = static_cast<int>(m_nPosition);
    if (position < 0) position = 0;
    if (position > CModulateableParameter::kFullScale) position = CModulateableParameter::kFullScale;
    float shape;
    if (table != nullptr) {
        // The first 128 entries are values and those from 128 on are slopes per position unit:
        // position 300 reads table[2] + 44 * table[130].
        const int i = position >> 7;
        shape = table[i] + static_cast<float>(position & 127) * table[128 + i];
    } else {
        // Without a table the segment is a straight line.
        shape = static_cast<float>(position) / CModulateableParameter::kFullScale;
    }
    return m_fStart + m_fDelta * shape;
}

void CDriftGenerator::BeginSegment(float x) {
    m_nPeriod = NewPeriod();
    m_nCounter = 0;
    StartCounting();
    const int draw = Draw();
    // The old target becomes the new start before it is overwritten, which joins a completed
    // segment to the next.
    m_fStart = m_fEnd;
    // x sets how far targets vary: 0 puts each at full size, 0.5 either way, and 1 lets them fall
    // anywhere down to 0. With x = 0.5, a draw of 16384 and a sign of -0.5 the target is -0.375.
    m_fEnd = m_fSign * (1.0f - x + x * static_cast<float>(draw) / 32768.0f);
    m_fSign = -m_fSign;
    m_fDelta = m_fEnd - m_fStart;
    m_fReciprocalPeriod = 1.0f / static_cast<float>(m_nPeriod);
}

float CDriftGenerator::NextValue(float x) {
    // The value is taken before counting, so a new segment's first result is its start value.
    const float result = Shape(CSynthTables::RaisedCosineTable.Get());
    Count();
    if (m_nCounter >= m_nPeriod) BeginSegment(x);
    return result;
}

inline float CDriftGenerator::Step(const float* table, int minimumPeriod, int maximumPeriod, float x) {
    const float result = Shape(table);
    const int before = m_nCounter;
    Count();
    // The second test ends a segment drawn under a wider range: with the counter at 3000 of 9000,
    // a call with a maximum of 2000 ends it on this step. The new range takes effect only here,
    // when the next period is drawn.
    if (m_nCounter >= m_nPeriod || before >= maximumPeriod) {
        Initialize(minimumPeriod, maximumPeriod);
        BeginSegment(x);
    }
    return result;
}

float CDriftGenerator::NextValue(int minimumPeriod, int maximumPeriod, float x) {
    return Step(CSynthTables::RaisedCosineTable.Get(), minimumPeriod, maximumPeriod, x);
}

void CDriftGenerator::NextValues(CDriftGenerator* generators, int count, int minimumPeriod, int maximumPeriod, float x,
                                 float* values) {
    // The table is fetched once for the whole row; each generator still steps on its own state.
    const float* table = CSynthTables::RaisedCosineTable.Get();
    for (int i = 0; i < count; ++i) values[i] = generators[i].Step(table, minimumPeriod, maximumPeriod, x);
}

// Leaves the generator as the same number of NextValue calls with these arguments would, but works
// per segment rather than per step. Segment ends make the same draws in the same order.
void CDriftGenerator::Skip(int steps, int minimumPeriod, int maximumPeriod, float x) {
    while (steps > 0) {
        // The step that ends this segment: the counter reaching the period, or a step taken at
        // the maximum.
        int ending = m_nPeriod - m_nCounter;
        // Step compares the counter before it counts, hence the extra 1: from 10 with a maximum of
        // 12, the steps taken at 10, 11 and 12 make three.
        const int atMaximum = maximumPeriod - m_nCounter + 1;
        if (atMaximum < ending) ending = atMaximum;
        // A counter already beyond the maximum gives a number below 1, yet it still takes one step
        // to end the segment.
        if (ending < 1) ending = 1;
        if (steps < ending) {
            m_nCounter += steps;
            // The position is computed afresh from the moved counter, which gives the same
            // quotient and remainder as counting there one by one.
            StartCounting();
            return;
        }
        steps -= ending;
        Initialize(minimumPeriod, maximumPeriod);
        BeginSegment(x);
    }
}
