// The key of the program's names in the app group's folder: read only as a regular file at its name, made afresh where a link or a key cut short stands there, and never written through a link or into what the user put there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/CFileReplacement.h"
#include "platform/foundation/OwnNames.h"
#include "platform/foundation/PlatformEnvironment.h"
#include "platform/foundation/RefusedFiles.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

class OwnNamesTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        platform::ForgetRefusedFiles();
    }
    void TearDown() override {
        platform::ForgetRefusedFiles();
        PlatformTest::TearDown();
    }
};

struct SKeyShape {
    const char* name;
    // Puts it at the key's path; users is a file of the user's elsewhere.
    std::function<void(const std::string& key, const std::string& users)> make;
    bool made;  // a key of the installation's stands there afterwards (else what was there stays)
    bool told;  // told among the start's messages
};

// An hour back, longer than a write of the key takes: a file cut short by a kill, not one being
// made.
void MakeOld(const std::string& path) { fs::last_write_time(path, fs::last_write_time(path) - std::chrono::hours(1)); }

const SKeyShape kKeyShapes[] = {
    {"Nothing", [](const std::string&, const std::string&) {}, true, false},
    {"LinkToAFile", [](const std::string& key, const std::string& users) { fs::create_symlink(users, key); }, true,
     false},
    {"LinkThatLeadsNowhere",
     [](const std::string& key, const std::string& users) { fs::create_symlink(users + ".gone", key); }, true, false},
    {"CutShortByAKill",
     [](const std::string& key, const std::string&) {
         ASSERT_TRUE(testsupport::WriteTextFile(key, "1234567"));
         MakeOld(key);
     },
     true, false},
    {"BeingMadeByAnotherProcess",
     [](const std::string& key, const std::string&) { ASSERT_TRUE(testsupport::WriteTextFile(key, "")); }, false,
     false},
    {"Folder",
     [](const std::string& key, const std::string&) {
         ASSERT_TRUE(testsupport::WriteTextFile(key + "/inside.txt", "the user's"));
     },
     false, true},
    {"NamedPipe", [](const std::string& key, const std::string&) { ASSERT_EQ(::mkfifo(key.c_str(), 0600), 0); }, false,
     true},
};

class OwnNamesKeyTest : public OwnNamesTest, public ::testing::WithParamInterface<SKeyShape> {};

// The first write of the process reads the key, or makes it where none can be read: never through
// a link (the file it leads to keeps its bytes) and never over a folder, a pipe or a key another
// process is writing this moment; where none can be had the process names its files under a key
// of its own, which it knows them by. The user's file elsewhere keeps its bytes in every case.
TEST_P(OwnNamesKeyTest, TheKeyIsReadOnlyAsARegularFileAtItsNameAndNothingElseIsWritten) {
    const SKeyShape& c = GetParam();
    const std::string group = platform::GetFolder(platform::FolderKind::AppGroupContainer);
    const std::string key = group + "/" + ownnames::kKeyFile;
    const std::string users = m_root.File("users/notes.txt");
    ASSERT_TRUE(testsupport::WriteTextFile(users, "the user's own notes"));
    c.make(key, users);
    const fs::file_type before = fs::symlink_status(key).type();

    const std::string written = CFileReplacement::TemporaryPathBeside(m_root.File("folder/cache.bin"));
    EXPECT_TRUE(CFileReplacement::IsTemporaryNameOf(written.substr(written.rfind('/') + 1), "cache.bin"));
    EXPECT_EQ(testsupport::ReadTextFile(users), "the user's own notes");
    EXPECT_FALSE(fs::exists(users + ".gone"));
    if (c.made) {
        EXPECT_EQ(fs::symlink_status(key).type(), fs::file_type::regular);
        EXPECT_EQ(fs::file_size(key), 16u);
    } else {
        EXPECT_EQ(fs::symlink_status(key).type(), before) << "left as it is";
    }
    if (before == fs::file_type::directory) {
        EXPECT_EQ(testsupport::ReadTextFile(key + "/inside.txt"), "the user's");
    }
    const std::vector<std::string> told = platform::RefusedFiles();
    EXPECT_EQ(!told.empty() && told[0].find(key) != std::string::npos, c.told) << (told.empty() ? "" : told[0]);
}

INSTANTIATE_TEST_SUITE_P(Shapes, OwnNamesKeyTest, ::testing::ValuesIn(kKeyShapes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
