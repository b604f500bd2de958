// What a voice module changes of its channel: the anti-denormal noise cursor, the seeded random source, a load of a wave resource, the noise recordings and analog envelope models it plays and the velocity curve.
#pragma once

#include <cstdint>

struct SAnalogEnvelopeModel;
struct SNoiseModel;

// The channel implements it. A module calls it at most once per tick on its render path (the
// noise of a tick with no input), else at note events.
class IVoiceServices {
public:
    // Advances the channel's noise cursor by step and returns the noise from there (see
    // CRenderContext::AdvanceDenormalNoise).
    virtual const float* NextDenormalNoise(int step) = 0;
    // One step of the channel's seeded generator; the new state.
    virtual uint32_t NextRandomSeed() = 0;
    // Asks the engine's worker to load a waveform (kind 6) or wavetable (kind 8); false when
    // there is no worker or its queue is full. Offline it returns once the load is done, so
    // that the block asking can read it at once, as it would a resource loaded before.
    virtual bool RequestWaveResourceLoad(int kind, int index) = 0;
    // The engine's noise recordings (hiss: the filters' hiss models, else the sub-oscillator's);
    // an index must lie below the count.
    virtual int CountNoiseModels(bool hiss) const = 0;
    virtual SNoiseModel* GetNoiseModel(int index, bool hiss) = 0;
    // The channel's segment cursor of a model, which its players' picks move on (below 0: at the
    // model's start crossing); every cursor goes back there when the channel starts over, so
    // that no pick depends on what another channel or an earlier render picked.
    virtual int32_t& NoiseCursor(const SNoiseModel& model) = 0;
    // The engine's analog envelope model of an index; null outside its models.
    virtual const SAnalogEnvelopeModel* GetAnalogEnvelopeModel(int index) const = 0;
    // A key's velocity (0..127) through the channel's velocity curve.
    virtual short ShapeVelocity(short velocity) const = 0;

protected:
    ~IVoiceServices() = default;
};
