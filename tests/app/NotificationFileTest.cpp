// The notification file the app is handed: what it accepts, what it refuses and why (its size
// and depth limits too), and texts written with the JSON quoting reading back byte for byte.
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
    const std::string deep = "{\"link\": " + std::string(10000, '[') + std::string(10000, ']') + "}";
    const std::string large = "{\"body\": \"" + std::string(64 * 1024, 'x') + "\"}";
    const SCase refused[] = {
        {"[]", "not an object"},
        {"{\"title\": \"x\", \"colour\": \"red\"}", "the unknown key \"colour\""},
        {"{\"title\": \"x\"} trailing", "expected end of input"},
        {"{\"title\": \"unclosed}", "missing closing quote"},
        {"{\"title\": \"\\ud800\"}", "surrogate"},
        {"{\"tapped\": maybe}", "invalid literal"},
        {"{\"tapped\": 1}", "neither true nor false"},
        // A number past what a double holds, read before the key is looked at.
        {"{\"tapped\": 7e7777}", "number overflow"},
        {"{\"title\": \"a\tb\"}", "control character"},
        {"{\"title\": \"\xff\"}", "ill-formed UTF-8"},
        {"{\"title\": [\"x\"]}", "\"title\" is not a text"},
        {"{\"link\": {\"data\": 7}}", "\"data\" is not a text"},
        {"{\"link\": {\"data\": {\"a\": \"b\"}}}", "nested deeper"},
        {deep.c_str(), "nested deeper"},
        {large.c_str(), "larger than 65536 bytes"},
    };
    for (const SCase& c : refused) {
        SCOPED_TRACE(c.text);
        EXPECT_FALSE(ParseNotificationJson(c.text, note, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(NotificationFileTest, QuotedTextsReadBackByteForByte) {
    const std::string texts[] = {
        "", "plain", "quote \" and \\ back", std::string("nul \0 tab \t", 11), "\x1f\x7f", "\xc3\xa9 \xf0\x9f\x8e\xb9"};
    for (const std::string& text : texts) {
        SNotificationFile note;
        std::string error;
        ASSERT_TRUE(ParseNotificationJson("{\"body\": " + CCommonHelpers::JsonQuoted(text) + "}", note, error))
            << error;
        EXPECT_EQ(note.content.body, text);
    }
}

// A byte that is not UTF-8 cannot stand in JSON: quoting gives U+FFFD in its place, so
// what is written always reads again.
TEST(NotificationFileTest, ABytePastUtf8IsQuotedAsTheReplacementCharacter) {
    SNotificationFile note;
    std::string error;
    ASSERT_TRUE(ParseNotificationJson("{\"body\": " + CCommonHelpers::JsonQuoted("a\xff") + "}", note, error)) << error;
    EXPECT_EQ(note.content.body, "a\xef\xbf\xbd");
}

}  // namespace
