// Builds views from view rows into a parent: checks every row against the registry first, so that a
// malformed file builds nothing, then registers its looks with the controller and makes its views
// in row order, children inside their parent.
#include "ui/framework/UIViewBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <list>
#include <mutex>
#include <sstream>

#include "ui/framework/UIDialogContainer.h"
#include "ui/framework/UIEditorInterface.h"

namespace {

// Turns row text into views in two phases. prepare takes parsed rows from a cache shared by the
// process, or parses them, and fills a plan with looks and checked arguments; then buildText or
// buildDialog makes views from that plan. The plan points into the rows, so these must live until
// the making ends. m_Built remembers each view weakly, to find a parent's class and to answer
// info. The number test here accepts a text only when the conversion consumes all of it, so 12px
// fails.
bool IsNumber(const std::string& text, bool whole) {
    if (text.empty()) return false;
    char* end = nullptr;
    if (whole) {
        std::strtol(text.c_str(), &end, 10);
        return end == text.c_str() + text.size();
    }
    const double v = std::strtod(text.c_str(), &end);
    // strtod also reads "inf" and "nan" and returns infinity for 1e999; none of these may pass as
    // a number.
    return end == text.c_str() + text.size() && std::isfinite(v);
}

bool IsBool(const std::string& text) {
    return text == "YES" || text == "NO" || text == "1" || text == "0" || text == "yes" || text == "no" ||
           text == "true" || text == "false";
}

using LookKey = std::pair<std::string, std::string>;

// A value as a row writes it: quoted when it holds a blank or a quote, or is empty.
std::string QuotedIfNeeded(const std::string& value) {
    // An empty value left bare would vanish once the values are joined with blanks.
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
    // An empty file is no failure: nothing is inserted and the text comes out empty.
    content << in.rdbuf();
    text = content.str();
    return true;
}

// The path doubles as the source name, which is part of the cache key and starts the error
// messages.
bool UIViewBuilder::buildFile(const std::string& path, UIView& parent, std::string& error) {
    std::string text;
    return readFile(path, text, error) && buildText(text, path, parent, error);
}

namespace {

// A registry entry row made into its look, added to the looks the rows below it see and to the
// plan's looks with its values as the row gives them; false with the reason when it is refused.
template <typename Plan>
bool PlanLook(const SViewRow& row, const SLookKind& kind, std::map<LookKey, std::any>& looks, Plan& out,
              std::string& error) {
    // A row with a name and no values passes here; whether that is enough is for the kind's make
    // to decide.
    if (!row.args.empty() || !row.children.empty() || row.positional.empty()) {
        error = row.where() + ": expected: " + row.word + " NAME " + kind.usage;
        return false;
    }
    std::vector<std::string> values(row.positional.begin() + 1, row.positional.end());
    std::string reason;
    std::any look = kind.make(values, reason);
    if (!look.has_value()) {
        error = row.where() + ": " + reason;
        return false;
    }
    const LookKey key{row.word, row.positional[0]};
    // A repeated name replaces the earlier look for the rows below it, while the plan keeps both,
    // in row order.
    looks[key] = look;
    out.looks.emplace_back(key, std::move(look));
    std::string text;
    for (const std::string& value : values) {
        if (!text.empty()) text += ' ';
        text += QuotedIfNeeded(value);
    }
    // Must grow in step with the plan's looks, since buildText pairs the two by index.
    out.lookValues.push_back(std::move(text));
    return true;
}

}  // namespace

// Goes through the top rows in order, so a view can use only looks given above it or already held
// by the controller. It stops at the first bad row and may leave the plan partly filled, so a plan
// is of use only after true.
bool UIViewBuilder::planAll(const CViewRows& rows, SPlan& out, std::vector<LookKey>* editorLooks, std::string& error) {
    LookMap looks;
    for (const SViewRow& row : rows.Rows()) {
        auto fail = [&](const std::string& why) {
            error = row.where() + ": " + why;
            return false;
        };
        if (const SLookKind* kind = UIViewRegistry::shared().findLook(row.word)) {
            if (!PlanLook(row, *kind, looks, out, error)) return false;
            continue;
        }
        if (row.word == "dialog") {
            // planChecked relies on this shape when it reads the name and the first child without
            // testing for them.
            if (!row.args.empty() || row.positional.size() != 1 || row.children.size() != 1 ||
                row.children[0].word != "UIDialogContainer") {
                return fail("expected: dialog NAME, with one UIDialogContainer row below it");
            }
            if (out.dialogs.count(row.positional[0]) != 0)
                return fail("the dialog \"" + row.positional[0] + "\" is given twice");
            std::vector<SPlanned> dialog;
            if (!plan(row.children[0], looks, dialog, editorLooks, error)) return false;
            // A successful plan call appends exactly one entry, so the first one exists.
            out.dialogs.emplace(row.positional[0], std::move(dialog[0]));
            continue;
        }
        if (!plan(row, looks, out.views, editorLooks, error)) return false;
    }
    return true;
}

// The short way for rows that planAll has passed before. Every look row is made again, but of the
// views only those wanted are planned: the named dialog, or with null the views outside dialogs.
// False is no final verdict: prepare then runs planAll, which gives the error its wording, so the
// text of the error here is dropped.
bool UIViewBuilder::planChecked(const CViewRows& rows, const std::vector<LookKey>& editorLooks,
                                const std::string* dialog, SPlan& out) {
    // Covers the looks of all rows, even of dialogs this call skips; one that is gone sends the
    // build the full way.
    for (const LookKey& key : editorLooks) {
        if (!m_pEditor->getLook(key.first, key.second).has_value()) return false;
    }
    LookMap looks;
    std::string error;
    for (const SViewRow& row : rows.Rows()) {
        if (const SLookKind* kind = UIViewRegistry::shared().findLook(row.word)) {
            if (!PlanLook(row, *kind, looks, out, error)) return false;
        } else if (row.word == "dialog") {
            if (dialog == nullptr || row.positional[0] != *dialog) continue;
            std::vector<SPlanned> planned;
            if (!plan(row.children[0], looks, planned, nullptr, error)) return false;
            out.dialogs.emplace(row.positional[0], std::move(planned[0]));
        } else if (dialog == nullptr && !plan(row, looks, out.views, nullptr, error)) {
            return false;
        }
    }
    return true;
}

namespace {

// The rows of the sources built from last, for the process: a skin's root and each of its dialogs
// come from one text, and an editor opened again makes its skin anew over the same rows. An entry
// is the text it was parsed from, so a source that reads otherwise (a skin file installed again)
// is parsed anew. Once planAll has passed the rows, they keep the looks their rows take from the
// controller: the one thing a later build may find changed, as the registry's classes and kinds
// stay. Entries are read and replaced under the lock; the rows themselves are never changed.
class CParsedRows {
public:
    // Handed out by copy, so both pointers keep their data alive after the cache drops or replaces
    // the entry.
    struct SParsed {
        std::shared_ptr<const CViewRows> rows;
        std::shared_ptr<const std::vector<LookKey>> editorLooks;  // null until checked
    };
    static CParsedRows& shared() {
        static CParsedRows cache;
        return cache;
    }
    // The rows of that source and text, made the most recent; none when there are none.
    SParsed find(const std::string& source, const std::string& text) {
        std::lock_guard<std::mutex> lock(m_Lock);
        for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it) {
            if (it->source != source || it->text != text) continue;
            // splice moves the node without copying its strings, and the iterator stays valid for
            // the return below.
            m_Entries.splice(m_Entries.begin(), m_Entries, it);
            return it->parsed;
        }
        return {};
    }
    // Rows parsed from the source's text, in place of what the source gave before.
    void keep(const std::string& source, const std::string& text, std::shared_ptr<const CViewRows> rows) {
        std::lock_guard<std::mutex> lock(m_Lock);
        std::erase_if(m_Entries, [&](const SEntry& entry) { return entry.source == source; });
        m_Entries.push_front(SEntry{source, text, {std::move(rows), nullptr}});
        // The list runs from the latest used to the longest unused, so the back is the one to
        // drop. One entry was added, so one removal is enough.
        if (m_Entries.size() > kKept) m_Entries.pop_back();
    }
    // Matched by the identity of the rows, not by source: if another thread has replaced the entry
    // meanwhile, nothing matches and the list is not tied to the wrong rows.
    void checked(const std::shared_ptr<const CViewRows>& rows, std::shared_ptr<const std::vector<LookKey>> looks) {
        std::lock_guard<std::mutex> lock(m_Lock);
        for (SEntry& entry : m_Entries) {
            if (entry.parsed.rows == rows) entry.parsed.editorLooks = looks;
        }
    }

private:
    struct SEntry {
        std::string source, text;
        SParsed parsed;
    };
    // More than the skins an editor shows at once; a program that walks every skin parses each.
    static constexpr size_t kKept = 8;
    std::mutex m_Lock;
    std::list<SEntry> m_Entries;
};

}  // namespace

// The lock is not held while parsing, so two threads may parse the same text. The later keep then
// replaces the earlier, and each caller's rows live on through its own pointer. A text that fails
// to parse is not kept.
std::shared_ptr<const CViewRows> UIViewBuilder::parsedRows(const std::string& text, const std::string& source,
                                                           std::string& error) {
    if (auto rows = CParsedRows::shared().find(source, text).rows) return rows;
    auto rows = std::make_shared<CViewRows>();
    rows->SetIncludeResolver([](const std::string& name, std::string& included, std::string& from) {
        return UIViewRegistry::shared().findRows(name, included, from);
    });
    if (!rows->Parse(text, error)) return nullptr;
    CParsedRows::shared().keep(source, text, rows);
    return rows;
}

// Fills rows and plan together; the caller must hold the rows for as long as it uses the plan.
bool UIViewBuilder::prepare(const std::string& text, const std::string& source, const std::string* dialog,
                            std::shared_ptr<const CViewRows>& rows, SPlan& planned, std::string& error) {
    std::string reason;
    // A single lookup supplies both the rows and their list of looks, so the two belong together
    // even if the cache changes meanwhile.
    const CParsedRows::SParsed entry = CParsedRows::shared().find(source, text);
    rows = entry.rows ? entry.rows : parsedRows(text, source, reason);
    if (!rows) {
        error = source + ": " + reason;
        return false;
    }
    // The pointer tells whether the rows were checked; an empty list counts as checked, with
    // nothing needed from the controller.
    if (entry.editorLooks && planChecked(*rows, *entry.editorLooks, dialog, planned)) return true;
    // planChecked may have filled part of the plan before it gave up. Kept, those looks would be
    // registered twice, and a dialog already planned would be refused as given twice.
    planned = SPlan{};
    auto editorLooks = std::make_shared<std::vector<LookKey>>();
    if (!planAll(*rows, planned, editorLooks.get(), reason)) {
        error = source + ": " + reason;
        return false;
    }
    // Each look once: a build asks only whether the controller has it.
    std::sort(editorLooks->begin(), editorLooks->end());
    // unique removes only neighbours that are equal, hence the sort before it.
    editorLooks->erase(std::unique(editorLooks->begin(), editorLooks->end()), editorLooks->end());
    CParsedRows::shared().checked(rows, std::move(editorLooks));
    return true;
}

bool UIViewBuilder::buildText(const std::string& text, const std::string& source, UIView& parent, std::string& error) {
    std::shared_ptr<const CViewRows> rows;
    std::string reason;
    SPlan planned;
    // Check everything before anything is registered or made.
    if (!prepare(text, source, nullptr, rows, planned, error)) return false;
    forgetReleasedViews();
    // All looks are registered before the first view is made, so whatever asks the controller for
    // one by name during the making finds it.
    for (size_t i = 0; i < planned.looks.size(); ++i) {
        const auto& entry = planned.looks[i];
        m_pEditor->addLook(entry.first.first, entry.first.second, entry.second);
        m_RegisteredLooks[entry.first] = planned.lookValues[i];
    }
    for (SPlanned& p : planned.views) {
        // A class can still refuse in its own make, which planning does not run. The build then
        // stops, with the looks registered and the earlier views already in the parent.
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

// The looks in the text reach the dialog through the plan alone; registering them with the
// controller is left to buildText. The first check of a text covers every row, so a bad row
// elsewhere fails the dialog too.
std::shared_ptr<UIDialogContainer> UIViewBuilder::buildDialog(const std::string& text, const std::string& source,
                                                              const std::string& name, bool isModal,
                                                              std::string& error) {
    std::shared_ptr<const CViewRows> rows;
    std::string reason;
    SPlan planned;
    if (!prepare(text, source, &name, rows, planned, error)) return nullptr;
    forgetReleasedViews();
    auto found = planned.dialogs.find(name);
    if (found == planned.dialogs.end()) {
        error = source + ": no dialog named \"" + name + "\"";
        return nullptr;
    }
    // Set after planning, so the caller's choice is not checked against the arguments the class
    // declares.
    found->second.args.setValue("modal", isModal ? "YES" : "NO");
    UIViewPtr view = make(found->second, nullptr, nullptr, reason);
    if (!view) {
        error = source + ": " + reason;
        return nullptr;
    }
    // Rests on planning, which accepts only a UIDialogContainer row below a dialog row.
    return std::static_pointer_cast<UIDialogContainer>(view);
}

// Checks a row and then its children, and appends the row only once the whole subtree has passed,
// so a failure adds nothing to the output. A null editorLooks means that looks taken from the
// controller are not recorded.
bool UIViewBuilder::plan(const SViewRow& row, LookMap& looks, std::vector<SPlanned>& out,
                         std::vector<LookKey>* editorLooks, std::string& error) {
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
                // Looks of this text are not registered yet, so they are sought here first; they
                // also win over one of the same name in the controller.
                auto pending = looks.find({argument->lookKind, value});
                if (pending == looks.end() && editorLooks != nullptr)
                    editorLooks->emplace_back(argument->lookKind, value);
                std::any look =
                    pending != looks.end() ? pending->second : m_pEditor->getLook(argument->lookKind, value);
                if (!look.has_value())
                    return fail("no " + argument->lookKind + " named \"" + value + "\" in the registry");
                p.args.setLook(key, std::move(look));
                break;
            }
            default: break;
        }
        // Stored as text for every kind, so a look argument keeps its name beside the object.
        p.args.setValue(key, value);
    }
    // Tested after the loop, because a row may give its arguments in any order.
    for (const SViewArgSpec& s : viewClass->args) {
        if (s.required && !p.args.has(s.key)) return fail(row.word + " needs " + s.key + "=");
    }
    for (const SViewRow& child : row.children) {
        if (!plan(child, looks, p.children, editorLooks, error)) return false;
    }
    out.push_back(std::move(p));
    return true;
}

// Works depth first: a view is made, recorded, named and attached before its children, so a row A
// with children B and C gives A, B, C. A null result from any child passes up to the top call.
UIViewPtr UIViewBuilder::make(SPlanned& p, UIView* parent, UIDialogContainer* dialog, std::string& error) {
    std::string reason;
    p.args.parent = parent;
    UIViewPtr view = p.viewClass->make(p.args, reason);
    if (!view) {
        error = p.row->where() + ": " + (reason.empty() ? p.row->word + " could not be made" : reason);
        return nullptr;
    }
    SBuiltView info;
    info.className = p.viewClass->name;
    info.viewName = p.args.text("name");
    info.group = p.args.text("group");
    info.line = p.row->line;
    // A list of tags takes precedence over a single tag; with neither, the tags stay empty.
    if (p.args.has("tags"))
        info.tags = p.args.list("tags");
    else if (p.args.has("tag"))
        info.tags = {p.args.text("tag")};
    // Recorded before the children are made, since each child looks its parent up here. The weak
    // pointer does not keep the view alive.
    m_Built[view.get()] = {view, info};
    if (!info.viewName.empty()) {
        m_pEditor->addView(view, info.viewName);
        // The outermost dialog is not added to itself, as the pointer is still null when its own
        // row is made.
        if (dialog != nullptr) dialog->addView(view, info.viewName);
    }
    if (parent != nullptr) {
        // A parent this builder did not make has no entry and takes the child as a plain subview,
        // as does one whose class has no addChild.
        auto parentEntry = m_Built.find(parent);
        const SViewClass* parentClass = parentEntry != m_Built.end()
                                            ? UIViewRegistry::shared().findClass(parentEntry->second.second.className)
                                            : nullptr;
        if (parentClass != nullptr && parentClass->addChild)
            parentClass->addChild(*parent, view);
        else
            parent->addSubview(view);
    }
    // Set only while null, so names inside a nested dialog still go to the outermost one.
    if (dialog == nullptr) dialog = dynamic_cast<UIDialogContainer*>(view.get());
    for (SPlanned& child : p.children) {
        if (!make(child, view.get(), dialog, error)) return nullptr;
    }
    return view;
}

// The map is keyed by address, which a new view may reuse after an old one is released. Run before
// each build, this also keeps the map from growing with dead entries.
void UIViewBuilder::forgetReleasedViews() {
    std::erase_if(m_Built, [](const auto& entry) { return entry.second.first.expired(); });
}

// The result points into the map, so it holds only until the entry is dropped or overwritten by a
// later build. A released view gives null even while its entry remains.
const SBuiltView* UIViewBuilder::info(const UIView* view) const {
    auto it = m_Built.find(view);
    if (it == m_Built.end() || it->second.first.expired()) return nullptr;
    return &it->second.second;
}
