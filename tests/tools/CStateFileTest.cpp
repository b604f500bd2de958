// The saved-state reader: base64, the property list's top dictionary and its "data" entry.
#include <gtest/gtest.h>

#include "tools/render/CStateFile.h"

namespace {

// Passes the length along with the pointer, as the reader is given a size and not a terminated
// string.
bool Parse(const std::string& text, NSDictionary& state, std::string& error) {
    return CStateFile::Parse(text.data(), text.size(), "state.plist", state, error);
}

// Puts the body inside the top dictionary of a complete property list. Cases about the top level
// itself write their text out in full instead.
std::string Plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\"><dict>" +
           body + "</dict></plist>\n";
}

}  // namespace

TEST(CStateFile, DecodesBase64WithAndWithoutPadding) {
    struct SCase {
        const char* text;
        bool ok;
        NSData bytes;
    };
    // "TWk" lacks its "=" and still decodes, and white space may stand anywhere. "+/8=" uses the
    // alphabet's last two characters: 62, 63 and 60 give the bits of FB FF. A lone "T" carries six
    // bits, too few for a byte, and nothing but white space may follow the padding.
    const SCase cases[] = {
        {"", true, {}},
        {"TQ==", true, {'M'}},
        {"TWk", true, {'M', 'i'}},
        {" TWly\n b3Zl\tbA== ", true, {'M', 'i', 'r', 'o', 'v', 'e', 'l'}},
        {"+/8=", true, {0xFB, 0xFF}},
        {"T", false, {}},
        {"TQ==TQ", false, {}},
        {"TQ*=", false, {}},
    };
    for (const SCase& c : cases) {
        NSData out;
        EXPECT_EQ(CStateFile::DecodeBase64(c.text, out), c.ok) << c.text;
        // The bytes are compared only after a success; what a refused text leaves in the output is
        // not laid down.
        if (c.ok) {
            EXPECT_EQ(out, c.bytes) << c.text;
        }
    }
}

TEST(CStateFile, ReadsTheTopDictionaryOfAHostsStateFile) {
    NSDictionary state;
    std::string error;
    // The data is indented and broken over two lines, as hosts may write it: AAEC gives 0, 1, 2
    // and Aw== gives 3.
    ASSERT_TRUE(Parse(Plist("<key>name</key><string>Pad</string>"
                            "<key>data</key><data>\n  AAEC\n  Aw==\n</data>"
                            "<key>version</key><integer>3</integer>"
                            "<key>nested</key><dict><key>a</key><real>1</real></dict>"
                            "<key>flag</key><true/>"),
                      state, error))
        << error;
    // Stops the test on a null pointer, which the next line would dereference.
    ASSERT_NE(state.dataForKey("data"), nullptr);
    EXPECT_EQ(*state.dataForKey("data"), (NSData{0, 1, 2, 3}));
    EXPECT_EQ(std::get<std::string>(*state.valueForKey("name")), "Pad");
    // Numbers and flags both arrive as double: the integer 3 as 3.0, true as 1.0.
    EXPECT_DOUBLE_EQ(std::get<double>(*state.valueForKey("version")), 3.0);
    EXPECT_DOUBLE_EQ(std::get<double>(*state.valueForKey("flag")), 1.0);
    // A nested dictionary is passed over: its key has no value, yet the file is accepted.
    EXPECT_EQ(state.valueForKey("nested"), nullptr);
}

TEST(CStateFile, RefusesFilesThatHoldNoUsableState) {
    struct SCase {
        std::string text;
        const char* message;
    };
    // The cases run from the outside in: the kind of file, the top element, the pairing of keys,
    // then the "data" entry. AAEC inside a <string> would decode, but is refused because the
    // element's type counts.
    const SCase cases[] = {
        {"", "not an XML property list"},
        {"bplist00\x01\x02", "binary property list"},
        {"<plist><dict><key>data</key>", "not an XML property list"},
        {"<root><dict/></root>", "dictionary at its top"},
        {"<plist><array/></plist>", "dictionary at its top"},
        {Plist("<key>data</key>"), "pair each <key>"},
        {Plist("<key>name</key><string>x</string>"), "no \"data\" entry"},
        {Plist("<key>data</key><string>AAEC</string>"), "is not data"},
        {Plist("<key>data</key><data>A!EC</data>"), "not valid base64"},
    };
    for (const SCase& c : cases) {
        NSDictionary state;
        std::string error;
        EXPECT_FALSE(Parse(c.text, state, error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << ": " << error;
    }
}
