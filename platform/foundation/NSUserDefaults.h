// User defaults of one suite, kept as a small key=value file: the app-group suites in the
// app-group container, the process's standard suite in its Library folder.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class NSUserDefaults {
public:
    // initWithSuiteName: the suite's values are read from its file, when there is one.
    explicit NSUserDefaults(const std::string& suiteName);
    // standardUserDefaults: the process's own suite, read from its file at each call.
    static NSUserDefaults standardUserDefaults();

    // 0 when the key holds no value (or no integer).
    int64_t integerForKey(const std::string& key) const;
    bool hasValueForKey(const std::string& key) const { return m_Values.count(key) != 0; }
    // setInteger:forKey:
    void setInteger(int64_t value, const std::string& key);
    // stringForKey: the stored text (an integer reads as its digits); empty when none.
    std::string stringForKey(const std::string& key) const;
    // setObject:forKey: with a text; any text, line breaks included, is kept as it is.
    void setString(const std::string& value, const std::string& key);
    void removeObjectForKey(const std::string& key);
    // Writes the suite's file; false when it cannot be written.
    bool synchronize();

    // The file of a suite: "Preferences/<suite>.txt" in the app-group container.
    static std::string PathForSuite(const std::string& suiteName);
    // The standard suite's file: "Preferences/standard.txt" in the Library folder.
    static std::string PathForStandardSuite();

private:
    struct SFile {
        std::string path;
    };
    explicit NSUserDefaults(SFile file);
    void read();

    std::string m_Path;
    std::map<std::string, std::string> m_Values;
};
