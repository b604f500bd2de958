// A Scala scale file dropped on the scale dropdown.
#pragma once

#include "library/DropFile.h"

class DropScalaFile : public TDropFileReader<DropScalaFile> {
public:
    static constexpr const char* kReadableTypes[] = {"org.huygens-fokker-scala"};
    using TDropFileReader::TDropFileReader;
    const Data& getData() const { return bytes(); }
};
