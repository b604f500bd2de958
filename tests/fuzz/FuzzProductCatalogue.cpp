// Reads arbitrary bytes as the product catalogue the web service downloads, and walks what the catalogue then offers.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FuzzEngineFolders.h"
#include "FuzzTempFile.h"
#include "library/CProduct.h"
#include "library/CProductMetadata.h"
#include "library/CProductNews.h"

namespace {

// Loads the input as a catalogue, then asks for its products, tags and news and aborts where two
// answers contradict each other. The header reader and IsCatalogueFile see the same file before
// the catalogue loads it, so their verdict can be held against the load. CheckText lets null pass
// and aborts on a text with no terminator in its first 1 MiB.
void CheckText(const char* text) {
    if (text != nullptr && strnlen(text, 1u << 20) == (1u << 20)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    const std::string scratch = SetUpFuzzEngineFolders();
    const std::string path = WriteFuzzFile("TarvexProducts.xml", data, size);
    int version = 0, updateDate = 0;
    // The two values are not checked; the call is made to run the header reader on the input.
    CProductMetadata::ReadHeaderFromXmlFile(path.c_str(), version, updateDate);
    const bool isCatalogue = CProductMetadata::IsCatalogueFile(path.c_str());

    // The downloaded file is read as the catalogue, whatever its date; the content list
    // written on destruction stays in the scratch folder.
    const std::string nks = scratch + "/NKSProducts.txt";
    CProductMetadata catalogue(nullptr, nullptr, nks.c_str(), "https://pictures.invalid/");
    const bool loaded = catalogue.LoadProductsFromXmlFile(path.c_str());
    // This holds one way only: a file recognised as a catalogue must load, while one that is not
    // may do either. The walk below runs after a refused load as well.
    if (isCatalogue && !loaded) std::abort();
    for (int i = 0; i < catalogue.GetNumberOfProducts(); ++i) {
        const CProduct* product = catalogue.GetProduct(i);
        if (product == nullptr) std::abort();
        for (const char* text :
             {product->GetName(), product->GetFileName(), product->GetTags(), product->GetProductCode(),
              product->GetProductImageURL(), product->GetProductDownloadURL(), product->GetCurrentPrice()})
            CheckText(text);
        // Asks only that some product is found, not this same one, so two products sharing a code
        // pass.
        if (product->GetProductCode() != nullptr && catalogue.GetProductByCode(product->GetProductCode()) == nullptr)
            std::abort();
    }
    // With 3 products, indexes 3 and -1 must both give null.
    if (catalogue.GetProduct(catalogue.GetNumberOfProducts()) != nullptr || catalogue.GetProduct(-1) != nullptr)
        std::abort();
    for (int i = 0; i < catalogue.GetNumberOfTags(); ++i) {
        CheckText(catalogue.GetTag(i));
        std::vector<CProduct*> tagged;
        // The vector is new for each tag, so its size counts this tag's matches alone and can't
        // rightly exceed the number of products.
        catalogue.GetProducts(tagged, catalogue.GetTag(i), 1, 1, 0);
        if (tagged.size() > static_cast<size_t>(catalogue.GetNumberOfProducts())) std::abort();
    }
    for (int i = 0; i < catalogue.GetNumberOfNews(); ++i)
        if (catalogue.GetNews(i) == nullptr) std::abort();
    return 0;
}
