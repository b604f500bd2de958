// The editor's open dialogs: at most one per id, the modal one, and the view names each dialog's
// views took in the named-view registry, given back to the views they replaced when it closes.
#include "editor/CDialogTable.h"

#include "ui/framework/UIDialogContainer.h"

UIDialogContainer* CDialogTable::find(const std::string& id) const {
    auto open = _open.find(id);
    return open != _open.end() ? open->second.get() : nullptr;
}

std::shared_ptr<UIDialogContainer> CDialogTable::open(const std::string& id,
                                                      const std::function<std::shared_ptr<UIDialogContainer>()>& make) {
    // The dialog's named views enter the registry as it is built; what they replace is kept.
    const NamedViews before = _namedViews;
    std::shared_ptr<UIDialogContainer> dialog = make();
    std::vector<SLentViewName> lent;
    for (const auto& [viewName, view] : _namedViews) {
        auto old = before.find(viewName);
        if (old == before.end())
            lent.push_back({viewName, nullptr, view});
        else if (old->second != view)
            lent.push_back({viewName, old->second, view});
    }
    if (!dialog) {
        // A dialog whose rows failed half-way leaves nothing of itself registered.
        _namedViews = before;
        return nullptr;
    }
    _open[id] = dialog;
    _lentNames[dialog.get()] = std::move(lent);
    return dialog;
}

void CDialogTable::add(const std::shared_ptr<UIDialogContainer>& dialog, bool isModal) {
    if (!dialog) return;
    _open[dialog->getDialogId()] = dialog;
    if (isModal) _modal = dialog.get();
}

bool CDialogTable::forget(UIDialogContainer* dialog) {
    auto open = _open.find(dialog->getDialogId());
    if (open != _open.end() && open->second.get() == dialog) _open.erase(open);
    bool mainViewsReturned = false;
    auto entry = _lentNames.find(dialog);
    if (entry == _lentNames.end()) return false;
    std::vector<SLentViewName> lent = std::move(entry->second);
    _lentNames.erase(entry);
    for (const SLentViewName& name : lent) {
        const std::shared_ptr<UIView> own = name.lent.lock();
        auto current = _namedViews.find(name.name);
        if (current != _namedViews.end() && current->second == own) {
            if (name.previous)
                _namedViews[name.name] = name.previous;
            else
                _namedViews.erase(current);
            mainViewsReturned = mainViewsReturned || name.previous != nullptr;
        }
        // A dialog opened later over the same name gives it back to what this one replaced.
        for (auto& [other, names] : _lentNames) {
            for (SLentViewName& later : names) {
                if (later.name == name.name && later.previous == own) later.previous = name.previous;
            }
        }
    }
    return mainViewsReturned;
}

std::vector<std::shared_ptr<UIDialogContainer>> CDialogTable::openDialogs() const {
    std::vector<std::shared_ptr<UIDialogContainer>> open;
    open.reserve(_open.size());
    for (const auto& entry : _open) open.push_back(entry.second);
    return open;
}
