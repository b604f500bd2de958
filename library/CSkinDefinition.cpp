// One installed skin as its "interface.xml" names it: skin name, scale and the preset chunk version
// it was made for.
#include "library/CSkinDefinition.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/CStringHelpers.h"
#include "foundation/CUserFile.h"

// Reads a skin's name, scale and chunk version from the first line of its file and makes skins
// sortable by them. The constructor hands over to LoadXml, which can be called again to replace
// the values, and CompareTo orders what it stored.
CSkinDefinition::CSkinDefinition(const char* path)
    : m_strSkinName{}, m_strFullName{}, m_nSkinScale(0), m_nChunkVersion(0) {
    LoadXml(path);
}

CSkinDefinition::CSkinDefinition(const CSkinDefinition& other)
    : CSortable(), m_nSkinScale(other.m_nSkinScale), m_nChunkVersion(other.m_nChunkVersion) {
    std::memcpy(m_strSkinName, other.m_strSkinName, sizeof(m_strSkinName));
    std::memcpy(m_strFullName, other.m_strFullName, sizeof(m_strFullName));
}

CSkinDefinition::~CSkinDefinition() = default;

int CSkinDefinition::LoadXml(const char* path) {
    // Cleared before the file is opened, so a failed load leaves no values from an earlier one.
    m_strSkinName[0] = '\0';
    m_strFullName[0] = '\0';
    m_nSkinScale = 0;
    m_nChunkVersion = 0;

    FILE* file = path != nullptr ? CUserFile::OpenOwnStream(path, CUserFile::kMaxOwnListBytes) : nullptr;
    if (file == nullptr) return 0;
    char line[1024];
    // An empty file leaves the buffer unset, so it is made an empty string for the searches below;
    // the load still returns 1.
    if (std::fgets(line, 1023, file) == nullptr) line[0] = '\0';
    std::fclose(file);

    char scale[64];
    char version[64];
    CStringHelpers::FindXmlAttribute(line, "name", m_strSkinName, sizeof(m_strSkinName));
    CStringHelpers::FindXmlAttribute(line, "scaleFactor", scale, sizeof(scale));
    CStringHelpers::FindXmlAttribute(line, "chunkVersion", version, sizeof(version));
    const std::string fullName = std::string(m_strSkinName) + "-" + scale + "%";
    CStringHelpers::CopyBounded(m_strFullName, fullName.c_str(), sizeof(m_strFullName) - 1);
    // Text that does not start with a number gives 0, while the full name keeps the text as
    // written.
    m_nSkinScale = std::atoi(scale);
    m_nChunkVersion = std::atoi(version);
    return 1;
}

int CSkinDefinition::CompareTo(CSortable* other) {
    // The cast is unchecked: a list sorted this way may hold only CSkinDefinition objects.
    const CSkinDefinition* skin = static_cast<const CSkinDefinition*>(other);
    const int byName = std::strcmp(m_strSkinName, skin->m_strSkinName);
    if (byName != 0) return byName;
    if (m_nSkinScale < skin->m_nSkinScale) return -1;
    return m_nSkinScale > skin->m_nSkinScale ? 1 : 0;
}
