// The modelling quality of the analog-modelled filters: cubic shaping (basic) or tanh tables (normal).
#pragma once

enum eAnalogModelingQualities {
    eAnalogModelingBasic = 0,
    eAnalogModelingNormal = 1,
    eAnalogModelingHigh = 2,  // renders as normal
};
