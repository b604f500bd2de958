// Segment picking of the hiss stream, with every position kept inside the recording.
#include "dsp/filters_effects/CHissNoiseStream.h"

#include "dsp/core/SeedStep.h"
#include "dsp/filters_effects/SNoiseModel.h"

void CHissNoiseStream::SetModel(SNoiseModel* model, int32_t* cursor) {
    m_pModel = model;
    m_nOwnCursor = -1;
    m_pCursor = cursor != nullptr ? cursor : &m_nOwnCursor;
    m_pData = nullptr;
    m_nEnd = 0;
    m_nFirst = 0;
    m_nPosition = 0;
    m_nStop = -1;
    if (model == nullptr || model->m_pData == nullptr || model->m_nLength <= 0) {
        return;
    }
    m_pData = model->m_pData;
    const int count = model->m_nCrossingCount;
    const bool crossings = count > 0 && count <= SNoiseModel::kMaxCrossings;
    // The end is the last crossing when it lies inside the data, else the data's end.
    m_nEnd = model->m_nLastCrossing > 0 && model->m_nLastCrossing <= model->m_nLength ? model->m_nLastCrossing
                                                                                      : model->m_nLength;
    if (crossings && model->m_nCrossings[0] >= 0 && model->m_nCrossings[0] < m_nEnd) {
        m_nFirst = model->m_nCrossings[0];
    }
    m_nPosition = m_nFirst;
}

void CHissNoiseStream::PickSegment() {
    SNoiseModel* m = m_pModel;
    if (m_nEnd <= 0) {
        return;
    }
    const int32_t n = m->m_nCrossingCount;
    if (n <= 0 || n > SNoiseModel::kMaxCrossings) {
        m_nPosition = m_nFirst;
        m_nStop = -1;
        m_nSeed = NextSeed(m_nSeed);
        return;
    }
    // A model with few segments still keeps the cursor (and the stop) inside the list.
    int32_t c = *m_pCursor < 0 ? m->m_nStartCrossing : *m_pCursor;
    c = (c < 0 ? 0 : c) + static_cast<int32_t>((m_nSeed >> 8) & 15) + 15;
    c %= n;
    *m_pCursor = c;
    int32_t e = (c - 1 - static_cast<int32_t>((m_nSeed >> 16) & 15)) % n;
    if (e < 0) {
        e += n;
    }
    auto inside = [this](int32_t p) { return p >= 0 && p < m_nEnd ? p : m_nFirst; };
    m_nPosition = inside(m->m_nCrossings[c]);
    m_nStop = m->m_nCrossings[e];
    m_nSeed = NextSeed(m_nSeed);
}
