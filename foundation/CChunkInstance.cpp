// One node of a live preset's parameter-group tree: where a group's parameters start and how a control's tag finds its parameter.
#include "foundation/CChunkInstance.h"

#include <atomic>
#include <cstring>

#include "foundation/CParameterChunk.h"
#include "foundation/CStringHelpers.h"

namespace {

// Builds and walks a tree that mirrors the nesting of parameter groups in a definition.
// Constructing the root creates the whole tree, with each node keeping its first parameter
// relative to its parent. Tag lookups resolve in a node's own definition and then climb the parent
// links to become absolute, while name lookups go down one level through a hash of the child's id.
std::atomic<uint64_t> g_nInstancesMade{0};

}  // namespace

CChunkInstance::CChunkInstance(CParameterChunk* definition, CChunkInstance* parent, const char* name,
                               const char* displayName, int firstParameter, int modulationSourceIndex, int bypassIndex)
    : m_nFirstParameter(firstParameter),
      m_nModulationSourceIndex(modulationSourceIndex),
      m_nBypassIndex(bypassIndex),
      m_bLocked(false),
      m_pParent(parent),
      m_pDefinition(definition),
      m_nIdentity(++g_nInstancesMade) {
    // One byte less than the field leaves room for the terminator, so longer names are cut to 15
    // characters.
    CStringHelpers::CopyBounded(m_strName, name, sizeof(m_strName) - 1);
    CStringHelpers::CopyBounded(m_strDisplayName, displayName, sizeof(m_strDisplayName) - 1);
    // A node without a definition stays a leaf, and its tag lookups all give -1.
    if (definition == nullptr) {
        return;
    }
    const int count = definition->GetNumberOfParameterGroups();
    m_Children.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const SParameterGroup* group = definition->GetParameterGroup(i);
        auto* child = new CChunkInstance(group->pDefinition, this, group->id, group->name, group->firstParameter,
                                         group->modulationSourceIndex, group->bypassIndex);
        // The size before the push is the position the child is about to take, so this must come
        // first. Ids that differ only in letter case share a key, and the later child takes it.
        m_ChildIndex[CStringHelpers::GetHashCodeLowercase(group->id)] = static_cast<int32_t>(m_Children.size());
        m_Children.push_back(child);
    }
}

CChunkInstance::~CChunkInstance() {
    for (CChunkInstance* child : m_Children) {
        delete child;
    }
}

int CChunkInstance::GetParameterIndex(const char* tag, CChunkInstance* stop) const {
    if (tag == nullptr || m_pDefinition == nullptr) {
        return -1;
    }
    const size_t nameLength = std::strlen(m_strName);
    // The strict length test keeps a tag equal to the name whole instead of reducing it to an
    // empty one.
    if (nameLength > 0 && std::strlen(tag) > nameLength && std::strncmp(tag, m_strName, nameLength) == 0) {
        tag += nameLength;
    }
    const int index = m_pDefinition->GetParameterIndex(tag);
    if (index < 0) {
        return -1;
    }
    // With index 3 here, a first parameter of 40 and a parent starting at 100, the result is 143,
    // or 43 when stop is the parent.
    return index + GetFirstParameterIndex(stop);
}

int CChunkInstance::GetFirstParameterIndex(CChunkInstance* stop) const {
    int first = 0;
    for (const CChunkInstance* node = this; node != nullptr && node != stop; node = node->m_pParent) {
        first += node->m_nFirstParameter;
    }
    return first;
}

int CChunkInstance::GetName(char* buffer, CChunkInstance* stop, int maximum, char separator) const {
    if (buffer == nullptr || maximum < 0) {
        return 0;
    }
    int length = 0;
    buffer[0] = '\0';
    if (m_pParent != nullptr && m_pParent != stop) {
        length = m_pParent->GetName(buffer, stop, maximum, separator);
        // Leaving here keeps the separator and its terminator inside the buffer and the remaining
        // room below from going negative.
        if (length >= maximum) {
            return length;
        }
        if (length > 0) {
            buffer[length++] = separator;
            buffer[length] = '\0';
        }
    }
    const int displayLength = static_cast<int>(std::strlen(m_strDisplayName));
    // With maximum 8, "Main/" leaves room for 3 characters of "Filter": the buffer holds
    // "Main/Fil" and 11 is returned.
    CStringHelpers::CopyBounded(buffer + length, m_strDisplayName, static_cast<size_t>(maximum - length));
    return length + displayLength;
}

CChunkInstance* CChunkInstance::GetSubChunk(const char* name) {
    // The own name must match in letter case, unlike the child lookup below.
    if (name == nullptr || name[0] == '\0' || std::strcmp(name, m_strName) == 0) {
        return this;
    }
    const int index = FindIndexOfSubChunk(name);
    return index < 0 ? nullptr : m_Children[static_cast<size_t>(index)];
}

int CChunkInstance::FindIndexOfSubChunk(const char* name) const {
    if (name == nullptr) {
        return -1;
    }
    auto found = m_ChildIndex.find(CStringHelpers::GetHashCodeLowercase(name));
    return found == m_ChildIndex.end() ? -1 : found->second;
}

CChunkInstance* CChunkInstance::GetSubChunk(int index) const {
    if (index < 0 || index >= static_cast<int>(m_Children.size())) {
        return nullptr;
    }
    return m_Children[static_cast<size_t>(index)];
}
