// One node of a live preset's parameter-group tree: where a group's parameters start and how a control's tag finds its parameter.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

class CParameterChunk;

class CChunkInstance {
public:
    // Creates one child instance per group of the definition, in the definition's group order.
    CChunkInstance(CParameterChunk* definition, CChunkInstance* parent, const char* name, const char* displayName,
                   int firstParameter, int modulationSourceIndex, int bypassIndex);
    virtual ~CChunkInstance();
    CChunkInstance(const CChunkInstance&) = delete;
    CChunkInstance& operator=(const CChunkInstance&) = delete;

    // The absolute parameter index of a control tag: a leading copy of this instance's name is
    // dropped, the rest is looked up in the definition and the first parameters of this
    // instance and its ancestors (up to, not including, stop; else up to the root) are added.
    // -1 when the tag names no parameter.
    int GetParameterIndex(const char* tag, CChunkInstance* stop) const;
    int GetFirstParameterIndex(CChunkInstance* stop) const;
    // The display names from below stop (or the root) down to this one, joined by separator;
    // at most maximum characters are written (buffer holds maximum + 1). Returns the length the
    // name would have.
    int GetName(char* buffer, CChunkInstance* stop, int maximum, char separator) const;
    // This instance for a null or empty name or its own name; otherwise the child of that name
    // (letter case ignored), or null.
    CChunkInstance* GetSubChunk(const char* name);
    // The child's position, -1 when absent.
    int FindIndexOfSubChunk(const char* name) const;

    CParameterChunk* GetChunkDefinition() const { return m_pDefinition; }
    // Unique among the instances the process makes, never reused: what a definition keeps of the
    // group its copy was taken from, which may go before the copy does (an instance made later
    // at the same address is another group).
    uint64_t GetIdentity() const { return m_nIdentity; }
    int GetModulationSourceIndex() const { return m_nModulationSourceIndex; }
    bool IsLocked() const { return m_bLocked; }
    void SetLocked(bool locked) { m_bLocked = locked; }

    const char* GetInstanceName() const { return m_strName; }
    const char* GetDisplayName() const { return m_strDisplayName; }
    int GetFirstParameter() const { return m_nFirstParameter; }
    int GetBypassIndex() const { return m_nBypassIndex; }
    CChunkInstance* GetParent() const { return m_pParent; }
    int GetNumberOfSubChunks() const { return static_cast<int>(m_Children.size()); }
    CChunkInstance* GetSubChunk(int index) const;

private:
    char m_strName[16];
    char m_strDisplayName[64];
    int32_t m_nFirstParameter;
    int32_t m_nModulationSourceIndex;
    int32_t m_nBypassIndex;
    bool m_bLocked;
    CChunkInstance* m_pParent;
    CParameterChunk* m_pDefinition;
    uint64_t m_nIdentity;
    std::vector<CChunkInstance*> m_Children;  // owned
    std::unordered_map<uint32_t, int32_t> m_ChildIndex;
};
