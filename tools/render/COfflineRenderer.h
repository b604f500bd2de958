// The render tool's host: creates the instrument or effect unit, plays the inputs through its render block in host blocks and writes the WAV file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "tools/render/CRenderInputs.h"
#include "tools/render/CRenderOptions.h"

struct SRenderSummary {
    uint64_t frames = 0;
    int sampleRate = 0;
    int block = 0;
    double peak = 0.0;  // largest magnitude of either side
    double rms = 0.0;   // over both sides and every frame
    int maxVoices = 0;  // most voices sounding after any block
    double wallSeconds = 0.0;

    double GetAudioSeconds() const { return sampleRate > 0 ? static_cast<double>(frames) / sampleRate : 0.0; }
    double GetSpeed() const { return wallSeconds > 0.0 ? GetAudioSeconds() / wallSeconds : 0.0; }
    // "peak -3.1 dBFS, RMS -17.9 dBFS, 5 voices at most, 41.2x real time"
    std::string Describe() const;
};

class CChannelInterface;
class MirovelAUv3AudioUnit;

class COfflineRenderer {
public:
    enum eResult { eRendered = 0, eRefused = 1, eFailed = 2 };

    // Renders the whole length: the last MIDI event or the end of the input, then the tail.
    // Warnings go to warnings; progress is drawn on progress when it is not null.
    eResult Render(const SRenderOptions& options, const CRenderInputs& inputs, FILE* warnings, FILE* progress,
                   SRenderSummary& summary, std::string& error);

    // The frames a render of these inputs lasts.
    static uint64_t GetRenderFrames(const SRenderOptions& options, const CRenderInputs& inputs);
    static int64_t SecondsToFrame(double seconds, int rate);

    COfflineRenderer();
    ~COfflineRenderer();

private:
    // The unit of the options' kind, started with the engine; fills error when it is not there.
    eResult CreateUnit(const SRenderOptions& options, std::string& error);
    // Tells of the scale and sound files the engine refused and of a global scale it could not
    // load.
    static void WarnAboutStartUp(FILE* warnings);
    // Formats, offline rendering, seeds, the saved state and the render resources.
    eResult PrepareUnit(const SRenderOptions& options, const CRenderInputs& inputs, FILE* warnings, std::string& error);
    // Plays every host block through the unit into the WAV file and measures what it wrote.
    eResult PlayBlocks(const SRenderOptions& options, const CRenderInputs& inputs, uint64_t totalFrames, int block,
                       FILE* warnings, FILE* progress, SRenderSummary& summary, std::string& error);

    std::unique_ptr<MirovelAUv3AudioUnit> m_pUnit;
    CChannelInterface* m_pSynth = nullptr;
};
