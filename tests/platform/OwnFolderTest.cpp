// A folder the program cleans only while it is a folder at its own name, read and emptied through its descriptor: a link there or anything else is left and told; only regular files of the caller's names go, never a user's file beside them, never while a writer of the program's (of any process) holds the folder; a write killed before its rename leaves a file of its name's form that the next clean-up takes.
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

class OwnFolderTest : public ::testing::Test {
protected:
    void SetUp() override { platform::ForgetRefusedFiles(); }
    void TearDown() override { platform::ForgetRefusedFiles(); }
    testsupport::TempFolder m_root;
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
// copied in, a name merely like its own, a folder or a link at one of its names (a link itself
// never followed into what it leads to) all stay.
TEST_F(OwnFolderTest, OnlyRegularFilesOfTheCallersNamesGo) {
    const std::string path = m_root.File("cache");
    const testsupport::UsersFolder elsewhere(m_root.File("users"));
    for (const char* name : {"cache.bin", "cache.bin.tmp-AbC123", "cache.bin.tmp-zz9ZZ0"})
        ASSERT_TRUE(testsupport::WriteTextFile(path + "/" + name, "own"));
    for (const char* name : {"notes.txt", "cache.bin.tmp-AbC12", "cache.bin.tmp-AbC1234", "cache.bin.tmp-AbC12!",
                             "other.bin.tmp-AbC123", "cache.bin.bak"})
        ASSERT_TRUE(testsupport::WriteTextFile(path + "/" + name, std::string("the user's ") + name));
    fs::create_directory(path + "/cache.bin.tmp-Folder");
    ASSERT_TRUE(testsupport::WriteTextFile(path + "/cache.bin.tmp-Folder/inside.txt", "the user's"));
    ASSERT_EQ(::symlink((elsewhere.Path() + "/notes.txt").c_str(), (path + "/cache.bin.tmp-Link00").c_str()), 0);

    EXPECT_EQ(COwnFolder::CleanUp(path, OwnName), 3u);
    EXPECT_EQ(Names(path), (std::vector<std::string>{"cache.bin.bak", "cache.bin.tmp-AbC12", "cache.bin.tmp-AbC12!",
                                                     "cache.bin.tmp-AbC1234", "cache.bin.tmp-Folder",
                                                     "cache.bin.tmp-Link00", "notes.txt", "other.bin.tmp-AbC123"}));
    EXPECT_EQ(testsupport::ReadTextFile(path + "/notes.txt"), "the user's notes.txt");
    EXPECT_EQ(testsupport::ReadTextFile(path + "/cache.bin.tmp-Folder/inside.txt"), "the user's");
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
    const testsupport::UsersFolder users(m_root.File("users"), {"cache.bin.tmp-AbC123"});
    ASSERT_TRUE(users.Made());
    const std::string path = m_root.File("cache");
    for (const char* name : {"cache.bin.tmp-AbC123", "a/cache.bin.tmp-AbC123", "a/b/cache.bin.tmp-AbC123"})
        ASSERT_TRUE(testsupport::WriteTextFile(path + "/" + name, "a killed write's"));
    ASSERT_TRUE(testsupport::WriteTextFile(path + "/a/b/c/cache.bin.tmp-AbC123", "below the levels"));
    ASSERT_TRUE(testsupport::WriteTextFile(path + "/a/notes.txt", "the user's"));
    ASSERT_EQ(::symlink(users.Path().c_str(), (path + "/a/linked").c_str()), 0);
    COwnFolder folder(path);
    EXPECT_EQ(folder.RemoveFiles(OwnName, 2).removed, 3u);
    EXPECT_TRUE(fs::exists(path + "/a/b/c/cache.bin.tmp-AbC123"));
    EXPECT_EQ(testsupport::ReadTextFile(path + "/a/notes.txt"), "the user's");
    EXPECT_EQ(users.Entries(), users.Written());
}

// A name too long for the folder with the ending is cut short in its temporary file's name:
// that form is the name's too, and no shorter cut of it.
TEST_F(OwnFolderTest, ATemporaryNameIsKnownByItsFormCutShortOnlyWhereTheNameIsTooLong) {
    struct SCase {
        std::string name, of;
        bool form;
    };
    const std::string longName(250, 'n');
    const std::string kept = longName.substr(0, 255 - 11);
    const SCase cases[] = {
        {"a.xml.tmp-Ab3dE9", "a.xml", true},        {"a.xml.tmp-Ab3dE", "a.xml", false},
        {"a.xml.tmp-Ab3dE9x", "a.xml", false},      {"a.xml.tmp-Ab-dE9", "a.xml", false},
        {"b.xml.tmp-Ab3dE9", "a.xml", false},       {"a.xm.tmp-Ab3dE9", "a.xml", false},
        {kept + ".tmp-Ab3dE9", longName, true},     {kept.substr(8) + ".tmp-Ab3dE9", longName, false},
        {longName + ".tmp-Ab3dE9", longName, true}, {".tmp-Ab3dE9", "", false}};
    for (const SCase& c : cases) EXPECT_EQ(CFileReplacement::IsTemporaryNameOf(c.name, c.of), c.form) << c.name;
}

// A writer's temporary file is its own until it is renamed or removed, in whichever process the
// clean-up runs: while a write is open (or a run holds the folder) nothing goes, and once it has
// ended the next clean-up goes on.
TEST_F(OwnFolderTest, NoFileGoesWhileAWriterOfTheProgramsHoldsTheFolder) {
    const std::string path = m_root.File("cache");
    ASSERT_TRUE(testsupport::WriteTextFile(path + "/cache.bin.tmp-Left00", "a killed write's"));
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
class SuiteLeftoversTest : public testsupport::PlatformTest {};

TEST_F(SuiteLeftoversTest, AFilesLeftoversGoBesideItAndNothingElse) {
    platform::ForgetRefusedFiles();
    const std::string path = NSUserDefaults::PathForSuite("group.test");
    const std::string folder = path.substr(0, path.rfind('/'));
    ASSERT_TRUE(testsupport::WriteTextFile(path, "Skin=Blue\n"));
    const std::string leftover = path.substr(path.rfind('/') + 1) + ".tmp-AbC123";
    for (const std::string& name : {leftover, std::string("notes.txt"), std::string("other.txt.tmp-AbC123")})
        ASSERT_TRUE(testsupport::WriteTextFile(folder + "/" + name, "x"));
    const NSUserDefaults defaults("group.test");
    EXPECT_EQ(defaults.stringForKey("Skin"), "Blue");
    EXPECT_FALSE(fs::exists(folder + "/" + leftover));
    EXPECT_TRUE(fs::exists(folder + "/notes.txt"));
    EXPECT_TRUE(fs::exists(folder + "/other.txt.tmp-AbC123"));
    EXPECT_TRUE(platform::RefusedFiles().empty());
}

}  // namespace
