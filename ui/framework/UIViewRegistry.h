// The one registry of the view builder: the view classes that rows can name, each with the
// arguments it takes and how it is made, and the kinds of registry entries (looks) rows can
// register. Classes register themselves from their own source files.
#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIView.h"

class CChunkInstance;
class UIEditorInterface;

enum class eViewArgKind {
    Text,      // any text
    Number,    // a decimal number
    Integer,   // a whole number
    Bool,      // YES or NO (also 1 or 0)
    Tag,       // one control tag ("" binds to none)
    Tags,      // a comma-separated list of tags
    Group,     // a parameter group
    ViewName,  // the name the view registers with the controller under
    Texts,     // a comma-separated list of texts
    Look,      // the name of a registry entry of the argument's look kind
};

struct SViewArgSpec {
    SViewArgSpec(std::string k, eViewArgKind kd, bool req = false, std::string look = "")
        : key(std::move(k)), kind(kd), required(req), lookKind(std::move(look)) {}
    std::string key;
    eViewArgKind kind = eViewArgKind::Text;
    bool required = false;
    std::string lookKind;  // for Look: "color", "image", "style"
};

// A row's arguments, checked against the class's specs.
class CViewArgs {
public:
    CGRect frame{};
    UIEditorInterface* editor = nullptr;
    CChunkInstance* group = nullptr;  // the group the builder binds controls inside
    UIView* parent = nullptr;         // the view the row is added to, once it is being made

    bool has(const std::string& key) const { return m_Values.count(key) != 0; }
    // The tag a control is made with: null when the row names none (the control stands on
    // parameter 0), else the row's text, where an empty tag binds no parameter. It lives as
    // long as these arguments.
    const char* tag() const {
        auto it = m_Values.find("tag");
        return it != m_Values.end() ? it->second.c_str() : nullptr;
    }
    std::string text(const std::string& key, const std::string& otherwise = "") const;
    double number(const std::string& key, double otherwise = 0.0) const;
    long integer(const std::string& key, long otherwise = 0) const;
    bool flag(const std::string& key, bool otherwise = false) const;
    std::vector<std::string> list(const std::string& key) const;
    // The registry entry of a Look argument as the type it was registered as; null when the
    // row names none or it is of another type.
    template <typename T>
    std::shared_ptr<T> look(const std::string& key) const {
        auto it = m_Looks.find(key);
        if (it == m_Looks.end()) return nullptr;
        const auto* p = std::any_cast<std::shared_ptr<T>>(&it->second);
        return p != nullptr ? *p : nullptr;
    }

    void setValue(const std::string& key, const std::string& value) { m_Values[key] = value; }
    void setLook(const std::string& key, std::any look) { m_Looks[key] = std::move(look); }

private:
    std::map<std::string, std::string> m_Values;
    std::map<std::string, std::any> m_Looks;
};

struct SViewClass {
    std::string name;
    std::vector<SViewArgSpec> args;
    // Null refuses the row with the reason filled.
    std::function<UIViewPtr(const CViewArgs& args, std::string& reason)> make;
    // How a child row's view joins this one (null: addSubview:).
    std::function<void(UIView& parent, const UIViewPtr& child)> addChild;
};

// A registry entry row: KIND NAME VALUE...
struct SLookKind {
    std::string kind;
    // The values after the name, as they read in the format's documentation.
    std::string usage;
    std::function<std::any(const std::vector<std::string>& values, std::string& reason)> make;
};

class UIViewRegistry {
public:
    static UIViewRegistry& shared();

    // False when the name is taken (the first registration stays).
    bool registerClass(SViewClass viewClass);
    bool registerLook(SLookKind look);
    // Rows that other rows can include by name ("include MrvIPadBlueAU"): a skin's compiled-in
    // rows and the file name their errors give. The first registration of a name stays.
    bool registerRows(const std::string& name, const char* text, const std::string& source);
    bool findRows(const std::string& name, std::string& text, std::string& source) const;
    const SViewClass* findClass(const std::string& name) const;
    const SLookKind* findLook(const std::string& kind) const;
    std::vector<std::string> classNames() const;

private:
    std::map<std::string, SViewClass> m_Classes;
    std::map<std::string, SLookKind> m_Looks;
    std::map<std::string, std::pair<const char*, std::string>> m_Rows;
};
