// The back end without a device: it keeps the values asked for and renders nothing (the app without sound hardware, tests that only configure).
#pragma once

#include "platform/avfoundation/AudioOutputBackend.h"

class AudioOutputNullSink : public AudioOutputBackend {
public:
    bool open(double preferredRate, uint32_t preferredFrames, bool, std::string*) override {
        m_fRate = preferredRate;
        m_nFrames = preferredFrames;
        m_bOpen = true;
        return true;
    }
    void close() override {
        stop();
        m_bOpen = false;
    }
    bool start(AudioOutputIOCallback, std::string* error) override {
        if (!requireOpen(error)) return false;
        m_bRunning = true;
        return true;
    }
    void stop() override { m_bRunning = false; }
};
