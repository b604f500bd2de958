// The bypassed filter's hiss: plays a recorded noise model from random zero crossings, one value per frame.
#pragma once

#include <cstdint>

struct SNoiseModel;

// Each note picks a segment: the segment cursor (the channel's of the model, which the channel's
// other players move too) moves on by 15 to 30 segments and the stream plays from that crossing
// to one up to 16 segments before it, wrapping from the model's last crossing to its first. The
// seed makes the picks repeatable. Models with no crossings play from the start of their data to
// their end.
class CHissNoiseStream {
public:
    CHissNoiseStream() = default;
    CHissNoiseStream(const CHissNoiseStream&) = delete;
    CHissNoiseStream& operator=(const CHissNoiseStream&) = delete;

    // cursor: the one the picks move (below 0: at the model's start crossing); null: the
    // stream's own, at the model's start crossing.
    void SetModel(SNoiseModel* model, int32_t* cursor = nullptr);
    SNoiseModel* GetModel() const { return m_pModel; }
    void SetSeed(uint32_t seed) { m_nSeed = seed; }
    uint32_t GetSeed() const { return m_nSeed; }

    // Moves the cursor, starts at its crossing and sets the stop; advances the seed.
    void PickSegment();
    int32_t GetCursor() const { return *m_pCursor; }
    // The next sample of the recording (0 without a model).
    inline float CalculateNextValue() {
        if (m_nEnd <= 0) {
            return 0.0f;
        }
        const float v = m_pData[m_nPosition];
        ++m_nPosition;
        if (m_nPosition == m_nStop) {
            PickSegment();
        } else if (m_nPosition >= m_nEnd) {
            m_nPosition = m_nFirst;
        }
        return v;
    }

    int32_t GetPosition() const { return m_nPosition; }
    int32_t GetStop() const { return m_nStop; }

private:
    SNoiseModel* m_pModel = nullptr;
    const float* m_pData = nullptr;
    int32_t m_nEnd = 0;    // the model's end position, within its data
    int32_t m_nFirst = 0;  // the first segment start
    int32_t m_nPosition = 0;
    int32_t m_nStop = -1;
    uint32_t m_nSeed = 0;
    int32_t m_nOwnCursor = -1;
    int32_t* m_pCursor = &m_nOwnCursor;
};
