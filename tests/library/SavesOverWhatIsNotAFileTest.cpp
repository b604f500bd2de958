// The library's saves (presets and settings, banks, dropped files, the cloud's listings, user defaults, moves and copies into place) over a named pipe, a device, a link or a read-only file: a link kept with its file written where it leads (the cloud sync's own state taking the name itself), the rest refused and left what they were; a name of 250 bytes saved.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/CFileHelpers.h"
#include "foundation/CPresetBank.h"
#include "library/CListBucketResult.h"
#include "library/CLocalFileList.h"
#include "library/DropPresetFile.h"
#include "platform/foundation/NSUserDefaults.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using testsupport::eSpecialFile;
using testsupport::SpecialFile;

namespace {

class SavesOverWhatIsNotAFile : public testsupport::PlatformTest {};

struct SSave {
    const char* what;
    // Where the save goes: a path of the test's choosing, or one the site names itself.
    std::function<std::string(const testsupport::TempFolder& folder)> path;
    std::function<bool(const std::string& path)> save;
    // Whether the path may be any the test chooses (not one the site names itself).
    bool anyName;
    // A file the program keeps at its own name: written only there, a link there replaced as a
    // name and never written through.
    bool ownName = false;
};

// A move or copy onto the path of a file written beside it.
std::function<bool(const std::string& path)> FromBeside(bool (*operation)(const char*, const char*)) {
    return [operation](const std::string& path) {
        const std::string source = fs::path(path).parent_path().string() + "/source";
        return testsupport::WriteTextFile(source, "moved") && operation(source.c_str(), path.c_str());
    };
}

std::vector<SSave> Saves() {
    const auto own = [](const char* name) {
        return [name](const testsupport::TempFolder& folder) { return folder.File(name); };
    };
    return {
        {"a preset or settings file", own("saved.tvpr"),
         [](const std::string& path) { return CFileHelpers::ReplaceFile(path.c_str(), "preset", 6); }, true},
        {"a bank", own("saved.tvbk"),
         [](const std::string& path) { return CPresetBank::Write(path.c_str(), SPresetBankHeader{}, {}, {}); }, true},
        {"a dropped file", own("dropped.tvpr"),
         [](const std::string& path) {
             return DropPresetFile(CDropFile::Data{'d'}, "com.mirovel.preset").saveFile(path);
         },
         true},
        {"the cloud's listing", own("CloudFilesList.xml"),
         [](const std::string& path) { return CListBucketResult().SaveListing(path.c_str()); }, true, true},
        {"the local file list", own("LocalFilesList.xml"),
         [](const std::string& path) { return CLocalFileList("/nowhere").SaveFilesList(path.c_str()); }, true, true},
        {"user defaults", [](const testsupport::TempFolder&) { return NSUserDefaults::PathForSuite("group.saves"); },
         [](const std::string&) {
             NSUserDefaults defaults("group.saves");
             defaults.setString("value", "key");
             return defaults.synchronize();
         },
         false},
        {"a move into place", own("moved.tvpr"), FromBeside(CFileHelpers::MoveFileTo), true},
        {"a copy into place", own("copied.tvpr"), FromBeside(CFileHelpers::CopyFileTo), true},
    };
}

}  // namespace

TEST_F(SavesOverWhatIsNotAFile, ANamedPipeOrADeviceIsRefusedAndLeftWhatItWas) {
    std::string skipped;
    for (const eSpecialFile kind : {eSpecialFile::NamedPipe, eSpecialFile::NullDevice}) {
        for (const SSave& save : Saves()) {
            testsupport::TempFolder folder;
            const std::string path = save.path(folder);
            fs::create_directories(fs::path(path).parent_path());
            fs::remove(path);
            SpecialFile special(path, kind);
            if (!special.Made()) {
                skipped = special.Reason();
                continue;
            }
            EXPECT_FALSE(save.save(path)) << save.what << " over " << SpecialFileName(kind);
            EXPECT_TRUE(special.StillThere()) << save.what << " over " << SpecialFileName(kind);
            EXPECT_EQ(special.Written(), "") << save.what;
            EXPECT_EQ(testsupport::TemporaryFilesOf(path), std::vector<std::string>{}) << save.what;
            fs::remove(path);
        }
    }
    if (!skipped.empty()) GTEST_SKIP() << "the device's cases: " << skipped;
}

// A link to a file at a user's name is the user's choice of place: the file it leads to is
// written and the link kept (a link that leads nowhere is refused). At a name of the program's own
// a link, one that leads nowhere and a second name of another file are no file of its own: the
// save takes the name itself, as a regular file, and what they lead to keeps its bytes.
TEST_F(SavesOverWhatIsNotAFile, ALinkIsTheUsersChoiceOfPlaceButAtAnOwnNameTheSaveTakesTheNameItself) {
    enum class eShape { Link, Dangling, HardLink };
    for (const eShape shape : {eShape::Link, eShape::Dangling, eShape::HardLink}) {
        for (const SSave& save : Saves()) {
            const char* kind = shape == eShape::Link       ? "a link"
                               : shape == eShape::Dangling ? "a dangling link"
                                                           : "a hard link";
            SCOPED_TRACE(std::string(save.what) + " over " + kind);
            testsupport::TempFolder folder;
            const std::string path = save.path(folder);
            fs::create_directories(fs::path(path).parent_path());
            fs::remove(path);
            const std::string real = folder.File("elsewhere/real");
            ASSERT_TRUE(testsupport::WriteTextFile(real, "older"));
            const std::string nowhere = folder.File("elsewhere/nowhere");
            if (shape == eShape::Link) fs::create_symlink(real, path);
            if (shape == eShape::Dangling) fs::create_symlink(nowhere, path);
            if (shape == eShape::HardLink) fs::create_hard_link(real, path);
            const bool through = shape == eShape::Link && !save.ownName;
            EXPECT_EQ(save.save(path), save.ownName || shape != eShape::Dangling);
            EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere))) << "no file made where a link leads nowhere";
            if (through) {
                EXPECT_TRUE(fs::is_symlink(path)) << "the link stays";
                EXPECT_NE(testsupport::ReadTextFile(real), "older") << "the file it leads to is written";
            } else {
                EXPECT_EQ(testsupport::ReadTextFile(real), "older") << "never written through";
                EXPECT_EQ(fs::symlink_status(path).type(),
                          shape == eShape::Dangling && !save.ownName ? fs::file_type::symlink : fs::file_type::regular);
                EXPECT_EQ(fs::hard_link_count(real), 1u);
            }
            EXPECT_EQ(testsupport::TemporaryFilesOf(real), std::vector<std::string>{});
            EXPECT_EQ(testsupport::TemporaryFilesOf(path), std::vector<std::string>{});
        }
    }
}

TEST_F(SavesOverWhatIsNotAFile, ANameOf250BytesIsSavedAndAReadOnlyFileIsRefusedAndKept) {
    for (const SSave& save : Saves()) {
        testsupport::TempFolder folder;
        const fs::path named(save.path(folder));
        fs::create_directories(named.parent_path());
        fs::remove(named);
        if (save.anyName) {
            const std::string ending = named.extension().string();
            const std::string path = (named.parent_path() / (std::string(250 - ending.size(), 'L') + ending)).string();
            EXPECT_TRUE(save.save(path)) << save.what;
            EXPECT_TRUE(fs::is_regular_file(path)) << save.what;
            for (const auto& entry : fs::directory_iterator(named.parent_path())) {
                const std::string name = entry.path().filename().string();
                EXPECT_TRUE(name == fs::path(path).filename() || name == "source") << save.what << ": " << name;
            }
            fs::remove(path);
        }
        ASSERT_TRUE(testsupport::WriteTextFile(named.string(), "the owner's"));
        fs::permissions(named, fs::perms(0444));
        EXPECT_FALSE(save.save(named.string())) << save.what;
        EXPECT_EQ(testsupport::ReadTextFile(named.string()), "the owner's") << save.what;
        EXPECT_EQ(fs::status(named).permissions(), fs::perms(0444)) << save.what;
        EXPECT_EQ(testsupport::TemporaryFilesOf(named.string()), std::vector<std::string>{}) << save.what;
    }
}
