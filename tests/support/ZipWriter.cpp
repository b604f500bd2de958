// Zip packages made by the tests themselves.
#include "support/ZipWriter.h"

#include <zip.h>

#include <cstdlib>
#include <cstring>

namespace testsupport {

bool WriteZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) return false;
    for (const auto& [name, contents] : entries) {
        if (!name.empty() && name.back() == '/') {
            if (zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_RAW) < 0) return false;
            continue;
        }
        // The entry is copied because libzip reads a source only when zip_close writes the
        // archive. The extra byte keeps an empty entry from asking malloc for zero bytes.
        char* copy = static_cast<char*>(std::malloc(contents.size() + 1));
        std::memcpy(copy, contents.data(), contents.size());
        // The final 1 lets the source free the buffer itself, which is why it comes from malloc.
        zip_source_t* source = zip_source_buffer(archive, copy, contents.size(), 1);
        if (source == nullptr || zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_RAW) < 0) {
            // The archive owns a source only once zip_file_add has succeeded, so after a failed
            // add it is still freed here.
            zip_source_free(source);
            zip_discard(archive);
            return false;
        }
    }
    return zip_close(archive) == 0;
}

}  // namespace testsupport
