// Device platform, XML child lookup, aligned buffers, URL encoding, dates, clocks and web links.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace tinyxml2 {
class XMLElement;
}

enum ePlatformTypes {
    ePlatformWindows = 0,
    ePlatformMac = 1,
    ePlatformiPad = 2,
    ePlatformiPhone = 3,
};

class CCommonHelpers {
public:
    // ePlatformiPad when the device's model name begins with "iPad", otherwise ePlatformiPhone.
    static ePlatformTypes GetOSPlatform();

    // The first child element of element named name; null when none (or a null argument).
    static tinyxml2::XMLElement* FindChildElement(const tinyxml2::XMLElement* element, const char* name);

    // Allocates count * elementSize + 64 bytes as a byte array, stores it in *raw (free it with
    // delete[] on a char pointer) and returns its first 64-byte boundary; the first
    // 4 * floor(n / 4) of the n requested bytes are zeroed. Throws std::bad_alloc when the
    // memory cannot be had or the size is negative. A null raw allocates nothing and gives null.
    static float* Allocate32ByteAlignedMemory(int count, void** raw, int elementSize);

    // Copies text, writing " " as "%20" and "?" as "%3F" (except the first "?" of a text that
    // starts with "http"). True when all of it fits in size bytes with its NUL; otherwise the
    // output is cut (terminated, never within an escape) and the result false.
    static bool EncodeUrlString(const char* text, char* out, int size);
    // Every byte of text but the unreserved ones (letters, digits, "-", ".", "_", "~") and those
    // in keep written as "%" and two upper-case hexadecimal digits: a value placed in an address
    // can then neither end its field nor start another.
    static std::string PercentEncode(const std::string& text, const char* keep = "");
    // text as a quoted JSON string: quotes and backslashes escaped, control characters as
    // \u escapes, UTF-8 as it stands and a byte that is not UTF-8 as U+FFFD, so the result is
    // always valid JSON.
    static std::string JsonQuoted(const std::string& text);

    // The local time's offset from UTC in whole hours (truncated toward zero), taken once from
    // the current time and kept for the life of the process.
    static int GetTimeZoneOffset();
    // The same offset at a given instant in the current time zone (TZ), not cached.
    static int CalculateTimeZoneOffset(time_t when);

    // Today's local date as year * 10000 + month * 100 + day; 0 when unavailable.
    static int GetDate();

    // A monotonic clock in microseconds. Never blocks or allocates.
    static double GetTimeInMicroseconds();

    // Opens a web, store or file link; in this program nothing is opened (null or empty
    // addresses are ignored).
    static void GoToWebSite(const char* address);
};
