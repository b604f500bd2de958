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
        if (!m_bOpen) {
            if (error != nullptr) *error = "The output is not open";
            return false;
        }
        m_bRunning = true;
        return true;
    }
    void stop() override { m_bRunning = false; }
    bool isOpen() const override { return m_bOpen; }
    bool isRunning() const override { return m_bRunning; }
    double sampleRate() const override { return m_fRate; }
    uint32_t bufferFrames() const override { return m_nFrames; }

private:
    double m_fRate = 44100.0;
    uint32_t m_nFrames = 512;
    bool m_bOpen = false;
    bool m_bRunning = false;
};
