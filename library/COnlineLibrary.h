// What goes up to the public online library: the choice of presets among those offered, and the
// object keys of the files under the documents root.
#pragma once

#include <string>
#include <vector>

struct SPresetMetadata;

class COnlineLibrary {
public:
    static constexpr const char* kNotInPresetsFolder =
        "No presets were uploaded. Please make sure there are presets under Mirovel's Presets folder.";
    static constexpr const char* kBlankCategory =
        "No presets were uploaded. Please make sure preset instrument types is not blank.";
    static constexpr const char* kForeignAuthor =
        "No presets were uploaded. Please make sure author name is the same as the registered user name.";
    static constexpr const char* kAskUploadOne =
        "Are you sure you want to upload this preset to the online user library?";
    static constexpr const char* kAskUploadMany =
        "Are you sure you want to upload these presets to the online user library?";

    // The outcome of a choice: either a refusal message, or the question and the presets' paths.
    struct SChoice {
        std::string message;
        std::string question;
        std::vector<std::string> paths;
    };
    // Every preset offered is checked: it lies in a file below documentsRoot + "/Presets/", it
    // has a category, and its author is userName (an empty userName matches no author).
    static SChoice ChooseUploads(const std::vector<const SPresetMetadata*>& presets, bool currentOnly,
                                 const std::string& documentsRoot, const std::string& userName);
    // The key of a file below documentsRoot + "/": the library's prefix and its relative path,
    // "\" as "/" and "#" as "$". False for any other path, or a key that could name something
    // outside the library.
    static bool UploadKey(const std::string& documentsRoot, const std::string& path, std::string& key);
};
