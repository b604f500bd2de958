// The definition of one kind of parameter group: its own parameters and the earlier definitions it includes under a prefix.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "foundation/SParameterDefinition.h"
#include "foundation/SParameterGroup.h"

namespace tinyxml2 {
class XMLElement;
}

class CParameterMetadata;

// Included definitions are copied in with composed identifiers ("o1" + "a1"), so every
// definition holds the flat, ordered list of all its parameters; the master chunk's positions
// are the preset's internal parameter indexes. Identifiers are at most 15 characters: a
// composed identifier that would be longer is cut to 15.
class CParameterChunk {
public:
    // A new CParameterChunk when the element has a "name" attribute, else a new CMasterChunk.
    static CParameterChunk* CreateChunk(CParameterMetadata* metadata, const tinyxml2::XMLElement* element);

    CParameterChunk(CParameterMetadata* metadata, const tinyxml2::XMLElement* element);
    virtual ~CParameterChunk();
    CParameterChunk(const CParameterChunk&) = delete;
    CParameterChunk& operator=(const CParameterChunk&) = delete;

    // Resolve every group's bypass, amount and bipolar tags within this definition.
    virtual void InitializeParameterGroups();
    // Resolve every parameter's array parameter and wave type parameter within this definition.
    virtual void InitializeParameters();

    const char* GetName() const { return m_strName; }
    const char* GetCategory() const { return m_strCategory; }
    const char* GetPath() const { return m_strPath; }
    const char* GetBypass() const { return m_strBypass; }
    const char* GetBipolarParameter() const { return m_strBipolarParameter; }
    const char* GetAmountParameter() const { return m_strAmountParameter; }

    int GetNumberOfParameters() const { return static_cast<int>(m_Parameters.size()); }
    // Null outside the range.
    SParameterDefinition* GetParameter(int index) const;
    // -1 when no parameter has that identifier.
    int GetParameterIndex(const char* id) const;
    int GetNumberOfParameterGroups() const { return static_cast<int>(m_Groups.size()); }
    // No range check.
    SParameterGroup* GetParameterGroup(int index) const { return m_Groups[static_cast<size_t>(index)].get(); }
    // -1 when no group has that identifier.
    int GetParameterGroupIndex(const char* id) const;

    // The group copy buffer (one float per parameter; null for the master chunk).
    float* GetCopyBuffer() const { return m_pCopyBuffer.get(); }
    bool IsCopied() const { return m_bCopied; }
    void SetCopied(bool copied) { m_bCopied = copied; }
    // The identity of the group instance the copy was taken from (CChunkInstance::GetIdentity), 0
    // before the first copy.
    uint64_t GetCopySource() const { return m_nCopySource; }
    void SetCopySource(uint64_t source) { m_nCopySource = source; }

protected:
    // The master chunk's constructor: named "Master", no attributes read, no copy buffer.
    CParameterChunk(CParameterMetadata* metadata, const tinyxml2::XMLElement* element, bool master);

private:
    void Build(CParameterMetadata* metadata, const tinyxml2::XMLElement* element);
    void AddParameter(CParameterMetadata* metadata, const tinyxml2::XMLElement* element);
    void AddIncludedDefinition(CParameterMetadata* metadata, const tinyxml2::XMLElement* element);
    void ResolveTag(const char* tag, int32_t& index) const;

    char m_strName[64];
    char m_strCategory[64];
    char m_strPath[64];
    char m_strBypass[16];
    char m_strBipolarParameter[16];
    char m_strAmountParameter[16];
    bool m_bCopied;
    std::unique_ptr<float[]> m_pCopyBuffer;
    uint64_t m_nCopySource;
    std::vector<std::unique_ptr<SParameterDefinition>> m_Parameters;
    std::vector<std::unique_ptr<SParameterGroup>> m_Groups;
    std::unordered_map<int32_t, int32_t> m_ParameterIndex;
    std::unordered_map<int32_t, int32_t> m_GroupIndex;
};
