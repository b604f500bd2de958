// The process-wide description of every synthesizer parameter, read from "ParameterMetadata.xml" and "HostParameterIds.txt".
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/SPersistCondition.h"

namespace tinyxml2 {
class XMLElement;
}

class CMidiSynthEngine;
class CMasterChunk;
class CParameterChunk;
class CParameterValueList;

// The number of child elements of an XML element (0 for null).
int GetChildrenCount(const tinyxml2::XMLElement* element);

// Created empty on first use. The engine's start-up fills it once: first the definitions, then
// the host parameter numbers; afterwards it is read without locks from every thread, and only
// the dynamic value lists are rebuilt.
class CParameterMetadata {
public:
    static constexpr int kFileVersion = 61;

    static CParameterMetadata* GetInstance();

    // 1 on success. A file that cannot be read, has another version than 61 (low 16 bits),
    // lacks one of the four sections or holds an invalid definition gives a message through
    // CUIHelpers::DisplayMessage, leaves the metadata empty and returns 0.
    int LoadParametersFromXmlFile(const char* path, CMidiSynthEngine* engine);
    // 1 when the file was read and accepted; 0 when it cannot be opened (the tables stay as
    // they were), or when it names a parameter the master chunk does not have or more
    // parameters than the master chunk holds (a message, and no host parameters).
    int LoadHostParameterIds(const char* path);
    // Releases everything: the state of a metadata that was never loaded.
    void Clear();

    CMasterChunk* GetMasterChunk() const { return m_pMasterChunk; }
    int GetNumberOfChunkDefinitions() const { return static_cast<int>(m_Chunks.size()); }
    // No range check.
    CParameterChunk* GetChunkDefinition(int index) const { return m_Chunks[static_cast<size_t>(index)]; }
    // Null when no definition has that name.
    CParameterChunk* GetChunkDefinition(const char* name) const;
    int GetNumberOfValueLists() const { return static_cast<int>(m_ValueLists.size()); }
    // No range check.
    CParameterValueList* GetValueList(int index) const { return m_ValueLists[static_cast<size_t>(index)]; }
    // Null when no list has that name.
    CParameterValueList* GetValueList(const char* name) const;
    // 0 when no display type has that name.
    int GetParameterTextType(const char* name) const;
    // Fills the condition from "<parameter> <operator> <integer>"; a null text clears the
    // parameter name and the index. The index is never resolved here.
    static void ParsePersistCondition(const char* text, SPersistCondition* condition);

    int GetNumberOfHostParameters() const { return m_nNumberOfHostParameters; }
    // -1 outside 0..host count - 1.
    int GetInternalParameterIndex(int hostIndex) const;
    // -1 outside the master chunk, or when the host does not see the parameter.
    int GetHostParameterIndex(int internalIndex) const;
    // The identifier (at most 15 characters) of host parameter n; null outside the range.
    const char* GetHostParameterName(int hostIndex) const;

    int16_t GetVersion() const { return m_nVersion; }
    CMidiSynthEngine* GetEngine() const { return m_pEngine; }

    // Called by the definitions while they are built: the file is invalid.
    void ReportDefinitionError(const char* what, const char* name);

private:
    CParameterMetadata();
    ~CParameterMetadata();
    CParameterMetadata(const CParameterMetadata&) = delete;
    CParameterMetadata& operator=(const CParameterMetadata&) = delete;

    int Fail(const std::string& message);
    void ClearHostTables();

    int16_t m_nVersion;
    CMasterChunk* m_pMasterChunk;
    std::unordered_map<uint32_t, int32_t> m_DisplayTypes;
    std::unordered_map<uint32_t, int32_t> m_ValueListIndex;
    std::unordered_map<uint32_t, int32_t> m_ChunkIndex;
    std::vector<CParameterChunk*> m_Chunks;          // owned, the master chunk last
    std::vector<CParameterValueList*> m_ValueLists;  // owned
    std::vector<std::string> m_HostParameterNames;
    std::vector<int32_t> m_HostToInternal;
    std::vector<int32_t> m_InternalToHost;
    int32_t m_nNumberOfHostParameters;

    CMidiSynthEngine* m_pEngine;
    std::string m_strDefinitionError;
};
