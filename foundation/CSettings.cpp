// A small ordered key and value store, read from and written to a line-based "name=items" text
// file.
#include "foundation/CSettings.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "dsp/core/CLargeBlock.h"
#include "foundation/CFileHelpers.h"
#include "foundation/CStringHelpers.h"
#include "foundation/CUserFile.h"

namespace {

const char kNullName[] = "(null)";

bool IsIgnoredName(const char* name) { return name == nullptr || std::strcmp(name, kNullName) == 0; }

// Copies at most maxLength characters of text into out (which holds maxLength + 1 bytes).
void CopyCut(char* out, const char* text, size_t maxLength) {
    size_t length = text != nullptr ? std::strlen(text) : 0;
    if (length > maxLength) length = maxLength;
    if (length > 0) std::memcpy(out, text, length);
    out[length] = 0;
}

// Leading decimal integer as the C library's atoi reads it (blanks, sign, digits), but clamped
// to the int range instead of overflowing. *end receives the first character not used.
int ParseLeadingInt(const char* text, const char** end) {
    const char* p = text;
    while (*p != 0 && std::isspace(static_cast<unsigned char>(*p))) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    long long value = 0;
    while (*p >= '0' && *p <= '9') {
        if (value <= static_cast<long long>(INT_MAX) + 1) value = value * 10 + (*p - '0');
        ++p;
    }
    if (negative) value = -value;
    if (end != nullptr) *end = p;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// "major.minor" (a text without "." gives minor 0) as major * 256 + minor, wrapped to 32 bits.
int ParseVersion(const char* text) {
    const char* end = text;
    const long long major = ParseLeadingInt(text, &end);
    const char* dot = std::strchr(text, '.');
    const long long minor = dot != nullptr ? ParseLeadingInt(dot + 1, nullptr) : 0;
    const long long version = major * 256 + minor;
    return static_cast<int>(static_cast<uint32_t>(static_cast<unsigned long long>(version)));
}

void AppendLine(std::string& out, const char* first, const char* second) {
    out += first;
    out += second;
    out += "\r\n";
}

}  // namespace

void* CSettings::operator new(size_t bytes) {
    void* block = CLargeBlock::Allocate(bytes);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void CSettings::operator delete(void* block) noexcept { CLargeBlock::Free(block); }

CSettings::CSettings(const char* type, int count, const char* path)
    : m_nKeys(0), m_szPath{}, m_szType{}, m_nVersion(256), m_nOrder{}, m_bSlotUsed{}, m_slots{} {
    (void)count;
    CopyCut(m_szType, type, kMaxTypeLength);
    StorePath(path);
}

void CSettings::StorePath(const char* path) {
    // A path that does not fit is not cut: a shortened path would name some other file.
    if (path != nullptr && std::strlen(path) <= static_cast<size_t>(kMaxPathLength))
        CopyCut(m_szPath, path, kMaxPathLength);
}

// 0 with chosen set, 2 when there is no path, 1 when the path is too long to be used.
int CSettings::ChoosePath(const char* path, const char*& chosen) const {
    chosen = path != nullptr ? path : m_szPath;
    if (chosen[0] == 0) return 2;
    if (std::strlen(chosen) > static_cast<size_t>(kMaxPathLength)) return 1;
    return 0;
}

void CSettings::ClearKeys() {
    for (int i = 0; i < kMaxKeys; ++i) {
        m_bSlotUsed[i] = false;
        m_slots[i].m_nItems = 0;
        m_slots[i].m_szText[0] = 0;
    }
    m_nKeys = 0;
}

void CSettings::ResetSettings() { ClearKeys(); }

int CSettings::LoadSettings(const char* path) {
    ClearKeys();
    const char* chosen = nullptr;
    const int pathResult = ChoosePath(path, chosen);
    if (pathResult != 0) return pathResult;

    // A named pipe or a folder there is told and left as it is: the settings start empty.
    FILE* file = CUserFile::OpenOwnStream(chosen, CUserFile::kMaxOwnListBytes);
    if (file == nullptr) return 1;

    // A line ends at LF, CR LF, a lone CR or the end of the file; a line longer than
    // kMaxLineLength characters is handed on in pieces of that length.
    char line[kMaxLineLength + 1];
    int length = 0;
    bool pending = false;
    for (;;) {
        const int c = std::getc(file);
        if (c == EOF) {
            if (pending) {
                line[length] = 0;
                ParseLine(line);
            }
            break;
        }
        if (c == '\n' || c == '\r') {
            if (c == '\r') {
                const int next = std::getc(file);
                if (next != '\n' && next != EOF) std::ungetc(next, file);
            }
            line[length] = 0;
            ParseLine(line);
            length = 0;
            pending = false;
            continue;
        }
        line[length++] = static_cast<char>(c);
        pending = true;
        if (length == kMaxLineLength) {
            line[length] = 0;
            ParseLine(line);
            length = 0;
            pending = false;
        }
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        ClearKeys();
        return 1;
    }
    if (path != nullptr) StorePath(path);
    return 0;
}

void CSettings::ParseLine(char* line) {
    if (line[0] == '\'') return;
    char* equals = std::strchr(line, '=');
    if (equals == nullptr || equals == line) return;
    *equals = 0;
    const char* name = line;
    const char* value = equals + 1;
    if (std::strcmp(name, "Version") == 0)
        m_nVersion = ParseVersion(value);
    else if (std::strcmp(name, "Type") == 0)
        CopyCut(m_szType, value, kMaxTypeLength);
    else
        SetSetting(name, value);
}

int CSettings::SaveSettings(const char* path) {
    const char* chosen = nullptr;
    const int pathResult = ChoosePath(path, chosen);
    if (pathResult != 0) return pathResult;

    char version[32];
    std::snprintf(version, sizeof version, "%d.%d", m_nVersion >> 8, m_nVersion & 0xFF);
    std::string text;
    AppendLine(text, "Type=", m_szType);
    AppendLine(text, "Version=", version);

    char joined[kMaxValueLength + 1];
    const char* items[kMaxItems + 1];
    for (int k = 0; k < m_nKeys; ++k) {
        const SSettingsSlot& slot = m_slots[m_nOrder[k]];
        for (int i = 0; i < slot.m_nItems; ++i) items[i] = slot.m_szText + slot.m_nItemOffsets[i];
        items[slot.m_nItems] = nullptr;
        joined[0] = 0;
        CStringHelpers::JoinStrings(items, ',', joined, kMaxValueLength);
        text += slot.m_szText;
        AppendLine(text, "=", joined);
    }
    // Another program may read the file while this one saves it, and a save that changes
    // nothing leaves the file alone.
    if (!CFileHelpers::ReplaceFile(chosen, text.data(), text.size())) return 1;
    if (path != nullptr) StorePath(path);
    return 0;
}

const CSettings::SSettingsSlot* CSettings::FindSlot(const char* name) const {
    const int index = FindKeyIndex(name);
    return index >= 0 ? &m_slots[m_nOrder[index]] : nullptr;
}

int CSettings::FindKeyIndex(const char* name) const {
    if (name == nullptr) return -1;
    for (int k = 0; k < m_nKeys; ++k) {
        if (std::strcmp(m_slots[m_nOrder[k]].m_szText, name) == 0) return k;
    }
    return -1;
}

const char* CSettings::GetSetting(const char* name) const { return GetSetting(name, 0); }

const char* CSettings::GetSetting(const char* name, int index) const {
    const SSettingsSlot* slot = FindSlot(name);
    if (slot == nullptr || index < 0 || index >= slot->m_nItems) return nullptr;
    return slot->m_szText + slot->m_nItemOffsets[index];
}

int CSettings::GetSettingInt(const char* name) const {
    const char* item = GetSetting(name);
    return item != nullptr ? ParseLeadingInt(item, nullptr) : 0;
}

float CSettings::GetSettingFloat(const char* name) const {
    const char* item = GetSetting(name);
    if (item == nullptr) return 0.0f;
    // The leading number, read the same way whatever the process's locale.
    const char* p = item;
    while (*p != 0 && std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (*p == '+' && p[1] != '-' && p[1] != '+') ++p;
    float value = 0.0f;
    const auto result = std::from_chars(p, p + std::strlen(p), value);
    return result.ec == std::errc() ? value : 0.0f;
}

void CSettings::SetSetting(const char* name, const char* text) {
    if (IsIgnoredName(name) || text == nullptr) return;
    char value[kMaxValueLength + 1];
    CopyCut(value, text, kMaxValueLength);
    // Every character may be a comma: room for one more piece than characters, plus the null.
    char* pieces[kMaxValueLength + 2];
    CStringHelpers::SplitString(value, ',', pieces);
    SetSettings(name, pieces);
}

void CSettings::SetSetting(const char* name, int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    SetSetting(name, text);
}

void CSettings::SetSettings(const char* name, const char* const* items) {
    if (IsIgnoredName(name) || items == nullptr) return;
    // The name must fit in its slot and its "name=" in one read of a line, or it could not be
    // found again after a save and a load.
    const size_t nameLength = std::strlen(name);
    if (nameLength > static_cast<size_t>(kMaxNameLength)) return;

    // Built aside first: the name and the items may point into this key's own slot.
    SSettingsSlot built;
    std::memcpy(built.m_szText, name, nameLength + 1);
    built.m_nItems = 0;
    size_t used = nameLength + 1;
    for (int i = 0; items[i] != nullptr && items[i][0] != 0 && built.m_nItems < kMaxItems; ++i) {
        const size_t length = std::strlen(items[i]);
        if (length + 1 > kTextAreaSize - used) break;
        std::memcpy(built.m_szText + used, items[i], length + 1);
        built.m_nItemOffsets[built.m_nItems++] = static_cast<uint16_t>(used);
        used += length + 1;
    }

    int slotIndex = -1;
    const int keyIndex = FindKeyIndex(name);
    if (keyIndex >= 0) {
        slotIndex = m_nOrder[keyIndex];
    } else {
        if (m_nKeys >= kMaxKeys) return;
        for (int i = 0; i < kMaxKeys; ++i) {
            if (!m_bSlotUsed[i]) {
                slotIndex = i;
                break;
            }
        }
        if (slotIndex < 0) return;
        m_bSlotUsed[slotIndex] = true;
        m_nOrder[m_nKeys++] = static_cast<uint16_t>(slotIndex);
    }
    SSettingsSlot& slot = m_slots[slotIndex];
    slot.m_nItems = built.m_nItems;
    std::memcpy(slot.m_nItemOffsets, built.m_nItemOffsets, sizeof(uint16_t) * built.m_nItems);
    std::memcpy(slot.m_szText, built.m_szText, used);
}

void CSettings::DefaultSetting(const char* name, const char* text) {
    const SSettingsSlot* slot = FindSlot(name);
    if (slot == nullptr || slot->m_nItems == 0) SetSetting(name, text);
}

void CSettings::DefaultSetting(const char* name, int value) {
    const SSettingsSlot* slot = FindSlot(name);
    if (slot == nullptr || slot->m_nItems == 0) SetSetting(name, value);
}

void CSettings::DefaultSetting(const char* name, float value) {
    const SSettingsSlot* slot = FindSlot(name);
    if (slot != nullptr && slot->m_nItems != 0) return;
    char text[64];
    text[0] = 0;
    CStringHelpers::ConvertFloatToString(value, text, nullptr, 3, 0, static_cast<int>(sizeof text) - 1, false, true);
    SetSetting(name, text);
}

void CSettings::RemoveSetting(const char* name) {
    const int keyIndex = FindKeyIndex(name);
    if (keyIndex < 0) return;
    const int slotIndex = m_nOrder[keyIndex];
    m_bSlotUsed[slotIndex] = false;
    m_slots[slotIndex].m_nItems = 0;
    m_slots[slotIndex].m_szText[0] = 0;
    for (int k = keyIndex; k + 1 < m_nKeys; ++k) m_nOrder[k] = m_nOrder[k + 1];
    --m_nKeys;
}
