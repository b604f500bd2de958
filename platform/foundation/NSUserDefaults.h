// User defaults of one suite, kept as a small key=value file in the app-group container.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class NSUserDefaults {
public:
    // initWithSuiteName: the suite's values are read from its file, when there is one.
    explicit NSUserDefaults(const std::string& suiteName);

    // 0 when the key holds no value (or no integer).
    int64_t integerForKey(const std::string& key) const;
    bool hasValueForKey(const std::string& key) const { return m_Values.count(key) != 0; }
    // setInteger:forKey:
    void setInteger(int64_t value, const std::string& key);
    void removeObjectForKey(const std::string& key);
    // Writes the suite's file; false when it cannot be written.
    bool synchronize();

    // The file of a suite: "Preferences/<suite>.txt" in the app-group container.
    static std::string PathForSuite(const std::string& suiteName);

private:
    std::string m_Path;
    std::map<std::string, std::string> m_Values;
};
