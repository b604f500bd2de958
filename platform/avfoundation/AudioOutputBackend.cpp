// The one audio output interface the session and the audio engine drive, and the process's current
// back end.
#include "platform/avfoundation/AudioOutputBackend.h"

#include "platform/avfoundation/AudioOutputNullSink.h"

namespace {

std::unique_ptr<AudioOutputBackend>& Installed() {
    static std::unique_ptr<AudioOutputBackend> backend = std::make_unique<AudioOutputNullSink>();
    return backend;
}

}  // namespace

AudioOutputBackend& CurrentAudioOutputBackend() { return *Installed(); }

void InstallAudioOutputBackend(std::unique_ptr<AudioOutputBackend> backend) {
    Installed()->close();
    Installed() = backend ? std::move(backend) : std::make_unique<AudioOutputNullSink>();
}
