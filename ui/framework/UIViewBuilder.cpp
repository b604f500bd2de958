// Builds views from view rows into a parent: checks every row against the registry first, so that a
// malformed file builds nothing, then registers its looks with the controller and makes its views
// in row order, children inside their parent.
#include "ui/framework/UIViewBuilder.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "ui/framework/UIDialogContainer.h"
#include "ui/framework/UIEditorInterface.h"

namespace {

bool IsNumber(const std::string& text, bool whole) {
    if (text.empty()) return false;
    char* end = nullptr;
    if (whole) {
        std::strtol(text.c_str(), &end, 10);
        return end == text.c_str() + text.size();
    }
    const double v = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite(v);
}

bool IsBool(const std::string& text) {
    return text == "YES" || text == "NO" || text == "1" || text == "0" || text == "yes" || text == "no" ||
           text == "true" || text == "false";
}

using LookKey = std::pair<std::string, std::string>;

// A value as a row writes it: quoted when it holds a blank or a quote, or is empty.
std::string QuotedIfNeeded(const std::string& value) {
    if (!value.empty() && value.find_first_of(" \t\"\\") == std::string::npos) return value;
    std::string quoted = "\"";
    for (char c : value) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

}  // namespace

bool UIViewBuilder::readFile(const std::string& path, std::string& text, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    std::stringstream content;
    content << in.rdbuf();
    text = content.str();
    return true;
}

bool UIViewBuilder::buildFile(const std::string& path, UIView& parent, std::string& error) {
    std::string text;
    return readFile(path, text, error) && buildText(text, path, parent, error);
}

bool UIViewBuilder::planAll(const CViewRows& rows, SPlan& out, std::string& error) {
    LookMap looks;
    for (const SViewRow& row : rows.Rows()) {
        auto fail = [&](const std::string& why) {
            error = row.where() + ": " + why;
            return false;
        };
        std::string reason;
        if (const SLookKind* kind = UIViewRegistry::shared().findLook(row.word)) {
            if (!row.args.empty() || !row.children.empty() || row.positional.empty()) {
                return fail("expected: " + row.word + " NAME " + kind->usage);
            }
            std::vector<std::string> values(row.positional.begin() + 1, row.positional.end());
            std::any look = kind->make(values, reason);
            if (!look.has_value()) return fail(reason);
            const LookKey key{row.word, row.positional[0]};
            looks[key] = look;
            out.looks.emplace_back(key, look);
            std::string text;
            for (const std::string& value : values) {
                if (!text.empty()) text += ' ';
                text += QuotedIfNeeded(value);
            }
            out.lookValues.push_back(text);
            continue;
        }
        if (row.word == "dialog") {
            if (!row.args.empty() || row.positional.size() != 1 || row.children.size() != 1 ||
                row.children[0].word != "UIDialogContainer") {
                return fail("expected: dialog NAME, with one UIDialogContainer row below it");
            }
            if (out.dialogs.count(row.positional[0]) != 0)
                return fail("the dialog \"" + row.positional[0] + "\" is given twice");
            std::vector<SPlanned> dialog;
            if (!plan(row.children[0], looks, dialog, error)) return false;
            out.dialogs.emplace(row.positional[0], std::move(dialog[0]));
            continue;
        }
        if (!plan(row, looks, out.views, error)) return false;
    }
    return true;
}

bool UIViewBuilder::prepare(const std::string& text, const std::string& source, CViewRows& rows, SPlan& planned,
                            std::string& error) {
    std::string reason;
    rows.SetIncludeResolver([](const std::string& name, std::string& included, std::string& from) {
        return UIViewRegistry::shared().findRows(name, included, from);
    });
    if (rows.Parse(text, reason) && planAll(rows, planned, reason)) return true;
    error = source + ": " + reason;
    return false;
}

bool UIViewBuilder::buildText(const std::string& text, const std::string& source, UIView& parent, std::string& error) {
    CViewRows rows;
    std::string reason;
    SPlan planned;
    // Check everything before anything is registered or made.
    if (!prepare(text, source, rows, planned, error)) return false;
    forgetReleasedViews();
    for (size_t i = 0; i < planned.looks.size(); ++i) {
        const auto& entry = planned.looks[i];
        m_pEditor->addLook(entry.first.first, entry.first.second, entry.second);
        m_RegisteredLooks[entry.first] = planned.lookValues[i];
    }
    for (const SPlanned& p : planned.views) {
        if (!make(p, &parent, nullptr, reason)) {
            error = source + ": " + reason;
            return false;
        }
    }
    return true;
}

std::shared_ptr<UIDialogContainer> UIViewBuilder::buildDialogFromFile(const std::string& path, const std::string& name,
                                                                      bool isModal, std::string& error) {
    std::string text;
    if (!readFile(path, text, error)) return nullptr;
    return buildDialog(text, path, name, isModal, error);
}

std::shared_ptr<UIDialogContainer> UIViewBuilder::buildDialog(const std::string& text, const std::string& source,
                                                              const std::string& name, bool isModal,
                                                              std::string& error) {
    CViewRows rows;
    std::string reason;
    SPlan planned;
    if (!prepare(text, source, rows, planned, error)) return nullptr;
    forgetReleasedViews();
    auto found = planned.dialogs.find(name);
    if (found == planned.dialogs.end()) {
        error = source + ": no dialog named \"" + name + "\"";
        return nullptr;
    }
    found->second.args.setValue("modal", isModal ? "YES" : "NO");
    UIViewPtr view = make(found->second, nullptr, nullptr, reason);
    if (!view) {
        error = source + ": " + reason;
        return nullptr;
    }
    return std::static_pointer_cast<UIDialogContainer>(view);
}

bool UIViewBuilder::plan(const SViewRow& row, std::map<LookKey, std::any>& looks, std::vector<SPlanned>& out,
                         std::string& error) {
    auto fail = [&](const std::string& why) {
        error = row.where() + ": " + why;
        return false;
    };
    if (UIViewRegistry::shared().findLook(row.word) != nullptr)
        return fail("a " + row.word + " entry belongs at the top, not inside a view");
    const SViewClass* viewClass = UIViewRegistry::shared().findClass(row.word);
    if (viewClass == nullptr) return fail("unknown class \"" + row.word + "\"");
    if (row.positional.size() != 1) return fail("expected: " + row.word + " x,y,width,height key=value...");
    SPlanned p{&row, viewClass, CViewArgs{}, {}};
    if (!CViewRows::ParseFrame(row.positional[0], p.args.frame)) {
        return fail("malformed frame \"" + row.positional[0] + "\": expected x,y,width,height");
    }
    p.args.editor = m_pEditor;
    p.args.group = m_pGroup;
    for (const auto& [key, value] : row.args) {
        const SViewArgSpec* argument = nullptr;
        for (const SViewArgSpec& s : viewClass->args) {
            if (s.key == key) argument = &s;
        }
        if (argument == nullptr) return fail(row.word + " takes no argument \"" + key + "\"");
        switch (argument->kind) {
            case eViewArgKind::Number:
                if (!IsNumber(value, false)) return fail(key + "=\"" + value + "\" is not a number");
                break;
            case eViewArgKind::Integer:
                if (!IsNumber(value, true)) return fail(key + "=\"" + value + "\" is not a whole number");
                break;
            case eViewArgKind::Bool:
                if (!IsBool(value)) return fail(key + "=\"" + value + "\" is not YES or NO");
                break;
            case eViewArgKind::Look: {
                auto pending = looks.find({argument->lookKind, value});
                std::any look =
                    pending != looks.end() ? pending->second : m_pEditor->getLook(argument->lookKind, value);
                if (!look.has_value())
                    return fail("no " + argument->lookKind + " named \"" + value + "\" in the registry");
                p.args.setLook(key, look);
                break;
            }
            default: break;
        }
        p.args.setValue(key, value);
    }
    for (const SViewArgSpec& s : viewClass->args) {
        if (s.required && !p.args.has(s.key)) return fail(row.word + " needs " + s.key + "=");
    }
    for (const SViewRow& child : row.children) {
        if (!plan(child, looks, p.children, error)) return false;
    }
    out.push_back(std::move(p));
    return true;
}

UIViewPtr UIViewBuilder::make(const SPlanned& p, UIView* parent, UIDialogContainer* dialog, std::string& error) {
    std::string reason;
    CViewArgs args = p.args;
    args.parent = parent;
    UIViewPtr view = p.viewClass->make(args, reason);
    if (!view) {
        error = p.row->where() + ": " + (reason.empty() ? p.row->word + " could not be made" : reason);
        return nullptr;
    }
    SBuiltView info;
    info.className = p.viewClass->name;
    info.viewName = p.args.text("name");
    info.group = p.args.text("group");
    info.line = p.row->line;
    if (p.args.has("tags"))
        info.tags = p.args.list("tags");
    else if (p.args.has("tag"))
        info.tags = {p.args.text("tag")};
    m_Built[view.get()] = {view, info};
    if (!info.viewName.empty()) {
        m_pEditor->addView(view, info.viewName);
        if (dialog != nullptr) dialog->addView(view, info.viewName);
    }
    if (parent != nullptr) {
        auto parentEntry = m_Built.find(parent);
        const SViewClass* parentClass = parentEntry != m_Built.end()
                                            ? UIViewRegistry::shared().findClass(parentEntry->second.second.className)
                                            : nullptr;
        if (parentClass != nullptr && parentClass->addChild)
            parentClass->addChild(*parent, view);
        else
            parent->addSubview(view);
    }
    if (dialog == nullptr) dialog = dynamic_cast<UIDialogContainer*>(view.get());
    for (const SPlanned& child : p.children) {
        if (!make(child, view.get(), dialog, error)) return nullptr;
    }
    return view;
}

void UIViewBuilder::forgetReleasedViews() {
    std::erase_if(m_Built, [](const auto& entry) { return entry.second.first.expired(); });
}

const SBuiltView* UIViewBuilder::info(const UIView* view) const {
    auto it = m_Built.find(view);
    if (it == m_Built.end() || it->second.first.expired()) return nullptr;
    return &it->second.second;
}
