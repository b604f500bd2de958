// Device platform, XML child lookup, aligned buffers, URL encoding, dates, clocks and web links.
#include "foundation/CCommonHelpers.h"

#include <tinyxml2.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>
#include <nlohmann/json.hpp>
#include <string>

#include "dsp/core/CSynthTables.h"
#include "platform/foundation/PlatformEnvironment.h"

namespace {

constexpr int kOffsetNotComputed = -25;
std::atomic<int> g_nTimeZoneOffset{kOffsetNotComputed};

}  // namespace

ePlatformTypes CCommonHelpers::GetOSPlatform() {
    std::string model = platform::GetDeviceModel();
    return model.rfind("iPad", 0) == 0 ? ePlatformiPad : ePlatformiPhone;
}

tinyxml2::XMLElement* CCommonHelpers::FindChildElement(const tinyxml2::XMLElement* element, const char* name) {
    if (element == nullptr || name == nullptr) return nullptr;
    for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        const char* childName = child->Name();
        if (childName != nullptr && std::strcmp(childName, name) == 0) {
            return const_cast<tinyxml2::XMLElement*>(child);
        }
    }
    return nullptr;
}

float* CCommonHelpers::Allocate32ByteAlignedMemory(int count, void** raw, int elementSize) {
    return CSynthTables::Allocate32ByteAlignedMemory(count, raw, elementSize);
}

bool CCommonHelpers::EncodeUrlString(const char* text, char* out, int size) {
    if (text == nullptr || out == nullptr || size <= 0) return false;
    const bool isWebAddress = std::strncmp(text, "http", 4) == 0;
    bool keptQuery = false;
    const size_t limit = static_cast<size_t>(size) - 1;
    size_t used = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        char single[2] = {*p, '\0'};
        const char* piece = single;
        if (*p == ' ') {
            piece = "%20";
        } else if (*p == '?') {
            if (isWebAddress && !keptQuery) {
                keptQuery = true;
            } else {
                piece = "%3F";
            }
        }
        size_t length = std::strlen(piece);
        if (used + length > limit) {
            out[used] = '\0';
            return false;
        }
        std::memcpy(out + used, piece, length);
        used += length;
    }
    out[used] = '\0';
    return true;
}

std::string CCommonHelpers::JsonQuoted(const std::string& text) {
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string CCommonHelpers::PercentEncode(const std::string& text, const char* keep) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~' || (c != 0 && keep != nullptr && std::strchr(keep, c));
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

int CCommonHelpers::CalculateTimeZoneOffset(time_t when) {
    tzset();
    struct tm local;
    if (localtime_r(&when, &local) == nullptr) return 0;
    // The local broken-down time read as if it were UTC differs from the instant by the offset.
    time_t localAsUtc = timegm(&local);
    if (localAsUtc == static_cast<time_t>(-1)) return 0;
    long long seconds = static_cast<long long>(localAsUtc) - static_cast<long long>(when);
    return static_cast<int>(seconds / 3600);
}

int CCommonHelpers::GetTimeZoneOffset() {
    int offset = g_nTimeZoneOffset.load(std::memory_order_acquire);
    if (offset != kOffsetNotComputed) return offset;
    // Concurrent first callers compute the same value; whichever store lands first is kept.
    offset = CalculateTimeZoneOffset(time(nullptr));
    int expected = kOffsetNotComputed;
    if (!g_nTimeZoneOffset.compare_exchange_strong(expected, offset, std::memory_order_acq_rel)) {
        offset = expected;
    }
    return offset;
}

int CCommonHelpers::GetDate() {
    time_t now = time(nullptr);
    struct tm local;
    if (localtime_r(&now, &local) == nullptr) return 0;
    return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

double CCommonHelpers::GetTimeInMicroseconds() {
    // The monotonic clock counts nanoseconds directly, so its time base is fixed and needs no
    // one-time query; clock_gettime neither blocks nor allocates.
    struct timespec now;
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) return 0.0;
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1000.0;
}

void CCommonHelpers::GoToWebSite(const char* address) {
    if (address == nullptr || *address == '\0') return;
    // This program has no system link handler to hand web ("http"), store ("itms") or file
    // links to, so, like the extension, it opens nothing.
}
