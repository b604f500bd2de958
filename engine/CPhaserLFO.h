// The phaser's stereo LFO: a CBaseLFO with the phaser's depth scale, offsets and default shape.
#pragma once

#include "engine/CBaseLFO.h"

class CPhaserLFO : public CBaseLFO {
public:
    CPhaserLFO(long rate, CMidiSynthEngine* engine, CMidiChannel* channel)
        : CBaseLFO(rate, engine, channel, 0.5f, 0.0f, 1.0f, 1) {}
};
