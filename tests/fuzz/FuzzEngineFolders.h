// The platform folders of a fuzz process, in its scratch folder, for targets that go through the engine's locations.
#pragma once

#include <string>

// Points the platform folders into the scratch folder (made by WriteFuzzFile), reads the
// engine's locations and returns the scratch folder. Idempotent.
std::string SetUpFuzzEngineFolders();
