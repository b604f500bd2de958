// MIDI banks and programs for program changes, stored in "MidiPrograms.xml".
#include <tinyxml2.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/CEngineGlobals.h"
#include "foundation/CFileHelpers.h"
#include "foundation/CStringHelpers.h"
#include "library/CPresetManager.h"
#include "library/PresetFilterText.h"
#include "library/PresetMetadata.h"
#include "library/SPresetMetadata.h"

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

namespace {

// Programs a bank made by dropping a preset onto it starts with.
constexpr int kProgramsInNewBank = 128;

// A bank number as read from the file: the leading decimal number, 0 when there is none;
// -1 for a number too large to be one.
long ParseBankNumber(const char* text) {
    if (text == nullptr) return 0;
    errno = 0;
    long value = strtol(text, nullptr, 10);
    if (errno == ERANGE) return -1;
    return value;
}

using presetfilter::IsAllFilter;

}  // namespace

std::string CPresetManager::GetMidiBanksPath() {
    char folder[512] = "";
    CEngineGlobals::GetPath(folder, 511, eSettingAppGroupFolder);
    return std::string(folder) + "/" + "MidiPrograms.xml";
}

bool CPresetManager::IsValidMidiBank(int bank) const { return bank >= 0 && bank < kNumberOfMidiBanks; }

void CPresetManager::ClearMidiBanks() {
    for (std::unique_ptr<SMidiBank>& slot : m_MidiBanks) slot.reset();
    m_bMidiBanksToPublish = true;
}

void CPresetManager::SetMidiBankSlot(int bank, std::unique_ptr<SMidiBank> record) {
    if (record) record->m_nBankNumber = bank;
    m_MidiBanks[bank] = std::move(record);
    m_bMidiBanksToPublish = true;
}

void CPresetManager::MarkMidiBanksChanged() {
    m_bMidiBanksChanged = true;
    m_bMidiBanksToPublish = true;
}

void CPresetManager::PublishMidiBanks() const {
    for (int bank = 0; bank < kNumberOfMidiBanks; ++bank) {
        const int programs = m_MidiBanks[bank] ? static_cast<int>(m_MidiBanks[bank]->m_Programs.size()) : 0;
        uint64_t assigned[2] = {0, 0};
        for (int program = 0; program < programs && program < 128; ++program)
            if (m_MidiBanks[bank]->m_Programs[static_cast<size_t>(program)].m_pPreset != nullptr)
                assigned[program / 64] |= uint64_t{1} << (program % 64);
        for (int half = 0; half < 2; ++half)
            m_nPublishedAssigned[bank][half].store(assigned[half], std::memory_order_release);
        m_nPublishedPrograms[bank].store(programs, std::memory_order_release);
    }
    m_bMidiBanksToPublish = false;
}

int CPresetManager::LoadMidiBanks() {
    CLockScope lock(*this);
    ClearMidiBanks();
    m_bMidiBanksChanged = false;
    XMLDocument document;
    if (!CFileHelpers::LoadXmlFile(GetMidiBanksPath().c_str(), document)) return 0;
    const XMLElement* root = document.FirstChildElement();
    if (root == nullptr) return 0;
    // A program finds the preset of its exact path first; presets of the same name in other
    // folders share its stem key, by which a preset moved to another folder is still found.
    std::unordered_map<std::string_view, SPresetMetadata*> byPath;
    for (SPresetMetadata* record : m_LocalPresets) byPath.emplace(record->m_szPath, record);
    for (const XMLElement* element = root->FirstChildElement(); element; element = element->NextSiblingElement()) {
        const long number = ParseBankNumber(element->Attribute("bankNumber"));
        // The table has 128 slots; a bank numbered outside them is not loaded.
        if (number < 0 || number >= kNumberOfMidiBanks) continue;
        auto bank = std::make_unique<SMidiBank>();
        CopyText(bank->m_szName, sizeof bank->m_szName, element->Attribute("bankName"));
        for (const XMLElement* program = element->FirstChildElement(); program;
             program = program->NextSiblingElement()) {
            SMidiProgram entry;
            const char* path = program->Attribute("filePath");
            if (!IsEmpty(path)) {
                auto exact = byPath.find(path);
                SPresetMetadata* record =
                    exact != byPath.end() ? exact->second : FindPresetByHash(GetStemKeyHash(path), true);
                if (record != nullptr)
                    entry.m_pPreset = record;
                else
                    entry.m_strStoredPath = path;  // written back as it was read
            }
            bank->m_Programs.push_back(std::move(entry));
        }
        SetMidiBankSlot(static_cast<int>(number), std::move(bank));
    }
    m_bMidiBanksChanged = false;
    return 1;
}

bool CPresetManager::SaveMidiBanks() {
    CLockScope lock(*this);
    if (!m_bMidiBanksChanged) return true;
    XMLDocument document;
    XMLElement* root = document.NewElement("TarvexMidiBanks");
    document.InsertEndChild(root);
    for (int slot = 0; slot < kNumberOfMidiBanks; ++slot) {
        const SMidiBank* bank = m_MidiBanks[slot].get();
        if (bank == nullptr) continue;
        XMLElement* element = document.NewElement("MidiBank");
        element->SetAttribute("bankName", bank->m_szName);
        element->SetAttribute("bankNumber", std::to_string(bank->m_nBankNumber).c_str());
        for (size_t k = 0; k < bank->m_Programs.size(); ++k) {
            const SMidiProgram& program = bank->m_Programs[k];
            XMLElement* entry = document.NewElement("MidiProgram");
            entry->SetAttribute("index", std::to_string(k).c_str());
            entry->SetAttribute("filePath", program.m_pPreset != nullptr ? program.m_pPreset->m_szPath
                                                                         : program.m_strStoredPath.c_str());
            element->InsertEndChild(entry);
        }
        root->InsertEndChild(element);
    }
    // A failed write keeps the changes marked, so that the next save tries again.
    if (!CFileHelpers::ReplaceXmlFile(GetMidiBanksPath().c_str(), document)) return false;
    m_bMidiBanksChanged = false;
    return true;
}

bool CPresetManager::HasMIDIBanksWithPrograms() const {
    CLockScope lock(*this);
    for (const std::unique_ptr<SMidiBank>& bank : m_MidiBanks)
        if (bank && !bank->m_Programs.empty()) return true;
    return false;
}

const char* CPresetManager::GetMidiBankName(int bank) const {
    CLockScope lock(*this);
    if (!IsValidMidiBank(bank) || !m_MidiBanks[bank]) return nullptr;
    return m_MidiBanks[bank]->m_szName;
}

bool CPresetManager::SetMidiBankName(int bank, const char* name) {
    CLockScope lock(*this);
    if (!IsValidMidiBank(bank) || !m_MidiBanks[bank] || name == nullptr) return false;
    CopyText(m_MidiBanks[bank]->m_szName, sizeof m_MidiBanks[bank]->m_szName, name);
    MarkMidiBanksChanged();
    return true;
}

int CPresetManager::GetNumberOfProgramsInMidiBank(int bank) const {
    CLockScope lock(*this);
    if (!IsValidMidiBank(bank) || !m_MidiBanks[bank]) return 0;
    return static_cast<int>(m_MidiBanks[bank]->m_Programs.size());
}

bool CPresetManager::MayLoadProgramChange(int bank, int program) const {
    if (!IsValidMidiBank(bank) || program < 0) return false;
    const int programs = m_nPublishedPrograms[bank].load(std::memory_order_acquire);
    // As the program change's load reads it: banks of up to 128 programs take it modulo 128.
    if (programs <= 128) program %= 128;
    if (program >= programs) return false;
    if (program >= 128) return true;
    return (m_nPublishedAssigned[bank][program / 64].load(std::memory_order_acquire) >> (program % 64) & 1) != 0;
}

SPresetMetadata* CPresetManager::GetProgramInMidiBank(int bank, int program) const {
    CLockScope lock(*this);
    if (!IsValidMidiBank(bank) || !m_MidiBanks[bank] || program < 0) return nullptr;
    const std::vector<SMidiProgram>& programs = m_MidiBanks[bank]->m_Programs;
    if (static_cast<size_t>(program) >= programs.size()) return nullptr;
    return programs[static_cast<size_t>(program)].m_pPreset;
}

bool CPresetManager::GetProgramInMidiBank(int bank, int program, SPresetMetadata* copy) const {
    CLockScope lock(*this);
    const SPresetMetadata* record = GetProgramInMidiBank(bank, program);
    if (record == nullptr || copy == nullptr) return false;
    *copy = *record;
    return true;
}

void CPresetManager::SetProgramInMidiBank(int bank, int program, SPresetMetadata* record) {
    CLockScope lock(*this);
    if (!IsValidMidiBank(bank) || program < 0) return;
    if (!m_MidiBanks[bank]) {
        auto created = std::make_unique<SMidiBank>();
        CopyText(created->m_szName, sizeof created->m_szName, "New Bank");
        created->m_Programs.resize(kProgramsInNewBank);
        SetMidiBankSlot(bank, std::move(created));
    }
    std::vector<SMidiProgram>& programs = m_MidiBanks[bank]->m_Programs;
    // A bank read with fewer programs grows up to the program numbers a program change can reach.
    if (static_cast<size_t>(program) >= programs.size()) {
        if (program >= kProgramsInNewBank) return;
        programs.resize(static_cast<size_t>(program) + 1);
    }
    programs[static_cast<size_t>(program)] = SMidiProgram{record, std::string()};
    MarkMidiBanksChanged();
}

void CPresetManager::MoveMidiBankUp(int bank) {
    CLockScope lock(*this);
    if (bank <= 0 || bank >= kNumberOfMidiBanks) return;
    std::unique_ptr<SMidiBank> upper = std::move(m_MidiBanks[bank - 1]);
    SetMidiBankSlot(bank - 1, std::move(m_MidiBanks[bank]));
    SetMidiBankSlot(bank, std::move(upper));
    MarkMidiBanksChanged();
}

void CPresetManager::MoveMidiBankDown(int bank) {
    CLockScope lock(*this);
    if (bank < 0 || bank >= kNumberOfMidiBanks - 1) return;
    std::unique_ptr<SMidiBank> lower = std::move(m_MidiBanks[bank + 1]);
    SetMidiBankSlot(bank + 1, std::move(m_MidiBanks[bank]));
    SetMidiBankSlot(bank, std::move(lower));
    MarkMidiBanksChanged();
}

void CPresetManager::MoveMidiProgramUp(int bank, int program) {
    CLockScope lock(*this);
    if (!IsValidMidiBank(bank) || !m_MidiBanks[bank]) return;
    std::vector<SMidiProgram>& programs = m_MidiBanks[bank]->m_Programs;
    if (program > 0 && static_cast<size_t>(program) < programs.size())
        std::swap(programs[static_cast<size_t>(program)], programs[static_cast<size_t>(program) - 1]);
    MarkMidiBanksChanged();
}

void CPresetManager::MoveMidiProgramDown(int bank, int program) {
    CLockScope lock(*this);
    if (!IsValidMidiBank(bank) || !m_MidiBanks[bank]) return;
    std::vector<SMidiProgram>& programs = m_MidiBanks[bank]->m_Programs;
    if (program >= 0 && static_cast<size_t>(program) + 1 < programs.size())
        std::swap(programs[static_cast<size_t>(program)], programs[static_cast<size_t>(program) + 1]);
    MarkMidiBanksChanged();
}

void CPresetManager::DeleteMidiBank(int bank) {
    CLockScope lock(*this);
    if (!IsValidMidiBank(bank) || !m_MidiBanks[bank]) return;
    m_MidiBanks[bank].reset();
    MarkMidiBanksChanged();
}

void CPresetManager::DeleteMidiProgram(int bank, int program) {
    CLockScope lock(*this);
    if (!IsValidMidiBank(bank) || !m_MidiBanks[bank]) return;
    std::vector<SMidiProgram>& programs = m_MidiBanks[bank]->m_Programs;
    if (program >= 0 && static_cast<size_t>(program) < programs.size()) programs.erase(programs.begin() + program);
    MarkMidiBanksChanged();
}

bool CPresetManager::AssignPresetsToMidiBank(const std::vector<PresetMetadata>& presets, const char* category,
                                             const char* /*style*/, const char* attributes, const char* author,
                                             const char* bank, int bankNumber) {
    CLockScope lock(*this);
    if (!IsValidMidiBank(bankNumber)) return false;
    if (m_MidiBanks[bankNumber] && !m_MidiBanks[bankNumber]->m_Programs.empty()) return false;

    auto created = std::make_unique<SMidiBank>();
    for (const char* filter : {bank, category, author, attributes}) {
        if (IsAllFilter(filter)) continue;
        CopyText(created->m_szName, sizeof created->m_szName, filter);
        if (char* percent = strchr(created->m_szName, '%')) *percent = '\0';
        break;
    }
    for (const PresetMetadata& preset : presets)
        created->m_Programs.push_back(SMidiProgram{preset.metadata(), std::string()});
    SetMidiBankSlot(bankNumber, std::move(created));
    MarkMidiBanksChanged();
    return true;
}
