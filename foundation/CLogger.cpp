#include "foundation/CLogger.h"

void CLogger::LogDebugMessage(const char* /*types*/, ...) {}
