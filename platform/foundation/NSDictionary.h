// A property-list dictionary: text keys to byte strings, texts or numbers (an Audio Unit's state).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

using NSData = std::vector<uint8_t>;
using NSPropertyListValue = std::variant<NSData, std::string, double>;

class NSDictionary {
public:
    NSDictionary() = default;

    // setObject:forKey: replaces an earlier value of the key.
    void setObject(NSPropertyListValue value, const std::string& key) { m_Values[key] = std::move(value); }
    void removeObjectForKey(const std::string& key) { m_Values.erase(key); }
    // Null when the key has no value.
    const NSPropertyListValue* valueForKey(const std::string& key) const {
        auto it = m_Values.find(key);
        return it != m_Values.end() ? &it->second : nullptr;
    }
    // Null when the key has no value or its value is not a byte string.
    const NSData* dataForKey(const std::string& key) const {
        const NSPropertyListValue* v = valueForKey(key);
        return v != nullptr ? std::get_if<NSData>(v) : nullptr;
    }
    size_t count() const { return m_Values.size(); }
    std::vector<std::string> allKeys() const {
        std::vector<std::string> keys;
        for (const auto& entry : m_Values) keys.push_back(entry.first);
        return keys;
    }
    bool operator==(const NSDictionary& other) const { return m_Values == other.m_Values; }

private:
    std::map<std::string, NSPropertyListValue> m_Values;
};
