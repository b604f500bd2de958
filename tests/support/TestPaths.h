// Where the tests find the checkout's files and the programs they run. The paths are compiled into
// one source of their own, so that every other test object is the same whatever folder the
// checkout and its build are in, and a compiler cache serves it to another clone.
#pragma once

#include <string>

namespace testpaths {

// The tests/ folder of the checkout.
std::string TestsSourceDir();

// The built programs the tests run in processes of their own.
std::string AppExecutable();
std::string UiExecutable();
std::string GenArtExecutable();
std::string RenderExecutable();
std::string GenWavesExecutable();
std::string FakePortalExecutable();

// The build folder, and the cmake program that configured it (to install the build).
std::string BuildDir();
std::string CMakeCommand();

}  // namespace testpaths
