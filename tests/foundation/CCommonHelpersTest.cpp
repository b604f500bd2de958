// Device platform, XML child lookup, aligned buffers, URL encoding, time-zone offset and clocks.
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "foundation/CCommonHelpers.h"
#include "platform/foundation/PlatformEnvironment.h"
#include "support/TestSupport.h"

// Checks the CCommonHelpers statics, mostly by walking a table of cases and naming the current one
// with SCOPED_TRACE so that a failure points at its row. The platform case first sets a device
// model and then asks for the platform, so it uses the platform fixture; the others need no such
// setup. Time-zone cases change TZ, which the whole process shares, so each change is held by a
// ScopedTimeZone that puts the old value back. Results that depend on the running clock are
// compared within limits wide enough for a midnight or a slow machine.
class CCommonHelpersPlatform : public testsupport::PlatformTest {};

// The match is case-sensitive: "iPad13,4" is still an iPad, but "ipad" is not. Models that are not
// an iPad, such as "iPod", come out as ePlatformiPhone.
TEST_F(CCommonHelpersPlatform, PlatformFromTheDeviceModel) {
    struct Case {
        const char* model;
        ePlatformTypes expected;
    };
    const Case cases[] = {
        {"iPad", ePlatformiPad},   {"iPad13,4", ePlatformiPad}, {"iPhone", ePlatformiPhone},
        {"ipad", ePlatformiPhone}, {"iPod", ePlatformiPhone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        platform::SetDeviceModel(c.model);
        EXPECT_EQ(c.expected, CCommonHelpers::GetOSPlatform());
    }
}

TEST(CCommonHelpers, FindChildElementLooksAtDirectChildrenOnly) {
    tinyxml2::XMLDocument document;
    // "b" occurs twice to show which one wins, "bb" begins with the same letter, and "deep" is a
    // grandchild of the root.
    ASSERT_EQ(tinyxml2::XML_SUCCESS, document.Parse("<root><a><deep/></a><b n='1'/><b n='2'/><bb/></root>"));
    const tinyxml2::XMLElement* root = document.RootElement();
    tinyxml2::XMLElement* b = CCommonHelpers::FindChildElement(root, "b");
    ASSERT_NE(nullptr, b);
    // With duplicates the first in document order is returned, here the one with n='1'.
    EXPECT_STREQ("1", b->Attribute("n"));
    EXPECT_EQ(nullptr, CCommonHelpers::FindChildElement(root, "deep"));
    EXPECT_EQ(nullptr, CCommonHelpers::FindChildElement(root, "B"));
    EXPECT_EQ(nullptr, CCommonHelpers::FindChildElement(nullptr, "b"));
    EXPECT_EQ(nullptr, CCommonHelpers::FindChildElement(root, nullptr));
}

TEST(CCommonHelpers, AlignedMemoryTable) {
    struct Case {
        int count;
        int elementSize;
    };
    // The sizes include an empty request, odd byte counts such as 1 x 3, and 4097 x 4 = 16388
    // bytes.
    const Case cases[] = {{10, 4}, {10, 1}, {1, 3}, {0, 4}, {1, 4}, {4097, 4}, {7, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " x " << c.elementSize);
        void* raw = nullptr;
        float* buffer = CCommonHelpers::Allocate32ByteAlignedMemory(c.count, &raw, c.elementSize);
        ASSERT_NE(nullptr, raw);
        uintptr_t address = reinterpret_cast<uintptr_t>(buffer);
        uintptr_t start = reinterpret_cast<uintptr_t>(raw);
        EXPECT_EQ(0u, address % 64);
        EXPECT_GE(address, start);
        // Aligned and less than 64 bytes past the start means the first 64-byte boundary in the
        // block, which may be the start itself.
        EXPECT_LT(address - start, 64u);
        size_t bytes = static_cast<size_t>(c.count) * static_cast<size_t>(c.elementSize);
        const unsigned char* p = reinterpret_cast<const unsigned char*>(buffer);
        // Zeroing is checked for whole groups of four bytes only: 7 x 2 = 14 bytes checks 12, and
        // 1 x 3 checks none.
        for (size_t i = 0; i < (bytes & ~size_t(3)); ++i) ASSERT_EQ(0, p[i]) << i;
        // The whole requested size is usable (the address checker sees any shortfall).
        std::memset(buffer, 0x5A, bytes);
        // The block is released through raw; buffer may point inside it and must not be deleted.
        delete[] static_cast<char*>(raw);
    }
    void* raw = nullptr;
    EXPECT_THROW(CCommonHelpers::Allocate32ByteAlignedMemory(-1, &raw, 4), std::bad_alloc);
    // A refused count leaves the caller's pointer as it was, so there is nothing to release.
    EXPECT_EQ(nullptr, raw);
}

// The size counts the terminator: "a b" becomes the five characters "a%20b" and needs 6. The first
// '?' stays only in a text that starts with "http"; later ones become %3F. A text that does not
// fit returns false but leaves a terminated beginning.
TEST(CCommonHelpers, EncodeUrlStringTable) {
    struct Case {
        const char* text;
        int size;
        bool fits;
        const char* expected;
    };
    const Case cases[] = {
        {"http://host/a b?x=1?y=2", 512, true, "http://host/a%20b?x=1%3Fy=2"},
        {"file name?a?b", 512, true, "file%20name%3Fa%3Fb"},
        {"?http", 512, true, "%3Fhttp"},
        {"", 512, true, ""},
        {"abc", 4, true, "abc"},
        {"abcd", 4, false, "abc"},
        {"a b", 6, true, "a%20b"},
        {"a b", 5, false, "a%20"},
        {"a b", 3, false, "a"},  // never cut inside an escape
        {"ab?", 5, false, "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char out[520];
        std::memset(out, '#', sizeof(out));
        EXPECT_EQ(c.fits, CCommonHelpers::EncodeUrlString(c.text, out, c.size));
        EXPECT_STREQ(c.expected, out);
        // The 520 bytes leave room to look just past the largest size, 512.
        EXPECT_EQ('#', out[c.size]);
    }
    char out[8];
    EXPECT_FALSE(CCommonHelpers::EncodeUrlString(nullptr, out, 8));
    EXPECT_FALSE(CCommonHelpers::EncodeUrlString("x", nullptr, 8));
    EXPECT_FALSE(CCommonHelpers::EncodeUrlString("x", out, 0));
}

namespace {

// Sets TZ for the life of the object and restores the previous value.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        const char* previous = std::getenv("TZ");
        // Kept apart from the text so that an unset TZ is not restored as an empty one.
        m_bHadPrevious = previous != nullptr;
        // Copied before setenv, which may invalidate the pointer getenv returned.
        if (previous) m_sPrevious = previous;
        setenv("TZ", zone, 1);
        // Makes the C library take up the new zone; localtime_r is not required to do so itself.
        tzset();
    }
    ~ScopedTimeZone() {
        if (m_bHadPrevious) {
            setenv("TZ", m_sPrevious.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    bool m_bHadPrevious = false;
    std::string m_sPrevious;
};

// timegm reads the fields as UTC whatever TZ says, so the table's times do not depend on the
// machine's zone.
time_t Utc(int year, int month, int day, int hour, int minute) {
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    return timegm(&t);
}

}  // namespace

// Local and UTC dates can lie in different years: 2024-01-01 02:00 UTC is 21:00 on 31 December
// 2023 at -5, so day-of-year numbers alone would be far apart. TZ strings count hours west as
// positive, while the expected offsets count east as positive: "NZST-12" gives 12.
TEST(CCommonHelpersTime, TimeZoneOffsetAcrossNewYearAndDaylightSaving) {
    struct Case {
        const char* zone;
        time_t when;
        int expected;
    };
    const Case cases[] = {
        // Local time still in the old (common) year while UTC is in the new one.
        {"EST5EDT", Utc(2024, 1, 1, 2, 0), -5},
        {"EST5EDT", Utc(2023, 12, 31, 23, 30), -5},
        {"EST5EDT", Utc(2023, 7, 1, 12, 0), -4},
        {"America/New_York", Utc(2024, 1, 1, 3, 0), -5},
        // Local time already in the new year while UTC is still in the old (common) one.
        {"NZST-12NZDT,M9.5.0,M4.1.0/3", Utc(2023, 12, 31, 12, 0), 13},
        {"NZST-12NZDT,M9.5.0,M4.1.0/3", Utc(2024, 12, 31, 23, 30), 13},  // after a leap year
        {"NZST-12NZDT,M9.5.0,M4.1.0/3", Utc(2023, 7, 1, 0, 0), 12},
        {"UTC0", Utc(2023, 12, 31, 23, 59), 0},
        // Zones off the whole hour count whole hours toward zero.
        {"IST-5:30", Utc(2023, 12, 31, 20, 0), 5},
        {"NST3:30", Utc(2024, 1, 1, 1, 0), -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zone << " at " << c.when);
        // A named object keeps the zone until the end of this round; an unnamed one would restore
        // it before the check.
        ScopedTimeZone zone(c.zone);
        EXPECT_EQ(c.expected, CCommonHelpers::CalculateTimeZoneOffset(c.when));
    }
}

TEST(CCommonHelpersTime, CachedOffsetIsTheSameForConcurrentFirstCallers) {
    // No zone is 100 hours off, so a slot left unwritten shows.
    std::vector<int> results(8, -100);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i) {
        // Each thread writes its own element, so no lock is needed; i is captured by value because
        // the loop goes on changing it.
        threads.emplace_back([&results, i] { results[i] = CCommonHelpers::GetTimeZoneOffset(); });
    }
    for (std::thread& t : threads) t.join();
    int now = CCommonHelpers::CalculateTimeZoneOffset(time(nullptr));
    for (int r : results) EXPECT_EQ(now, r);
    EXPECT_EQ(now, CCommonHelpers::GetTimeZoneOffset());
}

TEST(CCommonHelpersTime, DateAndClock) {
    time_t now = time(nullptr);
    struct tm local;
    ASSERT_NE(nullptr, localtime_r(&now, &local));
    int expected = (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
    int date = CCommonHelpers::GetDate();
    EXPECT_TRUE(date == expected || date == expected + 1 || date > expected) << date;
    // Midnight may pass between the two readings. The largest step is at New Year: 20231231 to
    // 20240101 is 8870, still under 10000.
    EXPECT_LT(date - expected, 10000);

    double first = CCommonHelpers::GetTimeInMicroseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    double second = CCommonHelpers::GetTimeInMicroseconds();
    EXPECT_GE(second - first, 3000.0);
    // The upper limit also catches a wrong unit: 3 ms counted in nanoseconds would already be 3e6.
    EXPECT_LT(second - first, 3e6);
}

TEST(CCommonHelpers, GoToWebSiteIgnoresAnyAddress) {
    CCommonHelpers::GoToWebSite(nullptr);
    CCommonHelpers::GoToWebSite("");
    CCommonHelpers::GoToWebSite("http://example.invalid/");
}
