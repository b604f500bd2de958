// The installed table of the unit's skins: for each skin its device, its list, its class name and
// its design size.
#include "library/CSkinTable.h"

#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/CUserFile.h"
#include "platform/foundation/CUIHelpers.h"

namespace {

// A whole decimal number from 1 to the limit.
bool ParsePoints(const std::string& text, int& value) {
    // Five digits are enough for kMaxPoints and keep n at 99999 or less, so the sum cannot
    // overflow. Leading zeros count towards the five: "00800" gives 800, "000800" is refused.
    if (text.empty() || text.size() > 5) return false;
    int n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    if (n < 1 || n > CSkinTable::kMaxPoints) return false;
    // Written only on success; a refused text leaves value alone.
    value = n;
    return true;
}

}  // namespace

std::string CSkinTable::GetInstalledPath() {
    char resources[512];
    if (!CUIHelpers::GetDllPath(resources, sizeof resources)) return std::string();
    return std::string(resources) + "/OtherResources/Skins/" + kFileName;
}

bool CSkinTable::Load(const std::string& path, std::string& error) {
    m_Rows.clear();
    std::vector<uint8_t> bytes;
    if (!CUserFile::ReadOwn(path.c_str(), CUserFile::kMaxOwnListBytes, bytes)) {
        error = path + ": cannot be read";
        return false;
    }
    std::istringstream file(std::string(bytes.begin(), bytes.end()));
    // Rows collect here and reach m_Rows only after the last line has passed, so an error halfway
    // leaves the table empty rather than partly filled.
    std::vector<SSkinTableRow> rows;
    // One set for the whole table: a name may not repeat even under another device or list.
    std::set<std::string> names;
    std::string line;
    // Skipped lines are counted too, so the number in an error is the line's place in the file.
    for (int number = 1; std::getline(file, line); ++number) {
        const std::string where = path + ":" + std::to_string(number) + ": ";
        std::istringstream fields(line);
        std::string first;
        // Reading a field skips white space, so a line of blanks counts as empty and an indented
        // "#" still starts a comment.
        if (!(fields >> first) || first[0] == '#') continue;
        SSkinTableRow row;
        row.device = first;
        std::string width, height, extra;
        // The read of extra has to fail; a sixth field makes the row malformed.
        if (!(fields >> row.list >> row.skin.name >> width >> height) || (fields >> extra)) {
            error = where + "a row has five fields: device, list, name, width, height";
            return false;
        }
        if (!ParsePoints(width, row.skin.width) || !ParsePoints(height, row.skin.height)) {
            error = where + "width and height are whole points from 1 to " + std::to_string(kMaxPoints);
            return false;
        }
        if (row.skin.name.size() > kMaxNameLength) {
            error = where + "the name is longer than " + std::to_string(kMaxNameLength) + " characters";
            return false;
        }
        if (!names.insert(row.skin.name).second) {
            error = where + "the skin " + row.skin.name + " is listed twice";
            return false;
        }
        // The extension's fit rule keeps the last skin that fits, so its lists grow by width,
        // then height. The app matches exact sizes and counts its skins by their place.
        for (auto it = rows.rbegin(); row.list != kAppList && it != rows.rend(); ++it) {
            // Rows of different lists may be mixed, so the search goes back to the nearest row of
            // the same list. Comparing with that one is enough, as it was itself checked against
            // its predecessor. After 800 x 600, 800 x 500 is refused, while 800 x 600 and 1024 x
            // 300 pass.
            if (it->device != row.device || it->list != row.list) continue;
            if (row.skin.width < it->skin.width ||
                (row.skin.width == it->skin.width && row.skin.height < it->skin.height)) {
                error = where + "the list " + row.device + " " + row.list + " is not sorted by width, then height";
                return false;
            }
            break;
        }
        rows.push_back(row);
    }
    m_Rows = std::move(rows);
    return true;
}

// Returns copies, and an empty vector for a device or list the table does not have.
std::vector<SSkinEntry> CSkinTable::GetList(const std::string& device, const std::string& list) const {
    std::vector<SSkinEntry> skins;
    for (const SSkinTableRow& row : m_Rows)
        if (row.device == device && row.list == list) skins.push_back(row.skin);
    return skins;
}
