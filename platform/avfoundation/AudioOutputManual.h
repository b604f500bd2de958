// The back end that tests step: each render call runs one device call of the size they choose on their own thread, with the device's rate and buffer set by them.
#pragma once

#include <vector>

#include "platform/avfoundation/AudioOutputBackend.h"

class AudioOutputManual : public AudioOutputBackend {
public:
    AudioOutputManual();

    // The device's own values: what open reports whatever was preferred (0 keeps the preferred).
    void setDeviceValues(double rate, uint32_t frames);
    // The test's failures: open or start answers false with this reason (empty: succeeds).
    void setOpenFailure(std::string reason) { m_OpenFailure = std::move(reason); }
    void setStartFailure(std::string reason) { m_StartFailure = std::move(reason); }
    // The next input samples the callback sees (the first frames of it per call).
    void setInput(std::vector<float> input) { m_Input = std::move(input); }

    // One device call of frames (at most kMaxAudioOutputFrames); false when not running.
    // The output is in left and right afterwards.
    bool render(uint32_t frames);
    const std::vector<float>& left() const { return m_Left; }
    const std::vector<float>& right() const { return m_Right; }
    int opens() const { return m_nOpens; }
    int starts() const { return m_nStarts; }
    bool openedWithInput() const { return m_bWithInput; }

    bool open(double preferredRate, uint32_t preferredFrames, bool withInput, std::string* error) override;
    void close() override;
    bool start(AudioOutputIOCallback callback, std::string* error) override;
    void stop() override;

private:
    AudioOutputIOCallback m_Callback;
    std::vector<float> m_Left, m_Right, m_Input;
    double m_fDeviceRate = 0.0;
    uint32_t m_nDeviceFrames = 0;
    std::string m_OpenFailure, m_StartFailure;
    bool m_bWithInput = false;
    int m_nOpens = 0;
    int m_nStarts = 0;
};
