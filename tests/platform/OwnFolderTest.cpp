// A folder the program cleans only while it is a folder at its own name, read and emptied through its descriptor: a link there or anything else is left and told; only regular files of the caller's names go, never a user's file beside them (whatever its name looks like), never while a writer of the program's (of any process) holds the folder; a write killed before its rename leaves a file of a name of the program's own that the next clean-up takes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/foundation/CFileReplacement.h"
#include "platform/foundation/COwnFolder.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/OwnNames.h"
#include "platform/foundation/PlatformEnvironment.h"
#include "platform/foundation/RefusedFiles.h"
#include "support/HeldLock.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// The program's own names in these tests: "cache.bin" and the leftovers of its writes.
bool OwnName(const std::string& name) {
    return name == "cache.bin" || CFileReplacement::IsTemporaryNameOf(name, "cache.bin");
}

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The name of a file the program's write of path leaves when it is killed before its rename.
std::string LeftoverName(const std::string& path) {
    const std::string written = CFileReplacement::TemporaryPathBeside(path);
    return written.substr(written.rfind('/') + 1);
}

// The same name with one letter of its token changed: what a user who copied it by hand, or a
// program that only imitates the form, would give a file.
std::string Forged(std::string name) {
    char& letter = name[name.size() - 3];
    letter = letter == 'a' ? 'b' : 'a';
    return name;
}

class OwnFolderTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // Made as the engine's start makes it: the key of the names is kept there.
        platform::GetFolder(platform::FolderKind::AppGroupContainer);
        platform::ForgetRefusedFiles();
    }
    void TearDown() override {
        platform::ForgetRefusedFiles();
        PlatformTest::TearDown();
    }
};

// What stands at the folder's name and is no folder of the program's own: the user's.
struct SShape {
    const char* name;
    const char* kind;  // as the words tell it
    // Makes it at path, leading to the user's folder (or file) where it is a link.
    bool (*make)(const std::string& path, const std::string& users);
};

const SShape kShapes[] = {
    {"LinkToAFolder", "a link to a folder",
     [](const std::string& path, const std::string& users) { return ::symlink(users.c_str(), path.c_str()) == 0; }},
    {"LinkToAFile", "a link to a file",
     [](const std::string& path, const std::string& users) {
         return ::symlink((users + "/notes.txt").c_str(), path.c_str()) == 0;
     }},
    {"LinkThatLeadsNowhere", "a link that leads nowhere",
     [](const std::string& path, const std::string& users) {
         return ::symlink((users + "/gone").c_str(), path.c_str()) == 0;
     }},
    {"File", "a file",
     [](const std::string& path, const std::string&) { return testsupport::WriteTextFile(path, "the user's"); }},
    {"NamedPipe", "a named pipe",
     [](const std::string& path, const std::string&) { return ::mkfifo(path.c_str(), 0600) == 0; }}};

class OwnFolderShapeTest : public OwnFolderTest, public ::testing::WithParamInterface<SShape> {};

// Through a link to a folder of the user's that holds files of the program's own names too,
// nothing is removed: the folder is known for the user's on the descriptor before anything is
// listed, and the start's messages say what stands there.
TEST_P(OwnFolderShapeTest, NothingIsRemovedThroughWhatIsNoFolderAtItsOwnNameAndItIsTold) {
    const SShape& shape = GetParam();
    const testsupport::UsersFolder users(m_root.File("users"), {"cache.bin", "cache.bin.tmp-AbC123"});
    ASSERT_TRUE(users.Made());
    const std::string path = m_root.File("cache");
    ASSERT_TRUE(shape.make(path, users.Path()));

    const COwnFolder folder(path);
    EXPECT_FALSE(folder.IsOwn());
    EXPECT_FALSE(folder.IsMissing());
    EXPECT_EQ(folder.Kind(), shape.kind);
    EXPECT_EQ(COwnFolder::CleanUp(path, OwnName), 0u);
    EXPECT_EQ(users.Entries(), users.Written()) << "byte for byte as they were";
    EXPECT_EQ(platform::RefusedFiles(),
              std::vector<std::string>{path + " is " + shape.kind +
                                       ", where the program keeps files of its own: it is taken as yours, and nothing "
                                       "in it is removed"});
    // Moved away, the folder the program makes in its place is cleaned again.
    ASSERT_TRUE(fs::remove(path));
    fs::create_directory(path);
    ASSERT_TRUE(testsupport::WriteTextFile(path + "/cache.bin", "own"));
    EXPECT_EQ(COwnFolder::CleanUp(path, OwnName), 1u);
}

INSTANTIATE_TEST_SUITE_P(Shapes, OwnFolderShapeTest, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.name); });

// In a folder of its own the clean-up takes the regular files of its names alone: a user's file
// copied in, a name merely like its own (of the form an older version wrote, a token with a
// letter changed, one another installation made, one of another name), a folder or a link at one
// of its names (a link itself never followed into what it leads to) all stay.
TEST_F(OwnFolderTest, OnlyRegularFilesOfTheCallersNamesGo) {
    const std::string path = m_root.File("cache");
    const testsupport::UsersFolder elsewhere(m_root.File("users"));
    const std::string first = LeftoverName(path + "/cache.bin"), second = LeftoverName(path + "/cache.bin");
    // A key of another installation's: its own app group folder.
    platform::SetFolder(platform::FolderKind::AppGroupContainer, m_root.File("other/AppGroup"));
    platform::GetFolder(platform::FolderKind::AppGroupContainer);
    const std::string another = LeftoverName(path + "/cache.bin");
    testsupport::UsePlatformFoldersBelow(m_root);
    for (const std::string& name : {std::string("cache.bin"), first, second})
        ASSERT_TRUE(testsupport::WriteTextFile(path + "/" + name, "own"));
    const std::vector<std::string> users = {"notes.txt",
                                            "cache.bin.tmp-AbC123",
                                            "cache.bin.tmp-AbC12",
                                            Forged(first),
                                            another,
                                            LeftoverName(path + "/other.bin"),
                                            "cache.bin.bak",
                                            first + "x"};
    for (const std::string& name : users)
        ASSERT_TRUE(testsupport::WriteTextFile(path + "/" + name, "the user's " + name));
    const std::string folderAtOwnName = LeftoverName(path + "/cache.bin"),
                      linkAtOwnName = LeftoverName(path + "/cache.bin");
    fs::create_directory(path + "/" + folderAtOwnName);
    ASSERT_TRUE(testsupport::WriteTextFile(path + "/" + folderAtOwnName + "/inside.txt", "the user's"));
    ASSERT_EQ(::symlink((elsewhere.Path() + "/notes.txt").c_str(), (path + "/" + linkAtOwnName).c_str()), 0);

    EXPECT_EQ(COwnFolder::CleanUp(path, OwnName), 3u);
    std::vector<std::string> left = users;
    left.push_back(folderAtOwnName);
    left.push_back(linkAtOwnName);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(Names(path), left);
    for (const std::string& name : users) EXPECT_EQ(testsupport::ReadTextFile(path + "/" + name), "the user's " + name);
    EXPECT_EQ(testsupport::ReadTextFile(path + "/" + folderAtOwnName + "/inside.txt"), "the user's");
    EXPECT_EQ(elsewhere.Entries(), elsewhere.Written());
    EXPECT_TRUE(platform::RefusedFiles().empty());
    // Nothing there: nothing to tell.
    EXPECT_EQ(COwnFolder::CleanUp(m_root.File("missing"), OwnName), 0u);
    EXPECT_TRUE(platform::RefusedFiles().empty());
}

// A folder the program makes for a task and removes whole goes by its descriptors: a link in it
// goes as a name (what it leads to stays), a folder in it with what it holds; a link at its own
// name, or a folder a writer holds, stays.
TEST_F(OwnFolderTest, AFolderRemovedWholeGoesThroughNoLink) {
    const testsupport::UsersFolder users(m_root.File("users"));
    ASSERT_TRUE(users.Made());
    const std::string path = m_root.File("parent");
    for (const char* name : {"work/a.bin", "work/sub/b.bin", "work/sub/deeper/c.bin"})
        ASSERT_TRUE(testsupport::WriteTextFile(path + "/" + name, "own"));
    ASSERT_EQ(::symlink(users.Path().c_str(), (path + "/work/sub/linked").c_str()), 0);
    ASSERT_EQ(::symlink((users.Path() + "/notes.txt").c_str(), (path + "/work/notes.txt").c_str()), 0);
    ASSERT_EQ(::symlink(users.Path().c_str(), (path + "/linked").c_str()), 0);
    COwnFolder parent(path);
    ASSERT_TRUE(parent.IsOwn());

    // Below the levels given, nothing of the deepest folder goes, and so neither do those above.
    EXPECT_FALSE(parent.RemoveFolder("work", 1));
    EXPECT_TRUE(fs::exists(path + "/work/sub/deeper/c.bin"));
    EXPECT_FALSE(parent.RemoveFolder("linked", 8));
    {
        CFileReplacement writing;
        std::string error;
        ASSERT_TRUE(writing.Open(path + "/work/sub/b.bin", CFileReplacement::eOthers::Own, error)) << error;
        EXPECT_FALSE(parent.RemoveFolder("work", 8));
        EXPECT_TRUE(fs::exists(writing.GetTemporaryPath()));
    }
    EXPECT_TRUE(parent.RemoveFolder("work", 8));
    EXPECT_TRUE(parent.RemoveFolder("missing", 8));
    EXPECT_EQ(Names(path), std::vector<std::string>{"linked"});
    EXPECT_EQ(users.Entries(), users.Written()) << "byte for byte as they were";
    EXPECT_TRUE(platform::RefusedFiles().empty());
}

// A clean-up that goes down the folders within takes its names' files at each level, each folder
// under its own lock, and never goes through a link to a folder.
TEST_F(OwnFolderTest, ACleanUpOfTheFoldersWithinTakesEachLevelAndFollowsNoLink) {
    const std::string path = m_root.File("cache");
    const std::string leftover = LeftoverName(path + "/cache.bin");
    const testsupport::UsersFolder users(m_root.File("users"), {leftover});
    ASSERT_TRUE(users.Made());
    for (const std::string& folder : {std::string(), std::string("a/"), std::string("a/b/")})
        ASSERT_TRUE(testsupport::WriteTextFile(path + "/" + folder + leftover, "a killed write's"));
    ASSERT_TRUE(testsupport::WriteTextFile(path + "/a/b/c/" + leftover, "below the levels"));
    ASSERT_TRUE(testsupport::WriteTextFile(path + "/a/notes.txt", "the user's"));
    ASSERT_EQ(::symlink(users.Path().c_str(), (path + "/a/linked").c_str()), 0);
    COwnFolder folder(path);
    EXPECT_EQ(folder.RemoveFiles(OwnName, 2).removed, 3u);
    EXPECT_TRUE(fs::exists(path + "/a/b/c/" + leftover));
    EXPECT_EQ(testsupport::ReadTextFile(path + "/a/notes.txt"), "the user's");
    EXPECT_EQ(users.Entries(), users.Written());
}

// A temporary file's name is of the name it was written beside: that name, or, for a name too
// long for the folder with the ending, its longest cut that fits, and no shorter one; a temporary
// file of a temporary file is of the first name too. Only a token this installation made counts:
// the form alone, an older version's name, a changed letter or another installation's key never.
TEST_F(OwnFolderTest, ATemporaryNameIsOfTheNameItWasWrittenBesideAndCarriesThisInstallationsToken) {
    struct SCase {
        std::string name, of;
        bool own;
    };
    const std::string folder = m_root.File("names");
    fs::create_directories(folder);
    const std::string longName(250, 'n');
    const std::string made = LeftoverName(folder + "/a.xml"), cut = LeftoverName(folder + "/" + longName);
    const std::string shorter = LeftoverName(folder + "/" + longName.substr(0, cut.size() - 30));
    platform::SetFolder(platform::FolderKind::AppGroupContainer, m_root.File("other/AppGroup"));
    platform::GetFolder(platform::FolderKind::AppGroupContainer);
    const std::string another = LeftoverName(folder + "/a.xml");
    testsupport::UsePlatformFoldersBelow(m_root);
    const SCase cases[] = {{made, "a.xml", true},
                           {LeftoverName(folder + "/" + made), "a.xml", true},
                           {cut, longName, true},
                           {shorter, longName, false},
                           {made, "b.xml", false},
                           {made, "a.xm", false},
                           {Forged(made), "a.xml", false},
                           {made + "x", "a.xml", false},
                           {made.substr(0, made.size() - 1), "a.xml", false},
                           {another, "a.xml", false},
                           {"a.xml.tmp-Ab3dE9", "a.xml", false},
                           {"a.xml.tmp-" + std::string(ownnames::kTokenLetters, 'A'), "a.xml", false},
                           {made.substr(made.find(".tmp-")), "", false}};
    for (const SCase& c : cases) {
        EXPECT_EQ(CFileReplacement::IsTemporaryNameOf(c.name, c.of), c.own) << c.name << " of " << c.of;
        if (c.own) {
            EXPECT_TRUE(CFileReplacement::IsTemporaryName(c.name)) << c.name;
        }
    }
    EXPECT_EQ(cut.size(), 255u) << "cut to the folder's limit";
}

// A writer's temporary file is its own until it is renamed or removed, in whichever process the
// clean-up runs: while a write is open (or a run holds the folder) nothing goes, and once it has
// ended the next clean-up goes on.
TEST_F(OwnFolderTest, NoFileGoesWhileAWriterOfTheProgramsHoldsTheFolder) {
    const std::string path = m_root.File("cache");
    ASSERT_TRUE(testsupport::WriteTextFile(path + "/" + LeftoverName(path + "/cache.bin"), "a killed write's"));
    {
        CFileReplacement writing;
        std::string error;
        ASSERT_TRUE(writing.Open(path + "/cache.bin", CFileReplacement::eOthers::Own, error)) << error;
        ASSERT_EQ(std::fputs("half", writing.File()), 1);
        COwnFolder folder(path);
        const COwnFolder::SRemoved removed = folder.RemoveFiles(OwnName);
        EXPECT_TRUE(removed.busy);
        EXPECT_EQ(removed.removed, 0u);
        EXPECT_TRUE(fs::exists(writing.GetTemporaryPath()));
        ASSERT_TRUE(writing.Commit(error)) << error;
        EXPECT_EQ(testsupport::ReadTextFile(path + "/cache.bin"), "half");
    }
    {
        COwnFolder run(path);
        ASSERT_TRUE(run.HoldShared());
        EXPECT_TRUE(COwnFolder(path).RemoveFiles(OwnName).busy);
    }
    EXPECT_EQ(COwnFolder::CleanUp(path, OwnName), 2u);
    EXPECT_TRUE(Names(path).empty());
}

// Another process that holds the folder's lock past a moment (stopped inside its clean-up) keeps no
// writer waiting: a writer of a file there writes nothing, says why and leaves no file, the writers
// after it the same, a run's hold is refused, and it is told once; once the lock is free a writer
// writes there again.
TEST_F(OwnFolderTest, AWriterBesideAFolderAnotherProcessHoldsWritesNothingAndWaitsOnlyAMoment) {
    const std::string path = m_root.File("cache");
    ASSERT_TRUE(testsupport::WriteTextFile(path + "/cache.bin", "the last start's"));
    testsupport::HeldLock held(path);
    ASSERT_TRUE(held.Holding());
    const auto began = std::chrono::steady_clock::now();
    const std::string refusal = path + "/cache.bin: " + COwnFolder::CWriting::kHeldElsewhere;
    for (int write = 0; write < 3; ++write) {
        SCOPED_TRACE(write);
        CFileReplacement writing;
        std::string error;
        EXPECT_FALSE(writing.Open(path + "/cache.bin", CFileReplacement::eOthers::Own, error));
        EXPECT_EQ(error, refusal);
        EXPECT_FALSE(CFileReplacement::ReplaceOwn(path + "/cache.bin", "new", 3, error));
        EXPECT_EQ(error, refusal);
    }
    EXPECT_FALSE(COwnFolder(path).HoldShared());
    // Before, each of them waited for as long as the lock was held.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(30));
    EXPECT_EQ(Names(path), std::vector<std::string>{"cache.bin"});
    EXPECT_EQ(testsupport::ReadTextFile(path + "/cache.bin"), "the last start's");
    EXPECT_EQ(platform::RefusedFiles(),
              std::vector<std::string>{"another process holds the folder " + path +
                                       " locked (as the program's clean-up of it does): what the program writes "
                                       "there is not written while it is held, and a later start writes its caches"});

    held.Release();
    std::string error;
    EXPECT_TRUE(CFileReplacement::ReplaceOwn(path + "/cache.bin", "new", 3, error)) << error;
    EXPECT_EQ(testsupport::ReadTextFile(path + "/cache.bin"), "new");
    EXPECT_TRUE(COwnFolder(path).HoldShared());
}

// A process killed in the middle of a write leaves the file it wrote under its temporary name;
// its lock went with it, so the next start's clean-up takes the file.
TEST_F(OwnFolderTest, AWriteKilledBeforeItsRenameLeavesAFileTheNextCleanUpTakes) {
    const std::string path = m_root.File("cache");
    fs::create_directory(path);
    ASSERT_TRUE(testsupport::WriteTextFile(path + "/notes.txt", "the user's"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CFileReplacement writing;
        std::string error;
        if (!writing.Open(path + "/cache.bin", CFileReplacement::eOthers::Own, error)) ::_exit(2);
        std::fputs("cut short", writing.File());
        std::fflush(writing.File());
        ::_exit(0);  // as a kill: no destructor removes the file
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(testsupport::TemporaryFilesOf(path + "/cache.bin").size(), 1u);
    EXPECT_EQ(COwnFolder::CleanUp(path, OwnName), 1u);
    EXPECT_EQ(Names(path), std::vector<std::string>{"notes.txt"});
}

// The saves of files whose folder is the user's (the configuration, the user defaults) leave their
// temporary files beside them when killed; the next read of the file takes those alone, silently.
class SuiteLeftoversTest : public OwnFolderTest {};

TEST_F(SuiteLeftoversTest, AFilesLeftoversGoBesideItAndNothingElse) {
    platform::ForgetRefusedFiles();
    const std::string path = NSUserDefaults::PathForSuite("group.test");
    const std::string folder = path.substr(0, path.rfind('/'));
    ASSERT_TRUE(testsupport::WriteTextFile(path, "Skin=Blue\n"));
    const std::string leftover = LeftoverName(path);
    const std::string suite = path.substr(path.rfind('/') + 1);
    const std::vector<std::string> users = {"notes.txt", LeftoverName(folder + "/other.txt"), suite + ".tmp-AbC123",
                                            Forged(leftover)};
    for (const std::string& name : users) ASSERT_TRUE(testsupport::WriteTextFile(folder + "/" + name, "x"));
    ASSERT_TRUE(testsupport::WriteTextFile(folder + "/" + leftover, "x"));
    const NSUserDefaults defaults("group.test");
    EXPECT_EQ(defaults.stringForKey("Skin"), "Blue");
    EXPECT_FALSE(fs::exists(folder + "/" + leftover));
    for (const std::string& name : users) EXPECT_TRUE(fs::exists(folder + "/" + name)) << name;
    EXPECT_TRUE(platform::RefusedFiles().empty());
}

}  // namespace
