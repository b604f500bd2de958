// The user's files in a library whose names look like the names the program writes under while
// it writes, beside the files the program's own killed writes leave there.
#include "support/LibraryLeftovers.h"

#include <sys/stat.h>

#include <filesystem>

#include "platform/foundation/CFileReplacement.h"
#include "platform/foundation/OwnNames.h"
#include "platform/foundation/PlatformEnvironment.h"
#include "support/TestSupport.h"

namespace testsupport {

// Plants two sets of files below an app group folder and later tells what became of them. Each
// lookalike holds a text with its own path, so that two files exchanged would show. The leftovers
// get their names from the program's own naming functions, called while the app group folder is
// set to the given group. Both queries read the disk anew on each call.
const std::vector<SLookalike> kLookalikes = {
    {"Presets/Song.tmp-backup", "a save's, as an older version named it"},
    {"Presets/My Bank/Lead.tvpr.tmp-150kbp", "a preset save's, as an older version named it"},
    {"Presets/My Bank/Idea.tvpr.copying-2", "a copy's, as an older version named it"},
    {"Presets/Pad.tvpr.tmp", "a download's, as an older version named it"},
    {"Presets/My Bank/Bass.tvpr.tmp-Ab3dE5fG7hJ9kL1mN3p", "a save's as this version names it, token and all"},
    {"Presets/Keys.tvpr.copying-Zz9Yy8Xx7Ww6Vv5Uu4T", "a copy's as this version names it, token and all"},
    {"Presets/My Bank/readme.txt", "nothing of the program's"},
};

LibraryLeftovers::LibraryLeftovers(const std::string& group) : m_group(group) {
    for (const SLookalike& file : kLookalikes) {
        const std::string bytes = std::string("the user's own ") + file.path + "\n";
        // The write stands before the &&, so one failure leaves m_made false but the remaining
        // files are still written.
        m_made = WriteTextFile(group + "/" + file.path, bytes) && m_made;
        m_planted[file.path] = bytes;
    }
    // The names group's installation gives: its key is read (or made) in its own folder.
    const std::string before = platform::FolderPath(platform::FolderKind::AppGroupContainer);
    platform::SetFolder(platform::FolderKind::AppGroupContainer, group);
    const std::string presets = group + "/Presets";
    for (const std::string& path : {CFileReplacement::TemporaryPathBeside(presets + "/Pad.tvpr"),
                                    CFileReplacement::TemporaryPathBeside(presets + "/My Bank/Lead.tvpr"),
                                    ownnames::Beside(presets + "/My Bank/Idea.tvpr", ".copying-")}) {
        m_made = WriteTextFile(path, "cut short by a kill") && m_made;
        // Kept without group and its slash: for the group /tmp/g, substr(7) leaves Presets and
        // what follows.
        m_leftovers.push_back(path.substr(group.size() + 1));
    }
    platform::SetFolder(platform::FolderKind::AppGroupContainer, before);
}

std::map<std::string, std::string> LibraryLeftovers::Lookalikes() const {
    std::map<std::string, std::string> now;
    for (const auto& [path, bytes] : m_planted) {
        // lstat looks at the name itself, so a link whose target has gone is not reported as gone.
        struct stat info {};
        now[path] = ::lstat((m_group + "/" + path).c_str(), &info) == 0 ? ReadTextFile(m_group + "/" + path) : "(gone)";
    }
    return now;
}

std::vector<std::string> LibraryLeftovers::LeftoversStanding() const {
    std::vector<std::string> standing;
    for (const std::string& path : m_leftovers) {
        std::error_code error;
        // The link itself is asked about here too, and the error argument keeps a failed look from
        // throwing.
        if (std::filesystem::exists(std::filesystem::symlink_status(m_group + "/" + path, error)))
            standing.push_back(path);
    }
    return standing;
}

}  // namespace testsupport
