// The editor's open dialogs: at most one per id, the modal one, and the view names each dialog's
// views took in the named-view registry, given back to the views they replaced when it closes.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class UIDialogContainer;
class UIView;

class CDialogTable {
public:
    using NamedViews = std::map<std::string, std::shared_ptr<UIView>>;

    // The registry is the controller's named views, which a dialog's views enter as it is built.
    explicit CDialogTable(NamedViews& namedViews) : _namedViews(namedViews) {}
    CDialogTable(const CDialogTable&) = delete;
    CDialogTable& operator=(const CDialogTable&) = delete;

    // The open dialog of the id, or null.
    UIDialogContainer* find(const std::string& id) const;
    // The dialog that make builds, entered under the id with the names its views took; null, and
    // the registry as it was, when make builds none (its rows failed half-way).
    std::shared_ptr<UIDialogContainer> open(const std::string& id,
                                            const std::function<std::shared_ptr<UIDialogContainer>()>& make);
    // A dialog shown by other means entered under its id, and as the modal one when asked.
    void add(const std::shared_ptr<UIDialogContainer>& dialog, bool isModal);
    // Forgets the dialog at once: its own entry only (a second close of a dialog still sliding
    // out keeps the one opened since under the same id), and the names its views took go back
    // to the views they replaced. True when one went back to a view that the dialog had replaced.
    bool forget(UIDialogContainer* dialog);
    // Every open dialog, each kept alive by the list.
    std::vector<std::shared_ptr<UIDialogContainer>> openDialogs() const;
    // The table emptied; the names lent stay with their dialogs.
    void clearOpen() { _open.clear(); }
    size_t count() const { return _open.size(); }
    UIDialogContainer* modal() const { return _modal; }
    void setModal(UIDialogContainer* dialog) { _modal = dialog; }

private:
    struct SLentViewName {
        std::string name;
        std::shared_ptr<UIView> previous;  // the view the name held before, or none
        std::weak_ptr<UIView> lent;        // the dialog's view under the name
    };

    NamedViews& _namedViews;
    std::map<std::string, std::shared_ptr<UIDialogContainer>> _open;
    UIDialogContainer* _modal = nullptr;
    std::map<const UIDialogContainer*, std::vector<SLentViewName>> _lentNames;
};
