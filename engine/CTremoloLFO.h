// The tremolo's stereo LFO: a CBaseLFO with the tremolo's depth scale, offsets and default shape.
#pragma once

#include "engine/CBaseLFO.h"

class CTremoloLFO : public CBaseLFO {
public:
    CTremoloLFO(long rate, CMidiSynthEngine* engine, CMidiChannel* channel)
        : CBaseLFO(rate, engine, channel, 0.5f, 1.0f, 0.0f, 0) {}
};
