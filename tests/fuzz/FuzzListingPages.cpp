// Reads arbitrary bytes as the pages of one bucket listing (pages separated by a form feed),
// follows them as the cloud synchronisation does and checks the listing they join into.
#include <tinyxml2.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzTempFile.h"
#include "library/CBucketFile.h"
#include "library/CCloudKey.h"
#include "library/CListBucketResult.h"

// Later pages are appended to the first document, which is then printed to a file and loaded as
// one listing, whose keys must be usable and findable by path. CheckListingPage sets truncated,
// and that decides whether the loop wants another page. A page that does not parse or is refused
// ends the run before anything is joined into a file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    const char* kPrefix = "Users/u/Mirovel";
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    size_t end = text.find('\f');
    tinyxml2::XMLDocument first;
    if (first.Parse(text.c_str(), end == std::string::npos ? text.size() : end) != tinyxml2::XML_SUCCESS) return 0;
    bool truncated = false;
    std::string marker;
    if (!CListBucketResult::CheckListingPage(first, kPrefix, truncated, marker)) return 0;
    int pages = 1;
    // The first page already counts towards the limit. For "a\fb", end is 1, so the second page
    // starts at 2 with length 1.
    while (truncated && end != std::string::npos && pages < CListBucketResult::kMaxListingPages) {
        start = end + 1;
        end = text.find('\f', start);
        const size_t length = (end == std::string::npos ? text.size() : end) - start;
        tinyxml2::XMLDocument page;
        if (page.Parse(text.c_str() + start, length) != tinyxml2::XML_SUCCESS) return 0;
        if (!CListBucketResult::CheckListingPage(page, kPrefix, truncated, marker)) return 0;
        CListBucketResult::AppendListingPage(first, page);
        ++pages;
    }
    // The input or the page limit ran out before the listing ended, so there is no whole listing
    // to check.
    if (truncated) return 0;
    tinyxml2::XMLPrinter printer;
    first.Print(&printer);
    // CStrSize counts the closing NUL, which must not land in the file.
    const std::string path = WriteFuzzFile("CloudFilesList.xml", reinterpret_cast<const uint8_t*>(printer.CStr()),
                                           static_cast<size_t>(printer.CStrSize() > 0 ? printer.CStrSize() - 1 : 0));
    CListBucketResult listing(path.c_str(), kPrefix);
    if (!listing.IsComplete() && listing.GetNumberOfFiles() != 0) __builtin_trap();
    for (int i = 0; i < listing.GetNumberOfFiles(); ++i) {
        const CBucketFile* file = listing.GetFile(i);
        if (!CCloudKey::IsUsableKey(listing.GetPrefix(), file->GetPath())) __builtin_trap();
        if (listing.GetFile(file->GetPath()) == nullptr) __builtin_trap();
    }
    return 0;
}
