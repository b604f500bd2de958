// The checkout's and the build's paths, set for this file alone by the build.
#include "support/TestPaths.h"

namespace testpaths {

std::string TestsSourceDir() { return MIROVEL_TESTS_SOURCE_DIR; }
std::string AppExecutable() { return MIROVEL_APP_EXECUTABLE; }
std::string FakePortalExecutable() { return MIROVEL_FAKE_PORTAL_EXECUTABLE; }
std::string UiExecutable() { return MIROVEL_UI_EXECUTABLE; }
std::string GenArtExecutable() { return MIROVEL_GEN_ART_EXECUTABLE; }
std::string RenderExecutable() { return MIROVEL_RENDER_EXECUTABLE; }
std::string GenWavesExecutable() { return MIROVEL_GEN_WAVES_EXECUTABLE; }
std::string BuildDir() { return MIROVEL_BUILD_DIR; }
std::string CMakeCommand() { return MIROVEL_CMAKE_COMMAND; }

}  // namespace testpaths
