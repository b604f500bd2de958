// The definition of one kind of parameter group: its own parameters and the earlier definitions it includes under a prefix.
#include "foundation/CParameterChunk.h"

#include <tinyxml2.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/CMasterChunk.h"
#include "foundation/CParameterMetadata.h"
#include "foundation/CParameterValueList.h"
#include "foundation/CPresetEngineServices.h"
#include "foundation/CStringHelpers.h"

namespace {

// prefix followed by inner, at most maxChars characters in all.
void Compose(char* out, const char* prefix, const char* inner, size_t maxChars) {
    CStringHelpers::CopyBounded(out, prefix, maxChars);
    const size_t used = std::strlen(out);
    // The inner text gets only the room the prefix left. With maxChars 15, a prefix of 4
    // characters leaves 11 for inner, and longer identifiers lose their end.
    CStringHelpers::CopyBounded(out + used, inner, maxChars - used);
}

// prefix, ":" and inner, at most 63 characters.
void ComposeName(char* out, const char* prefix, const char* inner) {
    // A missing part counts as empty but the colon stays: "Osc" and "Level" give "Osc:Level",
    // while a null prefix gives ":Level".
    std::string text = std::string(prefix != nullptr ? prefix : "") + ":" + (inner != nullptr ? inner : "");
    CStringHelpers::CopyBounded(out, text.c_str(), 63);
}

// Only the exact text "true" counts; "True", "1" and a missing attribute all read as false.
bool IsTrue(const char* text) { return text != nullptr && std::strcmp(text, "true") == 0; }

bool IsEmpty(const char* text) { return text == nullptr || text[0] == '\0'; }

// Identifiers are entered in the index maps and looked up through this same signed conversion, so
// both sides must keep using it.
int32_t HashOf(const char* text) { return static_cast<int32_t>(CStringHelpers::GetHashCode(text)); }

}  // namespace

// The name attribute decides the kind: an element without one, or no element at all, yields the
// master chunk. The object comes from new, and nothing here keeps hold of it.
CParameterChunk* CParameterChunk::CreateChunk(CParameterMetadata* metadata, const tinyxml2::XMLElement* element) {
    if (element != nullptr && element->Attribute("name") != nullptr) {
        return new CParameterChunk(metadata, element);
    }
    return new CMasterChunk(metadata, element);
}

CParameterChunk::CParameterChunk(CParameterMetadata* metadata, const tinyxml2::XMLElement* element)
    : CParameterChunk(metadata, element, false) {}

CParameterChunk::CParameterChunk(CParameterMetadata* metadata, const tinyxml2::XMLElement* element, bool master)
    : m_bCopied(false), m_nCopySource(0) {
    // The master branch below sets only the name, so all texts are emptied first and its category,
    // path and tags read as empty.
    m_strName[0] = m_strCategory[0] = m_strPath[0] = '\0';
    m_strBypass[0] = m_strBipolarParameter[0] = m_strAmountParameter[0] = '\0';
    if (master || element == nullptr) {
        CStringHelpers::CopyBounded(m_strName, "Master", 63);
    } else {
        CStringHelpers::CopyBounded(m_strName, element->Attribute("name"), 63);
        CStringHelpers::CopyBounded(m_strCategory, element->Attribute("category"), 63);
        CStringHelpers::CopyBounded(m_strPath, element->Attribute("path"), 63);
        CStringHelpers::CopyBounded(m_strBypass, element->Attribute("bypass"), 15);
        CStringHelpers::CopyBounded(m_strBipolarParameter, element->Attribute("bipolarParameter"), 15);
        CStringHelpers::CopyBounded(m_strAmountParameter, element->Attribute("amountParameter"), 15);
    }
    // Build must run before the copy buffer is allocated, because the buffer's size follows from
    // the number of parameters it collects.
    Build(metadata, element);
    if (!master) {
        // One element more than there are parameters, so the array has at least one element even
        // for an empty definition. A master chunk gets no buffer here.
        m_pCopyBuffer = std::make_unique<float[]>(m_Parameters.size() + 1);
    }
}

CParameterChunk::~CParameterChunk() = default;

void CParameterChunk::Build(CParameterMetadata* metadata, const tinyxml2::XMLElement* element) {
    if (element == nullptr) {
        return;
    }
    for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        // Children are taken in document order, which fixes the parameter indexes. Any element not
        // called "Parameter" is treated as an inclusion, whatever its name; its type attribute
        // picks the definition.
        if (std::strcmp(child->Name(), "Parameter") == 0) {
            AddParameter(metadata, child);
        } else {
            AddIncludedDefinition(metadata, child);
        }
    }
}

void CParameterChunk::AddParameter(CParameterMetadata* metadata, const tinyxml2::XMLElement* element) {
    auto parameter = std::make_unique<SParameterDefinition>();
    SParameterDefinition& p = *parameter;
    // Fields that are not set below stay zero.
    std::memset(&p, 0, sizeof(p));
    CStringHelpers::CopyBounded(p.id, element->Attribute("id"), 15);
    p.hash = HashOf(p.id);
    CStringHelpers::CopyBounded(p.name, element->Attribute("name"), 63);
    const char* type = element->Attribute("type");
    p.isWaveform = type != nullptr && std::strcmp(type, "waveform") == 0;
    p.isShort = type != nullptr && std::strcmp(type, "short") == 0;
    p.isDiscrete = IsTrue(element->Attribute("isDiscrete"));
    p.defaultValue = element->IntAttribute("defaultValue", 0);
    CStringHelpers::CopyBounded(p.waveTypeParameter, element->Attribute("waveTypeParameter"), 15);
    p.waveTypeParameterIndex = 0;
    if (element->Attribute("arrayParameterId") != nullptr) {
        CStringHelpers::CopyBounded(p.arrayParameterId, element->Attribute("arrayParameterId"), 15);
        p.arrayIndex = element->IntAttribute("arrayIndex", 0);
    } else {
        p.arrayParameterId[0] = '\0';
        // An index of -1 marks a parameter that belongs to no array. AddIncludedDefinition tests
        // for it when it copies the parameter.
        p.arrayIndex = -1;
    }
    p.arrayParameterIndex = 0;
    CParameterMetadata::ParsePersistCondition(element->Attribute("persistIf"), &p.persistIf);
    p.persistIf.parameterIndex = 0;

    const char* listName = element->Attribute("valuesList");
    p.pValueList = nullptr;
    // This count holds for a parameter without a value list; a list or a waveform type replaces it
    // below.
    p.numberOfValues = 128;
    if (!IsEmpty(listName)) {
        p.pValueList = metadata != nullptr ? metadata->GetValueList(listName) : nullptr;
        if (p.pValueList == nullptr) {
            // The definitions are outside data: a parameter naming no list makes the whole file
            // invalid instead of leaving a parameter with no values.
            if (metadata != nullptr) {
                metadata->ReportDefinitionError("unknown value list", listName);
            }
        } else {
            p.numberOfValues = p.pValueList->GetNumberOfElements();
        }
    }
    // This comes after the value list because it overrides it: a waveform parameter takes its
    // count from the engine's wavetables and drops any list it named.
    if (p.isWaveform) {
        p.numberOfValues =
            CPresetEngineServices::Get()->GetNumberOfWavetables(metadata != nullptr ? metadata->GetEngine() : nullptr);
        p.pValueList = nullptr;
    }
    p.textType = metadata != nullptr ? metadata->GetParameterTextType(element->Attribute("textType")) : 0;
    // The attribute is read only when no value list is named; a parameter naming one gets 0
    // modulators.
    p.numberOfModulators = IsEmpty(listName) ? element->IntAttribute("numberOfModulators", 0) : 0;
    // Null marks a parameter of the definition's own; parameters copied from an included
    // definition point to their group instead.
    p.pGroup = nullptr;

    // Taken before the push, so the index equals the parameter's position. If an identifier
    // repeats, both parameters stay in the list but the lookup finds the later one.
    p.index = static_cast<int32_t>(m_Parameters.size());
    m_ParameterIndex[p.hash] = p.index;
    m_Parameters.push_back(std::move(parameter));
}

void CParameterChunk::AddIncludedDefinition(CParameterMetadata* metadata, const tinyxml2::XMLElement* element) {
    CParameterChunk* included =
        metadata != nullptr ? metadata->GetChunkDefinition(element->Attribute("type")) : nullptr;
    // An unknown type adds nothing. Including itself must be ruled out as well, since the loops
    // below would append to the very vectors they are walking.
    if (included == nullptr || included == this) {
        return;
    }
    const char* groupId = element->Attribute("id");
    const char* groupName = element->Attribute("name");
    // Must be read before anything is added: the included parameters follow as one block from this
    // position, and the group positions are counted from it.
    const int32_t first = static_cast<int32_t>(m_Parameters.size());

    // "id=value" pairs, each cut to 15 characters, keyed by the included (inner) identifier.
    std::vector<std::pair<std::string, int>> defaults;
    if (const char* text = element->Attribute("defaultValues")) {
        std::string all(text);
        size_t start = 0;
        // A start equal to the size is still allowed, for an empty text or one ending in a comma.
        // It gives an empty pair without '=', which is passed over.
        while (start <= all.size()) {
            size_t comma = all.find(',', start);
            if (comma == std::string::npos) {
                comma = all.size();
            }
            // The cut includes leading blanks. From "Cut=64, Res=10" the second pair is " Res=10",
            // which gives the trimmed key "Res" and the value 10.
            std::string pair = all.substr(start, comma - start).substr(0, 15);
            const size_t equals = pair.find('=');
            if (equals != std::string::npos) {
                std::string key = pair.substr(0, equals);
                const size_t b = key.find_first_not_of(' ');
                const size_t e = key.find_last_not_of(' ');
                key = b == std::string::npos ? std::string() : key.substr(b, e - b + 1);
                // A value that does not start with a number becomes 0.
                defaults.emplace_back(key, std::atoi(pair.c_str() + equals + 1));
            }
            start = comma + 1;
        }
    }

    auto group = std::make_unique<SParameterGroup>();
    std::memset(group.get(), 0, sizeof(SParameterGroup));
    CStringHelpers::CopyBounded(group->id, groupId, 15);
    CStringHelpers::CopyBounded(group->name, groupName, 63);
    group->firstParameter = first;
    group->modulationSourceIndex = element->IntAttribute("modulationSourceIndex", 0);
    group->pDefinition = included;
    // The included definition names its tags by its own identifiers, so they need the group
    // identifier in front to match the parameters as they are renamed below. With group "F1", a
    // bypass tag "Byp" becomes "F1Byp".
    if (!IsEmpty(included->m_strBypass)) {
        Compose(group->bypassTag, group->id, included->m_strBypass, 15);
    }
    if (!IsEmpty(included->m_strAmountParameter)) {
        Compose(group->amountTag, group->id, included->m_strAmountParameter, 15);
    }
    if (!IsEmpty(included->m_strBipolarParameter)) {
        Compose(group->bipolarTag, group->id, included->m_strBipolarParameter, 15);
    }
    // Kept as a plain pointer because the move below empties group. The object itself stays at its
    // address while m_Groups grows, so the parameters can point to it.
    SParameterGroup* firstLevel = group.get();
    m_GroupIndex[HashOf(group->id)] = static_cast<int32_t>(m_Groups.size());
    m_Groups.push_back(std::move(group));

    // The included definition's own groups, relative to this definition. Their tags are composed
    // like every other included reference: the group identifier followed by the inner tag.
    for (const auto& inner : included->m_Groups) {
        auto nested = std::make_unique<SParameterGroup>();
        std::memset(nested.get(), 0, sizeof(SParameterGroup));
        Compose(nested->id, groupId, inner->id, 15);
        ComposeName(nested->name, groupName, inner->name);
        // Inner positions count from the start of the included definition. If its block starts at
        // 10 here, an inner group starting at 3 starts at 13.
        nested->firstParameter = first + inner->firstParameter;
        nested->pDefinition = inner->pDefinition;
        nested->modulationSourceIndex = inner->modulationSourceIndex;
        if (!IsEmpty(inner->bypassTag)) {
            Compose(nested->bypassTag, groupId, inner->bypassTag, 15);
        }
        if (!IsEmpty(inner->amountTag)) {
            Compose(nested->amountTag, groupId, inner->amountTag, 15);
        }
        if (!IsEmpty(inner->bipolarTag)) {
            Compose(nested->bipolarTag, groupId, inner->bipolarTag, 15);
        }
        m_GroupIndex[HashOf(nested->id)] = static_cast<int32_t>(m_Groups.size());
        m_Groups.push_back(std::move(nested));
    }

    for (const auto& innerParameter : included->m_Parameters) {
        const SParameterDefinition& inner = *innerParameter;
        // The whole definition is copied, so type, value list, number of values and other settings
        // carry over; only what depends on the prefix or the position is rewritten below.
        auto parameter = std::make_unique<SParameterDefinition>(inner);
        SParameterDefinition& p = *parameter;
        Compose(p.id, groupId, inner.id, 15);
        ComposeName(p.name, groupName, inner.name);
        p.hash = HashOf(p.id);
        // Also replaces the group of a parameter that the included definition had itself included,
        // so each copied parameter points to the group of this inclusion and not to a nested one.
        p.pGroup = firstLevel;
        for (const auto& pair : defaults) {
            // Keys are compared with the identifier before the group prefix is added. The first
            // matching pair wins, and without a match the included default stays.
            if (pair.first == inner.id) {
                p.defaultValue = pair.second;
                break;
            }
        }
        if (!IsEmpty(inner.waveTypeParameter)) {
            Compose(p.waveTypeParameter, groupId, inner.waveTypeParameter, 15);
        }
        if (!IsEmpty(inner.persistIf.parameter)) {
            Compose(p.persistIf.parameter, groupId, inner.persistIf.parameter, 15);
        }
        p.persistIf.parameterIndex = 0;
        if (inner.arrayIndex >= 0) {
            if (!IsEmpty(inner.arrayParameterId)) {
                Compose(p.arrayParameterId, groupId, inner.arrayParameterId, 15);
            }
        } else {
            p.arrayIndex = -1;
            p.arrayParameterId[0] = '\0';
        }
        // Indexes copied from the included definition count in its own numbering. They are cleared
        // here and looked up again by InitializeParameters.
        p.arrayParameterIndex = 0;
        p.waveTypeParameterIndex = 0;
        // Copies keep their order, so with a block starting at 10 the inner parameter 2 gets index
        // 12. The shifted firstParameter of the nested groups relies on this.
        p.index = static_cast<int32_t>(m_Parameters.size());
        m_ParameterIndex[p.hash] = p.index;
        m_Parameters.push_back(std::move(parameter));
    }
}

SParameterDefinition* CParameterChunk::GetParameter(int index) const {
    if (index < 0 || index >= static_cast<int>(m_Parameters.size())) {
        return nullptr;
    }
    return m_Parameters[static_cast<size_t>(index)].get();
}

int CParameterChunk::GetParameterIndex(const char* id) const {
    if (id == nullptr) {
        return -1;
    }
    auto found = m_ParameterIndex.find(HashOf(id));
    return found == m_ParameterIndex.end() ? -1 : found->second;
}

int CParameterChunk::GetParameterGroupIndex(const char* id) const {
    if (id == nullptr) {
        return -1;
    }
    auto found = m_GroupIndex.find(HashOf(id));
    return found == m_GroupIndex.end() ? -1 : found->second;
}

void CParameterChunk::ResolveTag(const char* tag, int32_t& index) const {
    // An empty tag gives 0 and a tag that matches no parameter gives -1. As 0 is also the index of
    // the first parameter, only the tag text tells whether one was named.
    index = IsEmpty(tag) ? 0 : GetParameterIndex(tag);
}

// Looks tags up in the finished parameter list, so it has to run after Build: a group's tags are
// composed before its parameters are added.
void CParameterChunk::InitializeParameterGroups() {
    for (auto& group : m_Groups) {
        ResolveTag(group->bypassTag, group->bypassIndex);
        ResolveTag(group->bipolarTag, group->bipolarIndex);
        ResolveTag(group->amountTag, group->amountIndex);
    }
}

// References are resolved in a separate pass because a parameter may name one that comes later in
// the list. Those without a reference keep index 0, and an unknown identifier gives -1.
void CParameterChunk::InitializeParameters() {
    for (auto& parameter : m_Parameters) {
        if (!IsEmpty(parameter->arrayParameterId)) {
            parameter->arrayParameterIndex = GetParameterIndex(parameter->arrayParameterId);
        }
        if (!IsEmpty(parameter->waveTypeParameter)) {
            parameter->waveTypeParameterIndex = GetParameterIndex(parameter->waveTypeParameter);
        }
    }
}
