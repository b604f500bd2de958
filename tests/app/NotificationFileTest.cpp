// The notification file the app is handed: what it accepts, what it refuses and why, and texts
// written with the JSON quoting reading back byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "app/CNotificationFile.h"
#include "foundation/CCommonHelpers.h"

namespace {

TEST(NotificationFileTest, AcceptsTheFourKeysAndRefusesAnythingElseWithItsReason) {
    SNotificationFile note;
    std::string error;
    ASSERT_TRUE(
        ParseNotificationJson(" {\"title\": \"A\", \"body\": \"B \\u00e9\\n\", \"link\": {\"type\": \"AppLink\", "
                              "\"data\": \"123\"}, \"tapped\": true} ",
                              note, error))
        << error;
    EXPECT_EQ(note.content.title, "A");
    EXPECT_EQ(note.content.body, "B \xc3\xa9\n");
    EXPECT_EQ(note.content.userInfo["link"]["type"], "AppLink");
    EXPECT_EQ(note.content.userInfo["link"]["data"], "123");
    EXPECT_TRUE(note.tapped);

    struct SCase {
        const char* text;
        const char* reason;
    };
    const SCase refused[] = {
        {"[]", "not an object"},
        {"{\"title\": \"x\", \"colour\": \"red\"}", "the unknown key \"colour\""},
        {"{\"title\": \"x\"} trailing", "text after the object"},
        {"{\"title\": \"unclosed}", "not closed"},
        {"{\"title\": \"\\ud800\"}", "surrogate"},
        {"{\"tapped\": maybe}", "true or false"},
        {"{\"title\": \"a\tb\"}", "control character"},
    };
    for (const SCase& c : refused) {
        SCOPED_TRACE(c.text);
        EXPECT_FALSE(ParseNotificationJson(c.text, note, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(NotificationFileTest, QuotedTextsReadBackByteForByte) {
    const std::string texts[] = {"", "plain", "quote \" and \\ back", std::string("nul \0 tab \t", 11), "\x1f\x7f\xff"};
    for (const std::string& text : texts) {
        SNotificationFile note;
        std::string error;
        ASSERT_TRUE(ParseNotificationJson("{\"body\": " + CCommonHelpers::JsonQuoted(text) + "}", note, error))
            << error;
        EXPECT_EQ(note.content.body, text);
    }
}

}  // namespace
