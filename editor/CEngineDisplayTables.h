// The engine's tables, waveforms, wave sequences and noise recordings handed to the display
// renderers of the views, which never include the engine themselves.
#pragma once

#include <functional>
#include <utility>

#include "library/SLibraryServices.h"
#include "ui/views/SDisplayTables.h"

class CEngineInterface;
class CWaveTableManager;

class CEngineDisplayTables : public CDisplayWaveformSource {
public:
    // Reads the waveform manager of the library's services as they are at each call (none
    // without services), and the engine's noise recordings when an engine is given.
    CEngineDisplayTables(CEngineInterface* engine, std::function<SLibraryServices()> services)
        : m_pEngine(engine), m_Services(std::move(services)) {}

    // The table pointers as they are now (rate-dependent tables are never freed, so a pointer
    // stays valid after a rebuild), with this object as the waveform source.
    SDisplayTables Tables() const;
    // Hands Tables() to the renderers.
    void Install() const;

    // A hold is a reference on the table or wave sequence taken as the render's readers take
    // theirs, so that the worker's unload pass leaves it, and only on one whose load completed;
    // it is given back to the manager it was taken from while that manager exists.
    bool Hold(bool sequence, int index, SDisplayWave* wave) const override;
    void Release(const SDisplayWave& wave) const override;
    const float* GetLevel(const SDisplayWave& wave, int frame, int level, int* length) const override;
    int GetWaveformLength(const SDisplayWave& wave) const override;
    int GetWavesequenceSize(const SDisplayWave& wave) const override;
    const float* GetNoise(int index, int* count) const override;
    const char* GetName(int waveType, int index) const override;
    bool GetAlgorithmDetails(int oscillatorType, int algorithm, float p1, float p2,
                             SDisplayAlgorithm* out) const override;

private:
    CWaveTableManager* Waveforms() const;

    CEngineInterface* m_pEngine;
    std::function<SLibraryServices()> m_Services;
};
