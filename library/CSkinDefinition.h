// One installed skin as its "interface.xml" names it: skin name, scale and the preset chunk version it was made for.
#pragma once

#include <cstdint>

#include "foundation/CSortable.h"

class CSkinDefinition : public CSortable {
public:
    // Reads the definition from the file at path (see LoadXml).
    explicit CSkinDefinition(const char* path);
    CSkinDefinition(const CSkinDefinition& other);
    CSkinDefinition& operator=(const CSkinDefinition&) = delete;
    ~CSkinDefinition() override;

    // Only the file's first line is read (at most 1022 characters): the "name", "scaleFactor"
    // and "chunkVersion" attributes found there, whatever element holds them. 1 when the file
    // opened; 0 otherwise, with the definition left empty.
    int LoadXml(const char* path);

    // By skin name (byte order), then the smaller scale first.
    int CompareTo(CSortable* other) override;

    const char* GetSkinName() const { return m_strSkinName; }
    // Skin name, "-", the scale factor text and "%" (Blue at 150 gives "Blue-150%").
    const char* GetFullName() const { return m_strFullName; }
    int GetSkinScale() const { return m_nSkinScale; }
    int GetSkinChunkVersion() const { return m_nChunkVersion; }

private:
    char m_strSkinName[64];
    char m_strFullName[64];
    int32_t m_nSkinScale;
    int32_t m_nChunkVersion;
};
