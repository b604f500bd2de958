// Reads arbitrary bytes as a settings file, and checks that what it holds is written and read back unchanged.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "FuzzTempFile.h"
#include "foundation/CSettings.h"

namespace {

// Loads the input into one settings object, saves it, loads the copy into a second and compares
// the two. The key names come from splitting the raw input into lines, and SameKeys looks each one
// up in both objects. It wants equal indexes as well as equal values, so the order of the keys
// must survive saving. The objects and the name tables are static and stay from one input to the
// next.
bool SameKeys(const CSettings& a, const CSettings& b, const char* const* names, int count) {
    for (int i = 0; i < count; ++i) {
        if (a.FindKeyIndex(names[i]) != b.FindKeyIndex(names[i])) return false;
        for (int item = 0; item < CSettings::kMaxItems; ++item) {
            const char* x = a.GetSetting(names[i], item);
            const char* y = b.GetSetting(names[i], item);
            if ((x == nullptr) != (y == nullptr) || (x != nullptr && std::strcmp(x, y) != 0)) return false;
            // Both are null here, as the line above has returned if only one was; the first null
            // ends the key's items.
            if (x == nullptr) break;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 17)) return 0;
    const std::string path = WriteFuzzFile("Settings.txt", data, size);
    static CSettings* read = new CSettings("Settings", 256, nullptr);
    static CSettings* again = new CSettings("Settings", 256, nullptr);
    if (read->LoadSettings(path.c_str()) != 0) std::abort();
    if (read->GetNumberOfKeys() < 0 || read->GetNumberOfKeys() > CSettings::kMaxKeys) std::abort();
    // The names of the keys read, found by the lines that made them.
    static char names[CSettings::kMaxKeys][CSettings::kMaxNameLength + 1];
    // Points into names; only the first count entries belong to the current input.
    static const char* list[CSettings::kMaxKeys];
    int count = 0;
    const char* text = reinterpret_cast<const char*>(data);
    for (size_t start = 0; start < size && count < CSettings::kMaxKeys;) {
        // Either line break ends a line, so "\r\n" leaves an empty line in between, which has no
        // '=' and is passed over.
        size_t end = start;
        while (end < size && text[end] != '\n' && text[end] != '\r') ++end;
        const char* equals = static_cast<const char*>(std::memchr(text + start, '=', end - start));
        if (equals != nullptr) {
            // For "gain=3" the '=' is 4 bytes past start, so length is 4. Longer names are cut to
            // kMaxNameLength, which leaves room for the terminator.
            size_t length = static_cast<size_t>(equals - (text + start));
            if (length > CSettings::kMaxNameLength) length = CSettings::kMaxNameLength;
            std::memcpy(names[count], text + start, length);
            names[count][length] = '\0';
            // A zero byte inside the name makes strlen shorter than length, and such a name is
            // left out, as is one the reader did not keep. A repeated key is listed twice, which
            // only repeats its comparison.
            if (std::strlen(names[count]) == length && read->FindKeyIndex(names[count]) >= 0) {
                list[count] = names[count];
                ++count;
            }
        }
        start = end + 1;
    }
    // Written empty to get a path in the scratch folder, and to clear the copy left by the
    // previous input.
    const std::string copy = WriteFuzzFile("Settings-copy.txt", nullptr, 0);
    if (read->SaveSettings(copy.c_str()) != 0) std::abort();
    if (again->LoadSettings(copy.c_str()) != 0) std::abort();
    // The key count also covers keys that did not get into list.
    if (again->GetNumberOfKeys() != read->GetNumberOfKeys() || !SameKeys(*read, *again, list, count)) std::abort();
    return 0;
}
