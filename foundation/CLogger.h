// The engine's debug log, which writes nothing in this build.
#pragma once

class CLogger {
public:
    // types holds one letter per further argument ("s" text, "i" integer). Writes nothing.
    static void LogDebugMessage(const char* types, ...);
};
