// The user-file helper: only regular files within their reader's limit are opened, a named pipe or a socket never holds the caller, each refusal names the file, and a file of the program's own is read only at its own name.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/CUserFile.h"
#include "platform/foundation/CFileReplacement.h"
#include "platform/foundation/RefusedFiles.h"
#include "support/TestSupport.h"

using testsupport::TempFolder;
using testsupport::WriteTextFile;

// Each kind of path through all three ways in: the descriptor, the whole file and its lines.
// The named pipe has no writer, so an open that waited for one would hang the test.
TEST(CUserFile, OpensOnlyRegularFilesWithinTheLimitAndNamesEveryRefusal) {
    TempFolder folder;
    constexpr uint64_t kLimit = 16;
    ASSERT_TRUE(WriteTextFile(folder.File("fits"), "0123456789\nabcde"));
    ASSERT_TRUE(WriteTextFile(folder.File("over"), ""));
    // Sparse: the size is all the helper may look at.
    std::filesystem::resize_file(folder.File("over"), kLimit + 1);
    ASSERT_EQ(0, ::mkfifo(folder.File("pipe").c_str(), 0600));
    ASSERT_TRUE(testsupport::MakeSocketNode(folder.File("socket")));
    const struct {
        const char* name;
        CUserFile::EResult expected;
        const char* told;
    } cases[] = {
        {"fits", CUserFile::kOK, ""},
        {"over", CUserFile::kTooLarge, ": the file is larger than 16 bytes"},
        {"pipe", CUserFile::kNotRegular, ": not a regular file"},
        {"socket", CUserFile::kNotRegular, ": not a regular file"},
        {"", CUserFile::kNotRegular, ": not a regular file"},  // the folder itself
        {"missing", CUserFile::kCannotOpen, ": No such file or directory"},
    };
    for (const auto& c : cases) {
        const std::string path = c.name[0] != '\0' ? folder.File(c.name) : folder.Path();
        int fd = -1;
        uint64_t size = 0;
        EXPECT_EQ(c.expected, CUserFile::Open(path.c_str(), kLimit, fd, size)) << c.name;
        if (fd >= 0) {
            EXPECT_EQ(16u, size);
            // Reads of the opened file wait as for any file (the open's non-blocking flag is gone).
            EXPECT_EQ(0, ::fcntl(fd, F_GETFL) & O_NONBLOCK);
            ::close(fd);
        }
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_EQ(c.expected == CUserFile::kOK, CUserFile::Read(path.c_str(), kLimit, bytes, error)) << c.name;
        EXPECT_EQ(c.expected == CUserFile::kOK ? "" : path + c.told, error);
        std::vector<char*> lines;
        EXPECT_EQ(c.expected, CUserFile::ReadLines(path.c_str(), kLimit, lines)) << c.name;
        EXPECT_EQ(c.expected == CUserFile::kOK ? 2u : 0u, lines.size()) << c.name;
        for (char* line : lines) delete[] line;
    }
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(CUserFile::Read(folder.File("fits").c_str(), kLimit, bytes, error));
    EXPECT_EQ("0123456789\nabcde", std::string(bytes.begin(), bytes.end()));
}

// A file the program writes for itself is read only at its own name: the file there is read, a
// link there (to a file, or leading nowhere) is no file of the program's and is told nothing, and
// a named pipe, a socket or a folder is told once by name and left, through all three ways in.
TEST(CUserFile, AFileOfTheProgramsOwnIsReadAtItsNameOnlyAndALinkThereIsNoFile) {
    TempFolder folder;
    ASSERT_TRUE(WriteTextFile(folder.File("users.txt"), "the user's\nnotes"));
    ASSERT_TRUE(WriteTextFile(folder.File("own"), "the program's\nlist"));
    std::filesystem::create_symlink(folder.File("users.txt"), folder.File("link"));
    std::filesystem::create_symlink(folder.File("gone"), folder.File("dangling"));
    ASSERT_EQ(0, ::mkfifo(folder.File("pipe").c_str(), 0600));
    ASSERT_TRUE(testsupport::MakeSocketNode(folder.File("socket")));
    std::filesystem::create_directory(folder.File("folder"));
    const struct {
        const char* name;
        bool read, told;
    } cases[] = {
        {"own", true, false},    {"link", false, false},  {"dangling", false, false}, {"pipe", false, true},
        {"socket", false, true}, {"folder", false, true}, {"missing", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.File(c.name);
        platform::ForgetRefusedFiles();
        std::vector<uint8_t> bytes;
        EXPECT_EQ(CUserFile::ReadOwnName(path.c_str(), CUserFile::kMaxOwnListBytes, bytes), c.read);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.read ? "the program's\nlist" : "");
        std::vector<char*> lines;
        EXPECT_EQ(CUserFile::ReadOwnNameLines(path.c_str(), CUserFile::kMaxOwnListBytes, lines), c.read);
        EXPECT_EQ(lines.size(), c.read ? 2u : 0u);
        for (char* line : lines) delete[] line;
        FILE* file = CUserFile::OpenOwnNameStream(path.c_str(), CUserFile::kMaxOwnListBytes);
        EXPECT_EQ(file != nullptr, c.read);
        if (file != nullptr) std::fclose(file);
        const std::vector<std::string> told =
            c.told ? std::vector<std::string>{"the file " + path + " was not read: " + platform::kNotARegularFile +
                                              "; it is left as it is"}
                   : std::vector<std::string>{};
        EXPECT_EQ(platform::RefusedFiles(), told);
    }
    platform::ForgetRefusedFiles();
}

// A file larger than its reader takes: at a name of the program's own it is no file of the
// program's, removed and told so (a second name of it keeps its bytes), through all three ways in;
// at a file of the user's it is told left as it is, and no writer of the user's files writes over
// it (at its name or through a link to it) until it is another file.
TEST(CUserFile, AFileTooLargeIsRemovedAtAnOwnNameAndKeptAtAUsersFile) {
    TempFolder folder;
    constexpr uint64_t kLimit = 16;
    const auto makeLarge = [&](const std::string& path) {
        std::filesystem::remove(path);
        ASSERT_TRUE(WriteTextFile(path, "large"));
        std::filesystem::resize_file(path, kLimit + 1);
    };
    const std::string own = folder.File("own"), second = folder.File("second");
    const std::string removed =
        "the file " + own + " was not read: it is larger than 16 bytes; " + platform::kRemovedFromOwnName;
    const std::function<bool()> ownReads[] = {
        [&] {
            std::vector<uint8_t> bytes;
            return CUserFile::ReadOwnName(own.c_str(), kLimit, bytes);
        },
        [&] {
            std::vector<char*> lines;
            return CUserFile::ReadOwnNameLines(own.c_str(), kLimit, lines);
        },
        [&] {
            FILE* file = CUserFile::OpenOwnNameStream(own.c_str(), kLimit);
            if (file != nullptr) std::fclose(file);
            return file != nullptr;
        },
    };
    for (const auto& read : ownReads) {
        platform::ForgetRefusedFiles();
        makeLarge(own);
        std::filesystem::remove(second);
        std::filesystem::create_hard_link(own, second);
        EXPECT_FALSE(read());
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(own)));
        EXPECT_EQ(std::filesystem::file_size(second), kLimit + 1);
        EXPECT_EQ(platform::RefusedFiles(), std::vector<std::string>{removed});
    }

    const std::string users = folder.File("users"), link = folder.File("link");
    std::filesystem::create_symlink(users, link);
    const std::function<bool(const std::string&)> usersReads[] = {
        [](const std::string& path) {
            std::vector<uint8_t> bytes;
            return CUserFile::ReadOwn(path.c_str(), kLimit, bytes);
        },
        [](const std::string& path) {
            std::vector<char*> lines;
            return CUserFile::ReadOwnLines(path.c_str(), kLimit, lines);
        },
        [](const std::string& path) {
            FILE* file = CUserFile::OpenOwnStream(path.c_str(), kLimit);
            if (file != nullptr) std::fclose(file);
            return file != nullptr;
        },
    };
    for (const auto& read : usersReads) {
        for (const std::string& through : {users, link}) {
            SCOPED_TRACE(through);
            platform::ForgetRefusedFiles();
            makeLarge(users);
            EXPECT_FALSE(read(through));
            EXPECT_EQ(platform::RefusedFiles(), std::vector<std::string>{"the file " + through +
                                                                         " was not read: it is larger than 16 bytes; "
                                                                         "it is left as it is"});
            for (const std::string& written : {users, link}) {
                std::string error;
                EXPECT_FALSE(CFileReplacement::WriteWhole(written, "x", 1, error)) << written;
                EXPECT_EQ(error, written +
                                     ": a file the app did not read for its size is there; it is left as it is "
                                     "and nothing was written");
            }
            EXPECT_EQ(std::filesystem::file_size(users), kLimit + 1);
            EXPECT_TRUE(std::filesystem::is_symlink(link));
        }
    }
    // Rewritten in place by its owner, it is another file, which a save may replace.
    std::filesystem::resize_file(users, 4);
    std::string error;
    EXPECT_TRUE(CFileReplacement::WriteWhole(link, "mine", 4, error)) << error;
    EXPECT_EQ(testsupport::ReadTextFile(users), "mine");
    platform::ForgetRefusedFiles();
}
