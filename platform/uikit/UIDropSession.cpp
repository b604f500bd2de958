// What a drag brings to a drop: items, each with its type identifiers, suggested name and bytes.
#include "platform/uikit/UIDropSession.h"

#include <algorithm>

#include "platform/foundation/DispatchQueue.h"

// Stores an item's bytes by type identifier and answers a drop's questions about them. Types and
// bytes sit in two vectors that grow together here, so an index into one serves the other. The
// session's queries and the loading both rest on dataForTypeIdentifier, where the first entry wins
// if a type is registered twice.
void NSItemProvider::registerData(const std::string& typeIdentifier, Data data) {
    m_Types.push_back(typeIdentifier);
    m_Data.push_back(std::move(data));
}

// Every item is data of some kind: "public.data" matches any item.
bool NSItemProvider::hasItemConformingToTypeIdentifier(const std::string& typeIdentifier) const {
    return dataForTypeIdentifier(typeIdentifier) != nullptr;
}

const NSItemProvider::Data* NSItemProvider::dataForTypeIdentifier(const std::string& typeIdentifier) const {
    auto it = std::find(m_Types.begin(), m_Types.end(), typeIdentifier);
    // An exact match comes first; "public.data" falls back to the first type, and an item with no
    // types still gives null.
    if (it == m_Types.end() && typeIdentifier == "public.data" && !m_Types.empty()) it = m_Types.begin();
    if (it == m_Types.end()) return nullptr;
    return &m_Data[static_cast<size_t>(it - m_Types.begin())];
}

void NSItemProvider::loadDataRepresentationForTypeIdentifier(
    const std::string& typeIdentifier, std::function<void(const Data*, const std::string&)> handler) const {
    if (!handler) return;
    const Data* found = dataForTypeIdentifier(typeIdentifier);
    if (found == nullptr) {
        DispatchQueue::main().async(
            [handler, typeIdentifier]() { handler(nullptr, "The item offers no data of type " + typeIdentifier); });
        return;
    }
    // The queued call owns this copy, so the bytes outlast the provider; the handler's pointer is
    // good only while that call holds them.
    auto data = std::make_shared<Data>(*found);
    DispatchQueue::main().async([handler, data]() { handler(data.get(), std::string()); });
}

void UIDropSession::addItem(std::shared_ptr<NSItemProvider> provider) {
    // Null providers are left out, since the loops over the items dereference them unchecked.
    if (provider) m_Items.push_back(UIDragItem{std::move(provider)});
}

bool UIDropSession::hasItemsConformingToTypeIdentifiers(const std::vector<std::string>& types) const {
    for (const UIDragItem& item : m_Items) {
        for (const std::string& type : types) {
            if (item.itemProvider->hasItemConformingToTypeIdentifier(type)) return true;
        }
    }
    return false;
}
