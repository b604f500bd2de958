// The services record of an engine's library and the engine's start as its owners do it, made in
// one source so that the tests that use them do not include the engine's class.
#include "tests/support/LibraryServicesFixture.h"

#include <memory>

#include "engine/CMidiSynthEngine.h"

namespace testsupport {

SLibraryServices& LibraryServicesOf(CMidiSynthEngine* engine) {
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

SLibraryServices& LibraryServicesOf() { return LibraryServicesOf(CMidiSynthEngine::m_pInstance); }

CMidiSynthEngine* StartEngine(eHostTypes hostType, short versionMajor, short versionMinor, ePlatformTypes platform,
                              int sampleRate) {
    CLibraryServices::Start(hostType, versionMajor, versionMinor, platform, sampleRate);
    return CMidiSynthEngine::m_pInstance;
}

void EndEngine() {
    if (CMidiSynthEngine::m_pInstance != nullptr) CMidiSynthEngine::DeleteInstance();
}

}  // namespace testsupport
