// The one registry of the view builder: the view classes that rows can name, each with the
// arguments it takes and how it is made, and the kinds of registry entries (looks) rows can
// register.
#include "ui/framework/UIViewRegistry.h"

#include <cstdlib>
#include <sstream>

// Keeps view classes, look kinds and includable row texts in three maps by name, and reads a row's
// arguments by key. The single registry is made on the first call, so classes can register during
// static initialisation whatever the order of their source files. Lookups of classes and looks
// return pointers into the maps, which later registrations leave valid. Argument values stay text
// and are converted at each read.
UIViewRegistry& UIViewRegistry::shared() {
    static UIViewRegistry registry;
    return registry;
}

bool UIViewRegistry::registerClass(SViewClass viewClass) {
    // Copied first, because the object holding the name is moved from in the next statement.
    const std::string name = viewClass.name;
    return m_Classes.emplace(name, std::move(viewClass)).second;
}

bool UIViewRegistry::registerLook(SLookKind look) {
    const std::string kind = look.kind;
    return m_Looks.emplace(kind, std::move(look)).second;
}

const SViewClass* UIViewRegistry::findClass(const std::string& name) const {
    auto it = m_Classes.find(name);
    return it != m_Classes.end() ? &it->second : nullptr;
}

// Only the pointer to the text is kept, so the text must outlive the registry's use of it; the
// source name is copied.
bool UIViewRegistry::registerRows(const std::string& name, const char* text, const std::string& source) {
    return text != nullptr && m_Rows.emplace(name, std::make_pair(text, source)).second;
}

// Both outputs are left untouched when the name is unknown.
bool UIViewRegistry::findRows(const std::string& name, std::string& text, std::string& source) const {
    auto it = m_Rows.find(name);
    if (it == m_Rows.end()) return false;
    text = it->second.first;
    source = it->second.second;
    return true;
}

const SLookKind* UIViewRegistry::findLook(const std::string& kind) const {
    auto it = m_Looks.find(kind);
    return it != m_Looks.end() ? &it->second : nullptr;
}

std::vector<std::string> UIViewRegistry::classNames() const {
    std::vector<std::string> names;
    for (const auto& entry : m_Classes) names.push_back(entry.first);
    return names;
}

std::string CViewArgs::text(const std::string& key, const std::string& otherwise) const {
    auto it = m_Values.find(key);
    return it != m_Values.end() ? it->second : otherwise;
}

// The fallback serves only a missing key: a value that does not start with a number reads as 0.
double CViewArgs::number(const std::string& key, double otherwise) const {
    auto it = m_Values.find(key);
    return it != m_Values.end() ? std::strtod(it->second.c_str(), nullptr) : otherwise;
}

long CViewArgs::integer(const std::string& key, long otherwise) const {
    auto it = m_Values.find(key);
    return it != m_Values.end() ? std::strtol(it->second.c_str(), nullptr, 10) : otherwise;
}

// The match is exact, so "True" reads as false, even when the fallback is true.
bool CViewArgs::flag(const std::string& key, bool otherwise) const {
    auto it = m_Values.find(key);
    if (it == m_Values.end()) return otherwise;
    return it->second == "YES" || it->second == "1" || it->second == "yes" || it->second == "true";
}

// Spaces and inner empty items are kept: "a,,b" gives three items, while "a," gives one and an
// empty value none.
std::vector<std::string> CViewArgs::list(const std::string& key) const {
    std::vector<std::string> items;
    auto it = m_Values.find(key);
    if (it == m_Values.end()) return items;
    std::string item;
    std::istringstream in(it->second);
    while (std::getline(in, item, ',')) items.push_back(item);
    return items;
}
