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

// Ends the running engine, if there is one, once a test's units and controllers have gone. A unit
// never ends the engine (a host's process keeps it for its life), so an editor a test showed as
// a host does leaves it running over that test's folders: the next test's app would take it, with
// its settings file in a folder that went with the test.
void EndEngine();

}  // namespace testsupport
