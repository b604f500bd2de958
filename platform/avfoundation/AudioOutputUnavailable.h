// The back end of a process whose outputs all failed to open: every open fails with the reason they gave, so the audio session tells the user why there is no sound.
#pragma once

#include <string>
#include <utility>

#include "platform/avfoundation/AudioOutputBackend.h"

class AudioOutputUnavailable : public AudioOutputBackend {
public:
    explicit AudioOutputUnavailable(std::string reason) : m_Reason(std::move(reason)) {}
    bool open(double, uint32_t, bool, std::string* error) override {
        if (error != nullptr) *error = m_Reason;
        return false;
    }
    void close() override {}
    bool start(AudioOutputIOCallback, std::string* error) override { return requireOpen(error); }
    void stop() override {}

private:
    std::string m_Reason;
};
