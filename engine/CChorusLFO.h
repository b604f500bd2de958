// The chorus's stereo LFO: a CBaseLFO with the chorus's depth scale, offsets and default shape.
#pragma once

#include "engine/CBaseLFO.h"

class CChorusLFO : public CBaseLFO {
public:
    CChorusLFO(long rate, CMidiSynthEngine* engine, CMidiChannel* channel)
        : CBaseLFO(rate, engine, channel, 0.5f, 0.0f, 1.0f, 1) {}
};
