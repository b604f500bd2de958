// The services record of an engine's library, for tests that lend it objects of their own.
#pragma once

#include <memory>

#include "engine/CMidiSynthEngine.h"
#include "library/CLibraryServices.h"

namespace testsupport {

// The record of engine's library (the running engine's by default); an engine without a library
// is given an empty one. With no engine at all, a record nobody reads, emptied on each call.
inline SLibraryServices& LibraryServicesOf(CMidiSynthEngine* engine = CMidiSynthEngine::m_pInstance) {
    if (engine == nullptr) {
        static SLibraryServices nobody;
        nobody = SLibraryServices{};
        return nobody;
    }
    std::shared_ptr<CLibraryServices> library = CLibraryServices::Of(engine);
    if (library == nullptr) {
        library = std::make_shared<CLibraryServices>();
        engine->SetLibrary(library);
    }
    return library->Services();
}

// Starts the engine as its owners do, over a library of its own, or counts one more call of the
// running engine; returns the engine.
inline CMidiSynthEngine* StartEngine(eHostTypes hostType, short versionMajor, short versionMinor,
                                     ePlatformTypes platform, int sampleRate) {
    CLibraryServices::Start(hostType, versionMajor, versionMinor, platform, sampleRate);
    return CMidiSynthEngine::m_pInstance;
}

}  // namespace testsupport
