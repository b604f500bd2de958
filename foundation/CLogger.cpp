// The engine's debug log, which writes nothing in this build.
#include "foundation/CLogger.h"

void CLogger::LogDebugMessage(const char* /*types*/, ...) {}
