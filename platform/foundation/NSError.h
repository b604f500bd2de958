// The error record that system calls fill in through an optional out-argument.
#pragma once

#include <cstdint>
#include <string>

struct NSError {
    std::string domain;
    int64_t code = 0;
    std::string localizedDescription;
};

// Fills the caller's record when there is one.
inline void SetError(NSError* error, const char* domain, int64_t code, const char* description) {
    if (error != nullptr) {
        error->domain = domain;
        error->code = code;
        error->localizedDescription = description;
    }
}
