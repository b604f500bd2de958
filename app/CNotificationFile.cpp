#include "app/CNotificationFile.h"

#include <fstream>
#include <iterator>
#include <map>

namespace {

// The notification file is small; a larger one is not a notification.
constexpr size_t kMaximumFileSize = 64 * 1024;

class CReader {
public:
    explicit CReader(const std::string& text) : m_Text(text) {}

    bool fail(const std::string& reason) {
        if (m_Error.empty()) m_Error = reason + " at byte " + std::to_string(m_Position);
        return false;
    }
    const std::string& error() const { return m_Error; }

    void skipBlanks() {
        while (m_Position < m_Text.size() && (m_Text[m_Position] == ' ' || m_Text[m_Position] == '\t' ||
                                              m_Text[m_Position] == '\n' || m_Text[m_Position] == '\r'))
            ++m_Position;
    }
    bool atEnd() {
        skipBlanks();
        return m_Position >= m_Text.size();
    }
    bool take(char c) {
        skipBlanks();
        if (m_Position < m_Text.size() && m_Text[m_Position] == c) {
            ++m_Position;
            return true;
        }
        return false;
    }
    char peek() {
        skipBlanks();
        return m_Position < m_Text.size() ? m_Text[m_Position] : '\0';
    }

    bool readString(std::string& out) {
        if (!take('"')) return fail("a quoted text is expected");
        out.clear();
        while (m_Position < m_Text.size()) {
            const char c = m_Text[m_Position++];
            if (c == '"') return true;
            if (static_cast<unsigned char>(c) < 0x20) return fail("a control character inside a text");
            if (c != '\\') {
                out += c;
                continue;
            }
            if (m_Position >= m_Text.size()) break;
            const char e = m_Text[m_Position++];
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'n': out += '\n'; break;
                case 't': out += '\t'; break;
                case 'r': out += '\r'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'u': {
                    if (m_Text.size() - m_Position < 4) return fail("a short \\u escape");
                    unsigned code = 0;
                    for (int i = 0; i < 4; ++i) {
                        const char h = m_Text[m_Position++];
                        code <<= 4;
                        if (h >= '0' && h <= '9')
                            code |= static_cast<unsigned>(h - '0');
                        else if (h >= 'a' && h <= 'f')
                            code |= static_cast<unsigned>(h - 'a' + 10);
                        else if (h >= 'A' && h <= 'F')
                            code |= static_cast<unsigned>(h - 'A' + 10);
                        else
                            return fail("a bad \\u escape");
                    }
                    // UTF-8 of the code point; surrogates are not paired up, they are refused.
                    if (code >= 0xD800 && code <= 0xDFFF) return fail("a surrogate \\u escape");
                    if (code < 0x80) {
                        out += static_cast<char>(code);
                    } else if (code < 0x800) {
                        out += static_cast<char>(0xC0 | (code >> 6));
                        out += static_cast<char>(0x80 | (code & 0x3F));
                    } else {
                        out += static_cast<char>(0xE0 | (code >> 12));
                        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                        out += static_cast<char>(0x80 | (code & 0x3F));
                    }
                    break;
                }
                default: return fail("an unknown escape");
            }
        }
        return fail("a text is not closed");
    }

    bool readBool(bool& value) {
        skipBlanks();
        if (m_Text.compare(m_Position, 4, "true") == 0) {
            m_Position += 4;
            value = true;
            return true;
        }
        if (m_Text.compare(m_Position, 5, "false") == 0) {
            m_Position += 5;
            value = false;
            return true;
        }
        return fail("true or false is expected");
    }

    // An object of texts only.
    bool readTextObject(std::map<std::string, std::string>& out) {
        if (!take('{')) return fail("an object is expected");
        if (take('}')) return true;
        do {
            std::string key, value;
            if (!readString(key)) return false;
            if (!take(':')) return fail("a colon is expected");
            if (!readString(value)) return false;
            out[key] = value;
        } while (take(','));
        if (!take('}')) return fail("a comma or the object's end is expected");
        return true;
    }

private:
    const std::string& m_Text;
    size_t m_Position = 0;
    std::string m_Error;
};

}  // namespace

bool ParseNotificationJson(const std::string& text, SNotificationFile& notification, std::string& error) {
    SNotificationFile result;
    CReader reader(text);
    bool ok = reader.take('{');
    if (!ok) reader.fail("the notification is not an object");
    if (ok && !reader.take('}')) {
        do {
            std::string key;
            if (!(ok = reader.readString(key))) break;
            if (!(ok = reader.take(':'))) {
                reader.fail("a colon is expected");
                break;
            }
            if (key == "title")
                ok = reader.readString(result.content.title);
            else if (key == "body")
                ok = reader.readString(result.content.body);
            else if (key == "link")
                ok = reader.readTextObject(result.content.userInfo["link"]);
            else if (key == "tapped")
                ok = reader.readBool(result.tapped);
            else
                ok = reader.fail("the unknown key \"" + key + "\"");
            if (!ok) break;
        } while (reader.take(','));
        if (ok && !reader.take('}')) ok = reader.fail("a comma or the object's end is expected");
    }
    if (ok && !reader.atEnd()) ok = reader.fail("text after the object");
    if (!ok) {
        error = reader.error();
        return false;
    }
    notification = std::move(result);
    return true;
}

bool ReadNotificationFile(const std::string& path, SNotificationFile& notification, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::string text;
    text.resize(kMaximumFileSize + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    if (text.size() > kMaximumFileSize) {
        error = path + " is larger than a notification can be";
        return false;
    }
    if (!ParseNotificationJson(text, notification, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}
