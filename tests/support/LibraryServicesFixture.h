// The services record of an engine's library, for tests that lend it objects of their own.
#pragma once

#include "engine/eHostTypes.h"
#include "foundation/CCommonHelpers.h"
#include "library/CLibraryServices.h"

class CMidiSynthEngine;

namespace testsupport {

// The record of engine's library; an engine without a library is given an empty one. With no
// engine at all, a record nobody reads, emptied on each call.
SLibraryServices& LibraryServicesOf(CMidiSynthEngine* engine);
// The same for the running engine.
SLibraryServices& LibraryServicesOf();

// Starts the engine as its owners do, over a library of its own, or counts one more call of the
// running engine; returns the engine.
CMidiSynthEngine* StartEngine(eHostTypes hostType, short versionMajor, short versionMinor, ePlatformTypes platform,
                              int sampleRate);

}  // namespace testsupport
