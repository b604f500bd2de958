// What a drag brings to a drop: items, each with its type identifiers, suggested name and bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// One dragged item's data in the types it offers.
class NSItemProvider {
public:
    using Data = std::vector<uint8_t>;
    NSItemProvider() = default;
    // registerDataRepresentationForTypeIdentifier: the bytes of one type.
    void registerData(const std::string& typeIdentifier, Data data);
    const std::vector<std::string>& registeredTypeIdentifiers() const { return m_Types; }
    bool hasItemConformingToTypeIdentifier(const std::string& typeIdentifier) const;
    const std::string& suggestedName() const { return m_strSuggestedName; }
    void setSuggestedName(const std::string& name) { m_strSuggestedName = name; }
    // loadDataRepresentationForTypeIdentifier:completionHandler: the handler runs on the main
    // queue with the bytes, or with none and an error text for a type not offered.
    void loadDataRepresentationForTypeIdentifier(const std::string& typeIdentifier,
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

private:
    std::vector<UIDragItem> m_Items;
};
