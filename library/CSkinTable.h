// The installed table of the unit's skins: for each skin its device, its list, its class name and its design size.
#pragma once

#include <string>
#include <vector>

// A skin of the list before its views exist: its class name and design size in points.
struct SSkinEntry {
    std::string name;
    int width = 0;
    int height = 0;
};

struct SSkinTableRow {
    std::string device;  // "iPad", "iPhone"
    std::string list;    // the device's list the skin belongs to
    SSkinEntry skin;
};

class CSkinTable {
public:
    static constexpr const char* kFileName = "SkinTable.txt";
    // A skin's name fits the skin definitions' name field.
    static constexpr size_t kMaxNameLength = 63;
    static constexpr int kMaxPoints = 10000;
    // The standalone app's lists: in the order of its skin index, not sorted by size.
    static constexpr const char* kAppList = "App";

    // The table in the installed resources' Skins folder; empty when the resources are missing.
    static std::string GetInstalledPath();

    // Reads the table: one row a line ("device list name width height"), blank lines and lines
    // from "#" left out. A malformed row, a repeated name, or a list not sorted by width then
    // height fails with the line, and leaves the table empty.
    bool Load(const std::string& path, std::string& error);

    // The rows of one device's list, in the table's order.
    std::vector<SSkinEntry> GetList(const std::string& device, const std::string& list) const;
    const std::vector<SSkinTableRow>& GetRows() const { return m_Rows; }

private:
    std::vector<SSkinTableRow> m_Rows;
};
