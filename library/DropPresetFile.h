// A preset file dropped on the preset dropdown.
#pragma once

#include "library/DropFile.h"

class DropPresetFile : public TDropFileReader<DropPresetFile> {
public:
    // The type the app declares for its preset files.
    static constexpr const char* kPresetDocumentType = "com.mirovel.preset";
    static constexpr const char* kReadableTypes[] = {kPresetDocumentType};
    using TDropFileReader::TDropFileReader;
    const Data& getData() const { return bytes(); }
};
