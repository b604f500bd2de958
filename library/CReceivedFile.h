// The checks a file fetched from the cloud passes before it may replace one of the user's files.
#pragma once

#include <string>

class CReceivedFile {
public:
    // Why the received file at path may not become a file named like target, or empty when it
    // may: an error page of any spelling is refused for every kind, and a preset, bank, sample
    // or scale that its reader refuses is refused too.
    static std::string Refusal(const char* path, const char* target);
};
