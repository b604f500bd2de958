// What the three readers of dropped files share: the bytes and type a drop delivered, and a save that never leaves half a file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The common part of the dropped-file readers; a reader differs only in the type identifiers
// it accepts (Reader::kReadableTypes).
class CDropFile {
public:
    using Data = std::vector<uint8_t>;

    CDropFile(Data data, std::string typeIdentifier)
        : _data(std::move(data)), _typeIdentifier(std::move(typeIdentifier)) {}
    CDropFile(const CDropFile&) = delete;
    CDropFile& operator=(const CDropFile&) = delete;

    const std::string& typeIdentifier() const { return _typeIdentifier; }
    // Writes the bytes to a new file beside path and renames it over path, so that a failed
    // write leaves what was there. YES when written.
    bool saveFile(const std::string& path) const;
    // The file name a drop's suggested name gives: its last part, refused (false, out empty)
    // when it is empty, "." or "..", holds a control character or is longer than 511 characters.
    static bool safeFileName(const std::string& suggestedName, std::string& out);
    // Saves into folder under the safe form of the suggested name; the path written, or empty
    // when the name is refused or the write failed.
    std::string saveFileInFolder(const std::string& folder, const std::string& suggestedName) const;

protected:
    const Data& bytes() const { return _data; }

private:
    Data _data;
    std::string _typeIdentifier;
};

// The class methods of a reader, given its accepted types.
template <typename Reader>
class TDropFileReader : public CDropFile {
public:
    using CDropFile::CDropFile;
    static const std::vector<std::string>& readableTypeIdentifiersForItemProvider() {
        static const std::vector<std::string> types(std::begin(Reader::kReadableTypes),
                                                    std::end(Reader::kReadableTypes));
        return types;
    }
    // Never fails: the bytes are checked by whoever reads the saved file.
    static std::shared_ptr<Reader> objectWithItemProviderData(const Data& data, const std::string& typeIdentifier) {
        return std::make_shared<Reader>(data, typeIdentifier);
    }
};
