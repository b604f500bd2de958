// The process-wide description of every synthesizer parameter, read from "ParameterMetadata.xml" and "HostParameterIds.txt".
#include "foundation/CParameterMetadata.h"

#include <tinyxml2.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/CFileHelpers.h"
#include "foundation/CMasterChunk.h"
#include "foundation/CParameterChunk.h"
#include "foundation/CParameterValueList.h"
#include "foundation/CStringHelpers.h"
#include "foundation/CUserFile.h"
#include "platform/foundation/CUIHelpers.h"

namespace {

// Turns the metadata XML into display types, value lists and parameter definitions, then maps host
// parameter numbers to master chunk indexes and back. LoadParametersFromXmlFile has to succeed
// before LoadHostParameterIds, because host ids are looked up in the master chunk. Definitions
// call back through ReportDefinitionError while they are built, and a reported error makes the
// whole load fail. A failed definition load ends in Clear, so no half-built description stays
// behind. Lists and definitions are found by name through tables that lead from a hash of the name
// to a position in the owning vector.
const size_t kMaxHostLine = 254;

void ShowMessage(const std::string& text) {
    CUIHelpers::DisplayMessage(nullptr, CUIHelpers::kMessageTitle, text.c_str(), eMessageBoxButtonsOK,
                               eMessageBoxTypeQuestion);
}

std::string VersionMessage(const char* path) {
    return std::string("Incorrect parameter metadata file version: \n") + path + "\nPlease reinstall Mirovel iOS";
}

}  // namespace

// Counts elements alone; text and comment nodes are skipped. CParameterValueList uses the result
// as the upper bound for the children it reads.
int GetChildrenCount(const tinyxml2::XMLElement* element) {
    int count = 0;
    if (element != nullptr) {
        for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement()) {
            ++count;
        }
    }
    return count;
}

// The static local is initialised once even when several threads arrive together. The object is
// made with new and not deleted here, so it stays usable while other statics are destroyed at
// exit.
CParameterMetadata* CParameterMetadata::GetInstance() {
    static CParameterMetadata* instance = new CParameterMetadata();
    return instance;
}

CParameterMetadata::CParameterMetadata()
    : m_nVersion(0), m_pMasterChunk(nullptr), m_nNumberOfHostParameters(0), m_pEngine(nullptr) {}

CParameterMetadata::~CParameterMetadata() { Clear(); }

// Empties the index tables together with the vectors they point into, so no position outlives its
// vector. Pointers handed out by the lookups dangle afterwards. m_pEngine is left alone;
// LoadParametersFromXmlFile sets it right after this call.
void CParameterMetadata::Clear() {
    for (CParameterChunk* chunk : m_Chunks) {
        delete chunk;
    }
    m_Chunks.clear();
    for (CParameterValueList* list : m_ValueLists) {
        delete list;
    }
    m_ValueLists.clear();
    m_DisplayTypes.clear();
    m_ValueListIndex.clear();
    m_ChunkIndex.clear();
    // The master chunk is also an entry of m_Chunks and was deleted in the loop above, so the
    // pointer is just dropped; a delete here would be a second one.
    m_pMasterChunk = nullptr;
    m_nVersion = 0;
    m_HostParameterNames.clear();
    m_HostToInternal.clear();
    m_InternalToHost.clear();
    m_nNumberOfHostParameters = 0;
    m_strDefinitionError.clear();
}

int CParameterMetadata::Fail(const std::string& message) {
    ShowMessage(message);
    Clear();
    return 0;
}

// Keeps the first error and ignores the later ones. The load builds all sections before it looks
// at this string, so a definition can report from its constructor without stopping the parse.
void CParameterMetadata::ReportDefinitionError(const char* what, const char* name) {
    if (m_strDefinitionError.empty()) {
        m_strDefinitionError = std::string(what) + " \"" + (name != nullptr ? name : "") + "\"";
    }
}

int CParameterMetadata::LoadParametersFromXmlFile(const char* path, CMidiSynthEngine* engine) {
    Clear();
    m_pEngine = engine;
    const char* shownPath = path != nullptr ? path : "";

    // The nodes belong to this local document and die when the load returns, so whatever a list or
    // definition keeps has to be copied while it is built.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (path == nullptr || !CFileHelpers::LoadXmlFile(path, document) || document.RootElement() == nullptr) {
        return Fail(std::string("Could not read parameter metadata file: \n") + shownPath);
    }
    const tinyxml2::XMLElement* root = document.RootElement();
    int64_t version = 0;
    // A missing or malformed attribute leaves m_nVersion at the 0 set by Clear, which the check
    // below refuses.
    if (root->QueryInt64Attribute("version", &version) == tinyxml2::XML_SUCCESS) {
        // The low 16 bits decide: 65597 is 0x1003D, is cut to 0x003D, which is 61, and is
        // accepted.
        m_nVersion = static_cast<int16_t>(static_cast<uint16_t>(version & 0xFFFF));
    }
    if (m_nVersion != kFileVersion) {
        return Fail(VersionMessage(shownPath));
    }

    // The sections are located first and read afterwards, so their order in the file is free while
    // the order of reading is fixed. If a section name occurs twice, the later element is used.
    const tinyxml2::XMLElement* displayTypes = nullptr;
    const tinyxml2::XMLElement* valueLists = nullptr;
    const tinyxml2::XMLElement* chunks = nullptr;
    const tinyxml2::XMLElement* parameters = nullptr;
    for (const tinyxml2::XMLElement* child = root->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        const char* name = child->Name();
        if (std::strcmp(name, "ParameterDisplayTypes") == 0) {
            displayTypes = child;
        } else if (std::strcmp(name, "ParameterValueLists") == 0) {
            valueLists = child;
        } else if (std::strcmp(name, "ParameterChunks") == 0) {
            chunks = child;
        } else if (std::strcmp(name, "Parameters") == 0) {
            parameters = child;
        }
    }
    if (displayTypes == nullptr || valueLists == nullptr || chunks == nullptr || parameters == nullptr) {
        return Fail(VersionMessage(shownPath));
    }

    for (const tinyxml2::XMLElement* child = displayTypes->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        // emplace keeps the first entry when an id occurs twice, unlike the [] assignments for
        // lists and definitions below, where the last one wins.
        m_DisplayTypes.emplace(CStringHelpers::GetHashCode(child->Attribute("id")), child->IntAttribute("index", 0));
    }
    for (const tinyxml2::XMLElement* child = valueLists->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        auto* list = new CParameterValueList(child, engine);
        // The size before push_back is the position the new list is about to take.
        m_ValueListIndex[CStringHelpers::GetHashCode(list->GetName())] = static_cast<int32_t>(m_ValueLists.size());
        m_ValueLists.push_back(list);
    }
    for (const tinyxml2::XMLElement* child = chunks->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        // Each definition is entered in m_ChunkIndex before the next one is built, so a later
        // definition can find an earlier one by name. The order of the elements in this section
        // therefore matters.
        CParameterChunk* chunk = CParameterChunk::CreateChunk(this, child);
        m_ChunkIndex[CStringHelpers::GetHashCode(chunk->GetName())] = static_cast<int32_t>(m_Chunks.size());
        m_Chunks.push_back(chunk);
    }
    // Built last so that all other definitions can already be found by name. It joins m_Chunks
    // too, which gives it the same initialisation pass and the same deletion.
    m_pMasterChunk = new CMasterChunk(this, parameters);
    m_ChunkIndex[CStringHelpers::GetHashCode("Master")] = static_cast<int32_t>(m_Chunks.size());
    m_Chunks.push_back(m_pMasterChunk);

    // Checked before the initialisation pass, so tags are not resolved in a description with a
    // reported error. The text is composed before Fail runs, because Clear empties
    // m_strDefinitionError.
    if (!m_strDefinitionError.empty()) {
        return Fail(std::string("Incorrect parameter metadata file: \n") + shownPath + "\n" + m_strDefinitionError +
                    "\nPlease reinstall Mirovel iOS");
    }
    for (CParameterChunk* chunk : m_Chunks) {
        chunk->InitializeParameterGroups();
        chunk->InitializeParameters();
    }
    return 1;
}

// Gives both tables one slot per master chunk parameter, filled with -1 for "not assigned".
// Without a master chunk they become empty.
void CParameterMetadata::ClearHostTables() {
    const size_t size = m_pMasterChunk != nullptr ? static_cast<size_t>(m_pMasterChunk->GetNumberOfParameters()) : 0;
    m_HostToInternal.assign(size, -1);
    m_InternalToHost.assign(size, -1);
    m_HostParameterNames.clear();
    m_nNumberOfHostParameters = 0;
}

// Gathers the ids in local vectors and fills the tables once the whole file is accepted. Each line
// that is not empty takes the next host number: the lines "a1", "" and "a2" make a1 host parameter
// 0 and a2 host parameter 1.
int CParameterMetadata::LoadHostParameterIds(const char* path) {
    std::vector<uint8_t> bytes;
    if (path == nullptr || !CUserFile::ReadOwn(path, CUserFile::kMaxOwnListBytes, bytes)) {
        return 0;
    }
    const std::string contents(bytes.begin(), bytes.end());

    ClearHostTables();
    const int masterCount = static_cast<int>(m_HostToInternal.size());
    std::vector<int32_t> hostToInternal;
    std::vector<std::string> names;
    size_t position = 0;
    while (position < contents.size()) {
        size_t end = contents.find_first_of("\r\n", position);
        if (end == std::string::npos) {
            end = contents.size();
        }
        // Characters after the 254th are dropped, but position moves to the true end of the line,
        // so the remainder is not read as another line.
        std::string line = contents.substr(position, end - position).substr(0, kMaxHostLine);
        position = end;
        if (position < contents.size()) {
            // One line end: LF, CR or CR LF.
            position += (contents[position] == '\r' && position + 1 < contents.size() && contents[position + 1] == '\n')
                            ? 2
                            : 1;
        }
        if (line.empty()) {
            continue;
        }
        // This also covers metadata without definitions: masterCount is then 0, and the first id
        // returns here before m_pMasterChunk is dereferenced.
        if (static_cast<int>(hostToInternal.size()) >= masterCount) {
            ShowMessage(std::string("Too many host parameter ids in file: \n") + path);
            return 0;
        }
        const int internalIndex = m_pMasterChunk->GetParameterIndex(line.c_str());
        if (internalIndex < 0 || internalIndex >= masterCount) {
            ShowMessage(std::string("Unknown host parameter id in file: \n") + path + "\n" + line);
            return 0;
        }
        hostToInternal.push_back(internalIndex);
        // The lookup above used the whole line; the stored name is limited to 15 characters, the
        // longest identifier a definition holds.
        names.push_back(line.substr(0, 15));
    }

    m_nNumberOfHostParameters = static_cast<int32_t>(hostToInternal.size());
    for (int n = 0; n < m_nNumberOfHostParameters; ++n) {
        m_HostToInternal[static_cast<size_t>(n)] = hostToInternal[static_cast<size_t>(n)];
        // An identifier listed twice keeps both host numbers in m_HostToInternal, while the way
        // back gives the later one.
        m_InternalToHost[static_cast<size_t>(hostToInternal[static_cast<size_t>(n)])] = n;
    }
    m_HostParameterNames = std::move(names);
    return 1;
}

CParameterChunk* CParameterMetadata::GetChunkDefinition(const char* name) const {
    if (name == nullptr) {
        return nullptr;
    }
    auto found = m_ChunkIndex.find(CStringHelpers::GetHashCode(name));
    return found == m_ChunkIndex.end() ? nullptr : m_Chunks[static_cast<size_t>(found->second)];
}

CParameterValueList* CParameterMetadata::GetValueList(const char* name) const {
    if (name == nullptr) {
        return nullptr;
    }
    auto found = m_ValueListIndex.find(CStringHelpers::GetHashCode(name));
    return found == m_ValueListIndex.end() ? nullptr : m_ValueLists[static_cast<size_t>(found->second)];
}

// 0 is returned for null, for an unknown name and for a type whose index is 0, so a caller cannot
// tell these apart.
int CParameterMetadata::GetParameterTextType(const char* name) const {
    if (name == nullptr) {
        return 0;
    }
    auto found = m_DisplayTypes.find(CStringHelpers::GetHashCode(name));
    return found == m_DisplayTypes.end() ? 0 : found->second;
}

// Splits the text at blanks and fills what it recognises: "a1 >= 3" gives parameter "a1",
// operation 3 and value 3. Parts that are absent or unknown leave their field as it was, so the
// caller should pass a condition with its defaults set.
void CParameterMetadata::ParsePersistCondition(const char* text, SPersistCondition* condition) {
    if (condition == nullptr) {
        return;
    }
    if (text == nullptr) {
        // Operation and value keep what they held.
        condition->parameter[0] = '\0';
        condition->parameterIndex = 0;
        return;
    }
    // Tokens at single blanks; an empty token stands between two neighbouring blanks.
    std::vector<std::string> tokens;
    int blanks = 0;
    std::string current;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == ' ') {
            tokens.push_back(current);
            current.clear();
            ++blanks;
        } else {
            current += *c;
        }
    }
    tokens.push_back(current);

    // There is at least one token, an empty one for an empty text. The name is cut to 8
    // characters, and the additional byte copied is its terminator.
    const std::string name = tokens[0].substr(0, 8);
    std::memcpy(condition->parameter, name.c_str(), name.size() + 1);
    if (tokens.size() > 1) {
        const std::string& op = tokens[1];
        if (op == "==") {
            condition->operation = 1;
        } else if (op == "!=") {
            condition->operation = 0;
        } else if (op == ">") {
            condition->operation = 2;
        } else if (op == "<") {
            condition->operation = 4;
        } else if (op == ">=") {
            condition->operation = 3;
        } else if (op == "<=") {
            condition->operation = 5;
        }
    }
    // Two blanks make exactly three tokens, so tokens[2] exists. A doubled blank, as in "a1 ==
    // 3", makes three blanks and leaves the value unchanged.
    if (blanks == 2) {
        condition->value = std::atoi(tokens[2].c_str());
    }
}

int CParameterMetadata::GetInternalParameterIndex(int hostIndex) const {
    // The bound is the number of ids read, not the table's size; the slots behind it hold -1.
    if (hostIndex < 0 || hostIndex >= m_nNumberOfHostParameters) {
        return -1;
    }
    return m_HostToInternal[static_cast<size_t>(hostIndex)];
}

int CParameterMetadata::GetHostParameterIndex(int internalIndex) const {
    if (internalIndex < 0 || internalIndex >= static_cast<int>(m_InternalToHost.size())) {
        return -1;
    }
    return m_InternalToHost[static_cast<size_t>(internalIndex)];
}

// The pointer leads into the stored string and is valid until the host ids are loaded again or
// Clear runs.
const char* CParameterMetadata::GetHostParameterName(int hostIndex) const {
    if (hostIndex < 0 || hostIndex >= static_cast<int>(m_HostParameterNames.size())) {
        return nullptr;
    }
    return m_HostParameterNames[static_cast<size_t>(hostIndex)].c_str();
}
