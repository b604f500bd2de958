// What a drag brings to a drop: items, each with its type identifiers, suggested name and bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/DispatchQueue.h"

// One dragged item's data in the types it offers.
class NSItemProvider {
public:
    using Data = std::vector<uint8_t>;
    NSItemProvider() = default;
    // registerDataRepresentationForTypeIdentifier: the bytes of one type.
    void registerData(const std::string& typeIdentifier, Data data);
    const std::vector<std::string>& registeredTypeIdentifiers() const { return m_Types; }
    bool hasItemConformingToTypeIdentifier(const std::string& typeIdentifier) const;
    // The bytes of a type the item offers ("public.data": its first), or null.
    const Data* dataForTypeIdentifier(const std::string& typeIdentifier) const;
    const std::string& suggestedName() const { return m_strSuggestedName; }
    void setSuggestedName(const std::string& name) { m_strSuggestedName = name; }
    // loadDataRepresentationForTypeIdentifier:completionHandler: the handler runs on the main
    // queue with the bytes, or with none and an error text for a type not offered.
    void loadDataRepresentationForTypeIdentifier(
        const std::string& typeIdentifier,
        std::function<void(const Data* data, const std::string& error)> handler) const;

private:
    std::vector<std::string> m_Types;
    std::vector<Data> m_Data;
    std::string m_strSuggestedName;
};

struct UIDragItem {
    std::shared_ptr<NSItemProvider> itemProvider;
};

class UIDropSession {
public:
    void addItem(std::shared_ptr<NSItemProvider> provider);
    const std::vector<UIDragItem>& items() const { return m_Items; }
    // hasItemsConformingToTypeIdentifiers: any item offers any of the types.
    bool hasItemsConformingToTypeIdentifiers(const std::vector<std::string>& types) const;

    // loadObjectsOfClass:completion: one reader object for each item that offers one of the
    // reader's types (the first of its types the item has), in item order; the completion runs
    // on the main queue. A reader class has the static readableTypeIdentifiersForItemProvider()
    // and objectWithItemProviderData(data, typeIdentifier).
    template <typename Reader>
    void loadObjectsOfClass(std::function<void(const std::vector<std::shared_ptr<Reader>>&)> completion) const {
        std::vector<std::shared_ptr<Reader>> objects;
        for (const UIDragItem& item : m_Items) {
            for (const std::string& type : Reader::readableTypeIdentifiersForItemProvider()) {
                if (const NSItemProvider::Data* data = item.itemProvider->dataForTypeIdentifier(type)) {
                    objects.push_back(Reader::objectWithItemProviderData(*data, type));
                    break;
                }
            }
        }
        DispatchQueue::main().async([completion, objects]() {
            if (completion) completion(objects);
        });
    }

private:
    std::vector<UIDragItem> m_Items;
};
