// Writing a file in one piece over what is at its path: a regular file (or one a link leads to) replaced in one rename under a temporary name nobody can take first that fits the folder's limit, its bytes on the disk first; a read-only file refused; an open descriptor's path written into at its position; anything else there written into as a stream or refused, never replaced; a file of the program's own written at its own name, a link or a hard link there replaced as a name and never the file it leads to, and dropped only as its own file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/avfoundation/AudioOutputWavFile.h"
#include "platform/foundation/CFileReplacement.h"
#include "platform/foundation/OwnNames.h"
#include "platform/foundation/RefusedFiles.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using testsupport::eSpecialFile;
using testsupport::SpecialFile;

namespace {

// The names in the folder other than those given: what a write left behind.
std::vector<std::string> OtherEntries(const std::string& folder, const std::vector<std::string>& known) {
    // Looks at the folder's own entries and not below them. A link counts by its own name even if
    // it leads nowhere. The order of a directory's entries is not defined, so callers compare the
    // result with an empty list.
    std::vector<std::string> others;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (std::find(known.begin(), known.end(), name) == known.end()) others.push_back(name);
    }
    return others;
}

// Open, fill and commit in one go. A short fwrite returns false with error as it was, while Open
// and Commit are handed error to put their reason in.
bool Write(const std::string& path, CFileReplacement::eOthers others, const std::string& text, std::string& error) {
    CFileReplacement file;
    if (!file.Open(path, others, error)) return false;
    if (std::fwrite(text.data(), 1, text.size(), file.File()) != text.size()) return false;
    return file.Commit(error);
}

// Writes all of text through the descriptor.
bool Put(int fd, const std::string& text) {
    // One call without a loop: a short write counts as a failure, which is enough for the few
    // bytes the tests write.
    return ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

// Follows links, so for a link it gives the inode of the file behind it, and 0 when there is none.
// A rename brings a new inode to a path while writing into the file keeps the old one, so
// comparing the two tells which of them happened.
ino_t InodeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// A file the way a shell hands one to a program: opened for appending (>>) or for writing
// (>), with "before\n" written through the descriptor first, so that it stands after it.
struct SHandedFile {
    // The two ways differ in where a write lands: with O_APPEND at the file's end, otherwise at
    // the descriptor's offset, which is 7 after "before\n". On Linux, opening /dev/fd/N anew gives
    // a separate offset of 0, so a writer that did so without O_APPEND would write over those
    // seven bytes.
    const char* how;
    int flags;
};
const SHandedFile kHandedFiles[] = {{"appended to", O_WRONLY | O_APPEND}, {"written from its start", O_WRONLY}};

// The ways a path names the descriptor fd.
std::vector<std::pair<std::string, std::string>> NamesOf(const testsupport::TempFolder& folder, int fd) {
    const std::string number = std::to_string(fd);
    // The link is named after the descriptor, so a test can list it among the names it expects in
    // the folder. One of the same name is removed first, because create_symlink fails on a name
    // that is taken.
    const std::string link = folder.File("link-" + number);
    fs::remove(link);
    fs::create_symlink("/dev/fd/" + number, link);
    return {{"/dev/fd/N", "/dev/fd/" + number},
            {"/proc/self/fd/N", "/proc/self/fd/" + number},
            {"/proc/PID/fd/N", "/proc/" + std::to_string(::getpid()) + "/fd/" + number},
            {"a link to /dev/fd/N", link}};
}

// Records what the file replacement asks of the system, in order: "file" or "folder" with the
// inode synced, "rename" with the two names.
struct SCallLog {
    // The replacement takes plain function pointers, which cannot carry an object, so the log
    // lives in statics behind functions. There is one log for the whole process: constructing an
    // SCallLog empties it, and two must not be alive at once.
    static std::vector<std::string>& Calls() {
        static std::vector<std::string> calls;
        return calls;
    }
    // How many of the next syncs are to fail. Each failure takes one off, so with 1 the first sync
    // fails and those after it are real again.
    static int& FailSyncs() {
        static int fail = 0;
        return fail;
    }
    // Files are flushed from several threads at once.
    static std::mutex& Lock() {
        static std::mutex lock;
        return lock;
    }
    static int Sync(int fd) {
        // A descriptor has no name to log, so the inode stands for the file. The entry is made
        // before the failure is decided, so a sync that fails is counted too.
        struct stat info {};
        ::fstat(fd, &info);
        std::lock_guard<std::mutex> guard(Lock());
        Calls().push_back(std::string(S_ISDIR(info.st_mode) ? "folder " : "file ") + std::to_string(info.st_ino));
        if (FailSyncs() > 0) {
            --FailSyncs();
            errno = EIO;
            return -1;
        }
        return ::fsync(fd);
    }
    static int Rename(const char* from, const char* to) {
        // The lock is held over the rename as well, so the order of the entries is the order in
        // which the calls ran.
        std::lock_guard<std::mutex> guard(Lock());
        Calls().push_back(std::string("rename ") + from + " " + to);
        return std::rename(from, to);
    }
    // A count of failures must be set after this constructor, which puts it back to 0. The table
    // is static because its address is handed over and has to stay valid for as long as it is in
    // use.
    SCallLog() {
        Calls().clear();
        FailSyncs() = 0;
        static const CFileReplacement::SSystemCalls calls{&SCallLog::Sync, &SCallLog::Rename};
        CFileReplacement::SetSystemCalls(&calls);
    }
    ~SCallLog() { CFileReplacement::SetSystemCalls(nullptr); }
};

}  // namespace

TEST(CFileReplacement, ARegularFileIsReplacedWhereALinkLeadsAndKeepsItsPermissions) {
    // Each shape is made anew for both values of others, since for a regular file, or for nothing
    // at the path, that choice must make no difference.
    struct SCase {
        const char* what;
        std::function<void(const testsupport::TempFolder& folder, const std::string& path)> make;
        // Where the bytes land, relative to the folder.
        const char* written;
    };
    const SCase cases[] = {
        {"nothing", [](const testsupport::TempFolder&, const std::string&) {}, "out"},
        {"a file",
         [](const testsupport::TempFolder&, const std::string& path) {
             ASSERT_TRUE(testsupport::WriteTextFile(path, "older text"));
         },
         "out"},
        {"a link to a file",
         [](const testsupport::TempFolder& folder, const std::string& path) {
             ASSERT_TRUE(testsupport::WriteTextFile(folder.File("elsewhere/real"), "older"));
             fs::create_symlink("elsewhere/real", path);
         },
         "elsewhere/real"},
    };
    for (const SCase& c : cases) {
        for (const CFileReplacement::eOthers others :
             {CFileReplacement::eOthers::Refuse, CFileReplacement::eOthers::WriteInto}) {
            testsupport::TempFolder folder;
            const std::string path = folder.File("out");
            c.make(folder, path);
            // permissions follows a link, so the file behind it gets the mode. 0640 differs from
            // the 0644 a new file gets under the usual umask of 022, so a replacement that did not
            // carry the mode over would show.
            if (fs::exists(path)) fs::permissions(path, fs::perms(0640));
            std::string error;
            ASSERT_TRUE(Write(path, others, "new", error)) << c.what << ": " << error;
            EXPECT_EQ(testsupport::ReadTextFile(folder.File(c.written)), "new") << c.what;
            EXPECT_EQ(fs::is_symlink(path), std::string(c.what) == "a link to a file") << c.what << ": the link stays";
            if (std::string(c.what) != "nothing") {
                EXPECT_EQ(fs::status(folder.File(c.written)).permissions(), fs::perms(0640)) << c.what;
            }
            EXPECT_EQ(OtherEntries(folder.Path(), {"out", "elsewhere"}), std::vector<std::string>{}) << c.what;
        }
    }
}

TEST(CFileReplacement, WhatIsNotARegularFileIsWrittenIntoOrRefusedAndNeverReplaced) {
    std::string skipped;
    for (const eSpecialFile kind : {eSpecialFile::NamedPipe, eSpecialFile::NullDevice}) {
        for (const CFileReplacement::eOthers others :
             {CFileReplacement::eOthers::Refuse, CFileReplacement::eOthers::WriteInto}) {
            testsupport::TempFolder folder;
            SpecialFile special(folder.File("out"), kind);
            if (!special.Made()) {
                // The skip is kept for the end, as GTEST_SKIP leaves the test at once and would
                // drop the cases still to run.
                skipped = special.Reason();
                continue;
            }
            const bool into = others == CFileReplacement::eOthers::WriteInto;
            std::string error;
            CFileReplacement file;
            // For these kinds the choice decides the outcome of Open itself: WriteInto gets a
            // stream straight into what is there, with no temporary file and so an empty temporary
            // path, and Refuse gets an error that names the kind.
            ASSERT_EQ(file.Open(special.Path(), others, error), into) << SpecialFileName(kind) << ": " << error;
            if (into) {
                EXPECT_TRUE(file.IsStream());
                EXPECT_EQ(file.GetTemporaryPath(), "");
                ASSERT_EQ(std::fwrite("streamed", 1, 8, file.File()), 8u);
                ASSERT_TRUE(file.Commit(error)) << error;
            } else {
                EXPECT_NE(error.find(std::string(SpecialFileName(kind)) + " is there, not a regular file"),
                          std::string::npos)
                    << error;
            }
            EXPECT_TRUE(special.StillThere()) << SpecialFileName(kind);
            // Only the pipe can give back what was streamed. The null device swallows it, so there
            // the text is empty in both cases.
            EXPECT_EQ(special.Written(), into && kind == eSpecialFile::NamedPipe ? "streamed" : "")
                << SpecialFileName(kind);
            EXPECT_EQ(OtherEntries(folder.Path(), {"out"}), std::vector<std::string>{}) << SpecialFileName(kind);
        }
    }
    if (!skipped.empty()) GTEST_SKIP() << "the device's cases: " << skipped;
}

TEST(CFileReplacement, AFolderOrALinkThatLeadsNowhereIsRefusedForEveryWriter) {
    testsupport::TempFolder folder;
    fs::create_directory(folder.File("folder"));
    ASSERT_TRUE(testsupport::WriteTextFile(folder.File("folder/inside"), "kept"));
    // Opening a dangling link with O_CREAT makes the file it names, so a writer that just opened
    // the path would leave a new file called "nothing". A look that follows links would also take
    // the path for a free one.
    fs::create_symlink("nothing", folder.File("dangling"));
    struct SCase {
        const char* name;
        const char* message;
    };
    for (const SCase c : {SCase{"folder", "a folder is there"}, SCase{"dangling", "a link that leads nowhere"}}) {
        for (const CFileReplacement::eOthers others :
             {CFileReplacement::eOthers::Refuse, CFileReplacement::eOthers::WriteInto}) {
            std::string error;
            EXPECT_FALSE(Write(folder.File(c.name), others, "new", error)) << c.name;
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
        }
    }
    EXPECT_EQ(testsupport::ReadTextFile(folder.File("folder/inside")), "kept");
    EXPECT_TRUE(fs::is_symlink(folder.File("dangling")));
    EXPECT_FALSE(fs::exists(folder.File("nothing"))) << "a dangling link is never followed to make a file";
    EXPECT_EQ(OtherEntries(folder.Path(), {"folder", "dangling"}), std::vector<std::string>{});
}

TEST(CFileReplacement, ANamePlantedBesideThePathIsNeitherFollowedNorTaken) {
    testsupport::TempFolder folder;
    ASSERT_TRUE(testsupport::WriteTextFile(folder.File("victim"), "keep me"));
    // The names a fixed scheme would write first: a link planted there is left alone.
    for (const char* ending : {".tmp", ".part", ".new"})
        fs::create_symlink(folder.File("victim"), folder.File(std::string("out") + ending));
    std::string error;
    CFileReplacement file;
    ASSERT_TRUE(file.Open(folder.File("out"), CFileReplacement::eOthers::Refuse, error)) << error;
    const std::string temporary = file.GetTemporaryPath();
    // The temporary name is the file's own name, then ".tmp-", then a token of kTokenLetters
    // letters. It stands in the same folder, as a rename cannot cross from one file system to
    // another, and IsTemporaryNameOf must know it again by this form.
    EXPECT_EQ(temporary.rfind(folder.File("out.tmp-"), 0), 0u) << temporary;
    EXPECT_EQ(temporary.size(), folder.File("out.tmp-").size() + ownnames::kTokenLetters);
    EXPECT_TRUE(CFileReplacement::IsTemporaryNameOf(fs::path(temporary).filename().string(), "out"));
    // Opened for the same path while the first is still being written. Its Abort must drop its own
    // temporary file alone, as the first still has to commit after it.
    CFileReplacement second;
    ASSERT_TRUE(second.Open(folder.File("out"), CFileReplacement::eOthers::Refuse, error)) << error;
    EXPECT_NE(second.GetTemporaryPath(), temporary) << "two writers at once never share a name";
    second.Abort();
    ASSERT_EQ(std::fwrite("new", 1, 3, file.File()), 3u);
    ASSERT_TRUE(file.Commit(error)) << error;
    EXPECT_EQ(testsupport::ReadTextFile(folder.File("out")), "new");
    EXPECT_EQ(testsupport::ReadTextFile(folder.File("victim")), "keep me");
    // symlink_status does not follow links, so the check would also catch a link left at the
    // temporary name, even one that leads nowhere.
    EXPECT_FALSE(fs::exists(fs::symlink_status(temporary)));
}

TEST(CFileReplacement, SomethingThatTakesThePathWhileTheFileIsWrittenIsLeftAsItIs) {
    testsupport::TempFolder folder;
    const std::string path = folder.File("out");
    std::string error;
    CFileReplacement file;
    // Nothing is at the path when Open looks, so a temporary file is begun. The pipe comes
    // afterwards, and Commit has to look again: rename by itself would put the file over a pipe
    // without a word.
    ASSERT_TRUE(file.Open(path, CFileReplacement::eOthers::Refuse, error)) << error;
    SpecialFile pipe(path, eSpecialFile::NamedPipe);
    ASSERT_TRUE(pipe.Made()) << pipe.Reason();
    EXPECT_FALSE(file.Commit(error));
    EXPECT_NE(error.find("a named pipe is there"), std::string::npos) << error;
    EXPECT_TRUE(pipe.StillThere());
    EXPECT_EQ(OtherEntries(folder.Path(), {"out"}), std::vector<std::string>{}) << "the temporary file went";
}

TEST(CFileReplacement, ATakeWrittenInPlaceGoesToARegularFileOnly) {
    testsupport::TempFolder folder;
    std::string skipped;
    {
        // A thousand bytes are far more than a header, so a file that was opened without being
        // emptied would keep its tail and fail the size check.
        ASSERT_TRUE(testsupport::WriteTextFile(folder.File("older.wav"), std::string(1000, 'x')));
        fs::create_symlink("older.wav", folder.File("link.wav"));
        AudioOutputWavFile take;
        std::string error;
        ASSERT_TRUE(take.open(folder.File("link.wav"), 48000, &error)) << error;
        ASSERT_TRUE(take.close(&error)) << error;
        EXPECT_TRUE(fs::is_symlink(folder.File("link.wav")));
        EXPECT_EQ(fs::file_size(folder.File("older.wav")), AudioOutputWavFile::kHeaderBytes)
            << "emptied, then the header";
    }
    for (const eSpecialFile kind : {eSpecialFile::NamedPipe, eSpecialFile::NullDevice}) {
        SpecialFile special(folder.File(kind == eSpecialFile::NamedPipe ? "pipe.wav" : "null.wav"), kind);
        if (!special.Made()) {
            skipped = special.Reason();
            continue;
        }
        // A take goes back to rewrite its header, which a pipe does not allow since it cannot
        // seek. The refusal has to come from open, before a byte of the header reaches the pipe.
        AudioOutputWavFile take;
        std::string error;
        EXPECT_FALSE(take.open(special.Path(), 48000, &error)) << SpecialFileName(kind);
        EXPECT_NE(error.find(std::string("could not create ") + special.Path() + ": " + SpecialFileName(kind)),
                  std::string::npos)
            << error;
        EXPECT_TRUE(special.StillThere());
        EXPECT_EQ(special.Written(), "");
    }
    if (!skipped.empty()) GTEST_SKIP() << "the device's case: " << skipped;
}

TEST(CFileReplacement, APathThatNamesAnOpenDescriptorIsWrittenIntoAtItsPositionAndNeverReplaced) {
    for (const SHandedFile& handed : kHandedFiles) {
        for (const CFileReplacement::eOthers others :
             {CFileReplacement::eOthers::Refuse, CFileReplacement::eOthers::WriteInto}) {
            testsupport::TempFolder folder;
            const std::string log = folder.File("log.txt");
            // The descriptor stays open over all four names, so each round starts where the one
            // before ended and expected grows with it.
            const int fd = ::open(log.c_str(), handed.flags | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            ASSERT_GE(fd, 0);
            const ino_t inode = InodeOf(log);
            std::string expected = "before\n";
            ASSERT_TRUE(Put(fd, expected));
            for (const auto& [what, path] : NamesOf(folder, fd)) {
                SCOPED_TRACE(std::string(what) + ", " + handed.how);
                std::string error;
                CFileReplacement file;
                ASSERT_TRUE(file.Open(path, others, error)) << error;
                EXPECT_TRUE(file.IsStream());
                EXPECT_EQ(file.GetTemporaryPath(), "");
                // The text written is the name's own label, so a piece that is missing or out of
                // order shows which name it came from. In the first round "/dev/fd/N" takes the
                // bytes from 7 to 15, and the owner's "|after\n" follows at 16.
                ASSERT_EQ(std::fwrite(what.data(), 1, what.size(), file.File()), what.size());
                ASSERT_TRUE(file.Commit(error)) << error;
                // This write goes through the owner's descriptor and must land behind the
                // replacement's bytes. Without O_APPEND that works only if the replacement moved
                // the shared offset on, and if Commit left the owner's descriptor open.
                ASSERT_TRUE(Put(fd, "|after\n")) << "the descriptor's owner writes on after it";
                expected += what + "|after\n";
                EXPECT_EQ(testsupport::ReadTextFile(log), expected);
                EXPECT_EQ(InodeOf(log), inode) << "the same file, never replaced";
            }
            std::string error;
            ASSERT_TRUE(CFileReplacement::WriteWhole("/dev/fd/" + std::to_string(fd), "whole", 5, error)) << error;
            EXPECT_EQ(testsupport::ReadTextFile(log), expected + "whole");
            ::close(fd);
            EXPECT_EQ(OtherEntries(folder.Path(), {"log.txt", "link-" + std::to_string(fd)}),
                      std::vector<std::string>{})
                << "nothing left beside the file";
        }
    }
}

TEST(CFileReplacement, ADescriptorOfAnotherProcessIsRefusedAndItsFileLeftAsItIs) {
    testsupport::TempFolder folder;
    const std::string log = folder.File("theirs.txt");
    ASSERT_TRUE(testsupport::WriteTextFile(log, "their lines\n"));
    const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND);
    // A pipe used as a latch: the child waits in read until the last write end is closed. The
    // child therefore closes its own copy of that end first, or it would wait for itself.
    int hold[2];
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pipe(hold), 0);
    // A child that keeps the file open until the test lets it go; the test's own copy goes.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child ends with _exit, so the destructors and exit handlers it inherited do not run and
    // the temporary folder is not deleted under the parent.
    if (child == 0) {
        char byte;
        ::close(hold[1]);
        ::_exit(::read(hold[0], &byte, 1) < 0 ? 1 : 0);
    }
    ::close(hold[0]);
    ::close(fd);
    std::string error;
    // A fork keeps descriptor numbers, so the parent's number is valid in the child. The parent
    // has closed its own copy, and the path now leads through the child's table alone.
    const std::string theirs = "/proc/" + std::to_string(child) + "/fd/" + std::to_string(fd);
    EXPECT_FALSE(CFileReplacement::WriteWhole(theirs, "new", 3, error));
    EXPECT_NE(error.find("a descriptor of another process"), std::string::npos) << error;
    // The way a take opens its file has to refuse the path as well, not just the writers that make
    // a temporary file.
    CFileReplacement::SInPlace take;
    EXPECT_FALSE(CFileReplacement::OpenInPlace(theirs, 0644, take, error));
    ::close(hold[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(testsupport::ReadTextFile(log), "their lines\n");
    EXPECT_EQ(OtherEntries(folder.Path(), {"theirs.txt"}), std::vector<std::string>{});
}

TEST(CFileReplacement, ADescriptorOfAPipeOrASocketIsStreamedIntoAndOneForReadingIsRefused) {
    struct SCase {
        const char* what;
        int kind;  // 0 a pipe, 1 a socket
    };
    for (const SCase c : {SCase{"a pipe", 0}, SCase{"a socket", 1}}) {
        for (const CFileReplacement::eOthers others :
             {CFileReplacement::eOthers::Refuse, CFileReplacement::eOthers::WriteInto}) {
            SCOPED_TRACE(c.what);
            int ends[2];
            ASSERT_EQ(
                c.kind == 0 ? ::pipe2(ends, O_CLOEXEC) : ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
            // A pipe is read at the first end and written at the second. A socket pair works both
            // ways, so the same roles fit it.
            const int reader = ends[0], writer = ends[1];
            const bool into = others == CFileReplacement::eOthers::WriteInto;
            std::string error;
            CFileReplacement file;
            // Here Refuse does refuse, unlike for a descriptor of a regular file: what counts is
            // the kind of thing behind the descriptor, not that the path names one.
            ASSERT_EQ(file.Open("/dev/fd/" + std::to_string(writer), others, error), into) << error;
            if (into) {
                ASSERT_EQ(std::fwrite("streamed", 1, 8, file.File()), 8u);
                ASSERT_TRUE(file.Commit(error)) << error;
                // The writer's end is still open, so this read would wait for good if Commit had
                // left the text in the stream's buffer. The array is zeroed and twice as long as
                // the text, so the 8 bytes end in a zero for the comparison.
                char got[16] = {};
                EXPECT_EQ(::read(reader, got, sizeof got), 8);
                EXPECT_STREQ(got, "streamed");
            } else {
                EXPECT_NE(error.find(c.kind == 0 ? "a named pipe is there" : "a socket is there"), std::string::npos)
                    << error;
            }
            ::close(reader);
            ::close(writer);
        }
    }
    testsupport::TempFolder folder;
    ASSERT_TRUE(testsupport::WriteTextFile(folder.File("read"), "kept"));
    // The file itself may be written by its owner; it is the way this descriptor was opened that
    // forbids it. Opening the file anew by its path would get round that, so the refusal has to
    // come from the descriptor's own mode.
    const int fd = ::open(folder.File("read").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::string error;
    EXPECT_FALSE(CFileReplacement::WriteWhole("/dev/fd/" + std::to_string(fd), "new", 3, error));
    EXPECT_NE(error.find("open for reading only"), std::string::npos) << error;
    ::close(fd);
    EXPECT_EQ(testsupport::ReadTextFile(folder.File("read")), "kept");
}

TEST(CFileReplacement, ATakeIntoADescriptorsFileStartsWhereItStandsAndKeepsWhatWasBefore) {
    // Past the header's refresh, so that it is rewritten while the take grows.
    constexpr uint32_t kRate = 8000, kFrames = 5000;
    // A rising ramp on the left and its negative on the right: frame 1234 is 0.2468 and -0.2468.
    // The values of a channel differ from frame to frame, so a shifted frame or swapped channels
    // would not compare equal.
    std::vector<float> left(kFrames), right(kFrames);
    for (uint32_t i = 0; i < kFrames; ++i) {
        left[i] = static_cast<float>(i) / kFrames;
        right[i] = -left[i];
    }
    // The appended case is the harder one: on Linux a write through an O_APPEND descriptor lands
    // at the end even when it is given an offset, so a header rewritten that way would end up
    // behind the samples and not at the take's start.
    for (const SHandedFile& handed : kHandedFiles) {
        SCOPED_TRACE(handed.how);
        testsupport::TempFolder folder;
        const std::string log = folder.File("log.txt");
        const int fd = ::open(log.c_str(), handed.flags | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        const std::string before = "first line\nsecond line\n";
        ASSERT_TRUE(Put(fd, before));
        AudioOutputWavFile take;
        std::string error;
        ASSERT_TRUE(take.open("/dev/fd/" + std::to_string(fd), kRate, &error)) << error;
        // The two lines are 11 and 12 bytes long, so the take starts at 23 and its header has to
        // be rewritten there, not at the beginning of the file.
        EXPECT_EQ(take.start(), before.size());
        ASSERT_TRUE(take.append(left.data(), right.data(), kFrames / 2, &error)) << error;
        EXPECT_EQ(take.headerFrames(), kFrames / 2) << "rewritten where the take started";
        ASSERT_TRUE(take.append(left.data() + kFrames / 2, right.data() + kFrames / 2, kFrames / 2, &error)) << error;
        ASSERT_TRUE(take.close(&error)) << error;
        // Closing rewrites the header far back in the file, yet the owner's next line must follow
        // the last sample. The position has to stand at the end of the take again when close
        // returns.
        ASSERT_TRUE(Put(fd, "after\n"));
        ::close(fd);

        const std::string bytes = testsupport::ReadTextFile(log);
        const auto header = AudioOutputWavFile::Header(kFrames, kRate);
        const size_t data = before.size() + header.size();
        // The 6 is the length of "after\n". The exact sum shows that no second header was added
        // and nothing was cut off.
        ASSERT_EQ(bytes.size(), data + kFrames * AudioOutputWavFile::kBytesPerFrame + 6);
        EXPECT_EQ(bytes.substr(0, before.size()), before);
        EXPECT_EQ(bytes.substr(before.size(), header.size()), std::string(header.begin(), header.end()));
        std::vector<float> interleaved(2 * kFrames);
        std::memcpy(interleaved.data(), bytes.data() + data, interleaved.size() * sizeof(float));
        // Frames are stored left then right, so frame n has its left sample at 2n and its right
        // one at 2n + 1. The second check reads index 9999, the last float of the take, which is
        // -0.9998.
        EXPECT_EQ(interleaved[2 * 1234], left[1234]);
        EXPECT_EQ(interleaved[2 * (kFrames - 1) + 1], right[kFrames - 1]);
        EXPECT_EQ(bytes.substr(bytes.size() - 6), "after\n");
        EXPECT_EQ(OtherEntries(folder.Path(), {"log.txt"}), std::vector<std::string>{});
    }
}

TEST(CFileReplacement, ANameAsLongAsTheFolderAllowsIsSavedAndOneLongerIsRefusedByTheSystem) {
    // The loop stops at 254 bytes, which is 127 characters, and the single "x" makes it 255. The
    // characters so begin at even offsets, and a cut at an odd one would split a character.
    std::string accented;
    while (accented.size() + 2 <= 254) accented += "\xc3\xa9";  // "é", two bytes
    accented += "x";                                            // 255 bytes in all
    struct SCase {
        const char* what;
        std::string name;
        bool saves;
    };
    // The ending is four bytes, so 246, 251 and 252 letters give 250, 255 and 256. A temporary
    // name needs ".tmp-" and its token on top, so already the first of these is too long to be
    // used whole.
    const SCase cases[] = {
        {"250 bytes", std::string(246, 'n') + ".mvp", true},
        {"255 bytes", std::string(251, 'n') + ".mvp", true},
        {"255 bytes of two-byte characters", accented, true},
        {"256 bytes", std::string(252, 'n') + ".mvp", false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempFolder folder;
        const std::string path = folder.File(c.name);
        std::string error;
        CFileReplacement file;
        if (!c.saves) {
            EXPECT_FALSE(file.Open(path, CFileReplacement::eOthers::Refuse, error));
            EXPECT_NE(error.find(std::strerror(ENAMETOOLONG)), std::string::npos) << error;
            continue;
        }
        ASSERT_TRUE(file.Open(path, CFileReplacement::eOthers::Refuse, error)) << error;
        const std::string temporary = fs::path(file.GetTemporaryPath()).filename().string();
        EXPECT_LE(temporary.size(), 255u);
        // Takes off the token and the five bytes of ".tmp-", which leaves the part of the file's
        // name that was kept.
        const std::string kept = temporary.substr(0, temporary.size() - 5 - ownnames::kTokenLetters);
        EXPECT_EQ(c.name.rfind(kept, 0), 0u) << "the file's name, cut short";
        // In UTF-8 the bytes after the first of a character have 10 as their top bits, so the
        // first byte that was cut off must not be one. For "é" the byte C3 masked with C0 gives C0
        // and passes, while A9 gives 80 and would mean a split character.
        EXPECT_NE(static_cast<unsigned char>(c.name[kept.size()]) & 0xC0, 0x80) << "never inside a character";
        file.Abort();
        // The first write makes the file and the second replaces it, as a name this long has to
        // work in both cases.
        for (const char* text : {"first", "second"}) {
            ASSERT_TRUE(CFileReplacement::WriteWhole(path, text, std::strlen(text), error)) << error;
            EXPECT_EQ(testsupport::ReadTextFile(path), text);
        }
        EXPECT_EQ(OtherEntries(folder.Path(), {c.name}), std::vector<std::string>{});
    }
}

TEST(CFileReplacement, AFileItsOwnerMadeReadOnlyIsRefusedInWordsAndLeftAsItIs) {
    // By the file's mode, also where the process may write anything (as the tests' root does).
    const char* const kRefusal = "the file is read-only; it is left as it is and nothing was written";
    struct SWriter {
        const char* what;
        std::function<bool(const std::string& path, std::string& error)> write;
    };
    // The four writers reach the path in different ways, and the rule has to hold for each of
    // them: a temporary file, a writer that may also stream, a rename of a file finished
    // elsewhere, and a take written in place.
    const SWriter writers[] = {
        {"a whole file", [](const std::string& path,
                            std::string& error) { return CFileReplacement::WriteWhole(path, "new", 3, error); }},
        {"a stream's writer",
         [](const std::string& path, std::string& error) {
             return Write(path, CFileReplacement::eOthers::WriteInto, "new", error);
         }},
        {"a file put in place",
         [](const std::string& path, std::string& error) {
             // The finished file stays behind when the move is refused, which is why the check of
             // the folder lists the two names ending in ".done" as known.
             const std::string finished = path + ".done";
             return testsupport::WriteTextFile(finished, "new") &&
                    CFileReplacement::PutInPlace(finished, path, CFileReplacement::eNames::Users, error);
         }},
        {"a take",
         [](const std::string& path, std::string& error) {
             AudioOutputWavFile take;
             return take.open(path, 48000, &error);
         }},
    };
    for (const SWriter& writer : writers) {
        for (const bool throughLink : {false, true}) {
            SCOPED_TRACE(std::string(writer.what) + (throughLink ? " through a link" : ""));
            testsupport::TempFolder folder;
            const std::string file = folder.File("mine.mvp");
            ASSERT_TRUE(testsupport::WriteTextFile(file, "the owner's"));
            // Done before the link is made, so the mode is on the file itself. A writer that goes
            // through the link has to look at the mode of the file behind it.
            fs::permissions(file, fs::perms(0444));
            if (throughLink) fs::create_symlink("mine.mvp", folder.File("link.mvp"));
            std::string error;
            EXPECT_FALSE(writer.write(throughLink ? folder.File("link.mvp") : file, error));
            EXPECT_NE(error.find(kRefusal), std::string::npos) << error;
            EXPECT_EQ(testsupport::ReadTextFile(file), "the owner's");
            EXPECT_EQ(fs::status(file).permissions(), fs::perms(0444));
            EXPECT_EQ(OtherEntries(folder.Path(), {"mine.mvp", "link.mvp", "mine.mvp.done", "link.mvp.done"}),
                      std::vector<std::string>{});
        }
    }
    // Made read-only while the new file is written: refused at the rename.
    testsupport::TempFolder folder;
    const std::string file = folder.File("mine.mvp");
    ASSERT_TRUE(testsupport::WriteTextFile(file, "the owner's"));
    std::string error;
    CFileReplacement replacement;
    // Open finds a file that may still be written, so only a second look in Commit can see the
    // change. The system would not object by itself: a rename needs the right to write in the
    // folder, not in the file it replaces.
    ASSERT_TRUE(replacement.Open(file, CFileReplacement::eOthers::Refuse, error)) << error;
    fs::permissions(file, fs::perms(0444));
    EXPECT_FALSE(replacement.Commit(error));
    EXPECT_NE(error.find(kRefusal), std::string::npos) << error;
    EXPECT_EQ(testsupport::ReadTextFile(file), "the owner's");
    EXPECT_EQ(OtherEntries(folder.Path(), {"mine.mvp"}), std::vector<std::string>{});
}

TEST(CFileReplacement, TheNewFileIsOnTheDiskBeforeItsRenameAndItsFolderAfter) {
    testsupport::TempFolder folder;
    const std::string path = folder.File("preset.mvp");
    // The folder's inode stays the same while files in it are replaced, so it can be read once for
    // every block below.
    const std::string folderInode = "folder " + std::to_string(InodeOf(folder.Path()));
    ASSERT_TRUE(testsupport::WriteTextFile(path, "older"));
    std::string error;
    {
        SCallLog log;
        // The order is what keeps a file whole through a crash: were the rename to reach the disk
        // first, the path could show a file without its bytes. The folder's sync comes last
        // because it is the rename itself that it puts on the disk.
        ASSERT_TRUE(CFileReplacement::WriteWhole(path, "newer", 5, error)) << error;
        const std::vector<std::string>& calls = SCallLog::Calls();
        ASSERT_EQ(calls.size(), 3u);
        // The inode is read after the rename, which keeps it. That the logged number is now found
        // at the path shows that the temporary file itself was synced and then moved here.
        EXPECT_EQ(calls[0], "file " + std::to_string(InodeOf(path))) << "the bytes that took the path's place";
        EXPECT_EQ(calls[1].rfind("rename " + folder.File("preset.mvp.tmp-"), 0), 0u) << calls[1];
        // The temporary name has a token that cannot be known beforehand, so the entry is checked
        // from both ends: its start above and the destination here.
        EXPECT_EQ(calls[1].substr(calls[1].size() - path.size() - 1), " " + path);
        EXPECT_EQ(calls[2], folderInode);
    }
    {
        SCallLog log;
        const std::string finished = folder.File("finished");
        ASSERT_TRUE(testsupport::WriteTextFile(finished, "downloaded"));
        // Read before the move, as afterwards there is nothing left at the finished file's name.
        const std::string inode = "file " + std::to_string(InodeOf(finished));
        ASSERT_TRUE(CFileReplacement::PutInPlace(finished, path, CFileReplacement::eNames::Users, error)) << error;
        EXPECT_EQ(SCallLog::Calls(), (std::vector<std::string>{inode, "rename " + finished + " " + path, folderInode}));
    }
    {
        // A file that cannot be put on the disk never takes the old one's place.
        SCallLog log;
        // Set after the log is made, since its constructor clears the count. The single failure
        // hits the sync of the temporary file, so the log ends with that one entry and the text
        // from the block before is still at the path.
        SCallLog::FailSyncs() = 1;
        EXPECT_FALSE(CFileReplacement::WriteWhole(path, "lost", 4, error));
        EXPECT_NE(error.find(std::strerror(EIO)), std::string::npos) << error;
        EXPECT_EQ(SCallLog::Calls().size(), 1u) << "no rename";
        EXPECT_EQ(testsupport::ReadTextFile(path), "downloaded");
        EXPECT_EQ(OtherEntries(folder.Path(), {"preset.mvp"}), std::vector<std::string>{});
    }
}

TEST(CFileReplacement, ABatchFlushesEachFolderOnceAtItsEndAndEachFileBeforeItsRename) {
    testsupport::TempFolder folder;
    fs::create_directories(folder.File("a"));
    fs::create_directories(folder.File("b"));
    const std::string a = "folder " + std::to_string(InodeOf(folder.File("a")));
    const std::string b = "folder " + std::to_string(InodeOf(folder.File("b")));
    ASSERT_TRUE(testsupport::WriteTextFile(folder.File("source"), "copied"));
    ASSERT_TRUE(testsupport::WriteTextFile(folder.File("finished"), "downloaded"));
    const auto isFolder = [](const std::string& call) { return call.rfind("folder ", 0) == 0; };
    std::string error;
    {
        // Every writer that takes a batch: the bytes before each rename, no folder until Flush.
        SCallLog log;
        // Declared after the log and so destroyed before it: whatever the batch flushes on its way
        // out still goes through the logging calls.
        CFolderFlushes batch;
        ASSERT_TRUE(CFileReplacement::WriteWhole(folder.File("a/one"), "1", 1, error, &batch)) << error;
        ASSERT_TRUE(CFileReplacement::CopyWhole(folder.File("source"), folder.File("a/two"), error, &batch)) << error;
        ASSERT_TRUE(CFileReplacement::PutInPlace(folder.File("finished"), folder.File("b/three"),
                                                 CFileReplacement::eNames::Users, error, &batch))
            << error;
        CFileReplacement file;
        ASSERT_TRUE(file.Open(folder.File("a/four"), CFileReplacement::eOthers::Refuse, error)) << error;
        ASSERT_TRUE(file.Commit(error, &batch)) << error;
        const std::vector<std::string> written = SCallLog::Calls();
        // Four writers with a sync of the file and a rename each make 8 entries. The loop goes by
        // pairs, so a folder's sync anywhere between them would shift the pattern and fail.
        ASSERT_EQ(written.size(), 8u);
        for (size_t i = 0; i < written.size(); i += 2) {
            EXPECT_EQ(written[i].rfind("file ", 0), 0u) << written[i];
            EXPECT_EQ(written[i + 1].rfind("rename ", 0), 0u) << written[i + 1];
        }
        EXPECT_EQ(testsupport::ReadTextFile(folder.File("a/two")), "copied");
        EXPECT_EQ(testsupport::ReadTextFile(folder.File("b/three")), "downloaded");
        ASSERT_TRUE(batch.Flush(error)) << error;
        // Skips the 8 entries checked above. Both lists are sorted because the test does not fix
        // the order of the folders, only that each comes once, though folder a took three files
        // and b one.
        std::vector<std::string> flushed(SCallLog::Calls().begin() + 8, SCallLog::Calls().end());
        std::sort(flushed.begin(), flushed.end());
        std::vector<std::string> expected{a, b};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(flushed, expected) << "each folder once";
        EXPECT_TRUE(batch.Empty());
        EXPECT_TRUE(batch.Flush(error));
        EXPECT_EQ(SCallLog::Calls().size(), 10u) << "a second Flush has nothing left to do";
    }
    {
        // A batch that ends without its Flush still flushes its folders.
        SCallLog log;
        {
            // The inner braces end the batch while the log is still there to be read. Before that
            // no folder is in the log, and afterwards the folder is its last entry.
            CFolderFlushes batch;
            ASSERT_TRUE(CFileReplacement::WriteWhole(folder.File("a/one"), "2", 1, error, &batch)) << error;
            EXPECT_EQ(std::count_if(SCallLog::Calls().begin(), SCallLog::Calls().end(), isFolder), 0);
        }
        EXPECT_EQ(SCallLog::Calls().back(), a);
    }
    {
        // A folder that cannot be flushed is told, and the others are flushed all the same.
        SCallLog log;
        CFolderFlushes batch;
        ASSERT_TRUE(CFileReplacement::WriteWhole(folder.File("a/one"), "3", 1, error, &batch)) << error;
        ASSERT_TRUE(CFileReplacement::WriteWhole(folder.File("b/three"), "3", 1, error, &batch)) << error;
        // Set after both writes, so that it hits a folder: set earlier it would have failed the
        // first file. The log still shows two folder syncs, and the batch is empty afterwards, so
        // a folder that failed is not kept for another try.
        SCallLog::FailSyncs() = 1;
        EXPECT_FALSE(batch.Flush(error));
        EXPECT_NE(error.find("the folder could not be put on the disk"), std::string::npos) << error;
        EXPECT_EQ(std::count_if(SCallLog::Calls().begin(), SCallLog::Calls().end(), isFolder), 2);
        EXPECT_TRUE(batch.Empty());
    }
    {
        // Files flushed together beforehand are put in place without a flush of their own; one
        // that cannot be flushed is told.
        SCallLog log;
        std::vector<std::string> finished, inodes;
        for (int i = 0; i < 20; ++i) {
            finished.push_back(folder.File("finished" + std::to_string(i)));
            ASSERT_TRUE(testsupport::WriteTextFile(finished.back(), std::to_string(i)));
            inodes.push_back("file " + std::to_string(InodeOf(finished.back())));
        }
        // The name of a file that was not made. It comes last, so the answer is 20 times true and
        // then false, in the order of the names given. It cannot be opened and so adds no sync to
        // the log.
        finished.push_back(folder.File("missing"));
        std::vector<bool> expected(20, true);
        expected.push_back(false);
        EXPECT_EQ(CFileReplacement::FlushFiles(finished), expected);
        // The files are flushed from several threads and their order in the log can change from
        // run to run, so both lists are sorted before they are compared.
        std::vector<std::string> calls = SCallLog::Calls();
        std::sort(calls.begin(), calls.end());
        std::sort(inodes.begin(), inodes.end());
        EXPECT_EQ(calls, inodes) << "each file once";
        CFolderFlushes batch;
        // The last argument says that the bytes are on the disk already. The log then grows by the
        // rename alone, from 20 entries to 21, and the folder is left to the batch.
        ASSERT_TRUE(CFileReplacement::PutInPlace(finished[0], folder.File("a/placed"), CFileReplacement::eNames::Users,
                                                 error, &batch, true))
            << error;
        EXPECT_EQ(SCallLog::Calls().back(), "rename " + finished[0] + " " + folder.File("a/placed"));
        EXPECT_EQ(SCallLog::Calls().size(), 21u);
    }
    {
        // A staged file is renamed with nothing flushed: its taker flushes it as it moves it on.
        SCallLog log;
        // Written anew, as the first block moved the file of this name away.
        ASSERT_TRUE(testsupport::WriteTextFile(folder.File("finished"), "staged"));
        ASSERT_TRUE(CFileReplacement::StageInPlace(folder.File("finished"), folder.File("a/staged"), error)) << error;
        EXPECT_EQ(SCallLog::Calls(),
                  std::vector<std::string>{"rename " + folder.File("finished") + " " + folder.File("a/staged")});
    }
}

TEST(CFileReplacement, ABatchKeepsTheRulesOfWhatIsAtThePath) {
    testsupport::TempFolder folder;
    ASSERT_TRUE(testsupport::WriteTextFile(folder.File("real"), "older"));
    fs::create_symlink("real", folder.File("link"));
    ASSERT_TRUE(testsupport::WriteTextFile(folder.File("locked"), "kept"));
    fs::permissions(folder.File("locked"), fs::perms::owner_read);
    fs::create_directory(folder.File("folder"));
    std::string error;
    CFolderFlushes batch;
    // A link keeps its name and its file is replaced.
    ASSERT_TRUE(CFileReplacement::WriteWhole(folder.File("link"), "newer", 5, error, &batch)) << error;
    EXPECT_TRUE(fs::is_symlink(folder.File("link")));
    EXPECT_EQ(testsupport::ReadTextFile(folder.File("real")), "newer");
    // A read-only file and a folder are refused, staged or not.
    for (const char* name : {"locked", "folder"}) {
        // A refused move leaves its source where it is. Writing it again at the start of each
        // round gives both the same content to offer.
        ASSERT_TRUE(testsupport::WriteTextFile(folder.File("finished"), "new"));
        EXPECT_FALSE(CFileReplacement::WriteWhole(folder.File(name), "new", 3, error, &batch)) << name;
        EXPECT_FALSE(CFileReplacement::PutInPlace(folder.File("finished"), folder.File(name),
                                                  CFileReplacement::eNames::Users, error, &batch))
            << name;
        EXPECT_FALSE(CFileReplacement::StageInPlace(folder.File("finished"), folder.File(name), error)) << name;
    }
    EXPECT_EQ(testsupport::ReadTextFile(folder.File("locked")), "kept");
    EXPECT_TRUE(fs::is_directory(folder.File("folder")));
    fs::permissions(folder.File("locked"), fs::perms::owner_all);
    // Refused writes must leave nothing in the batch that could make it fail. What it has to flush
    // here is the folder of the one file that was replaced.
    EXPECT_TRUE(batch.Flush(error)) << error;
}

namespace {

// A rename that first makes a link at its destination: another process's link coming to the
// name between the writer's look at it and its rename.
struct SLinkBeforeRename {
    static std::string& LinkTo() {
        static std::string target;
        return target;
    }
    static int Rename(const char* from, const char* to) {
        // create_symlink throws when the name is taken, so this works only for a destination that
        // is still free. The rename that follows acts on the name and puts the file over the link
        // instead of following it.
        fs::create_symlink(LinkTo(), to);
        return std::rename(from, to);
    }
    explicit SLinkBeforeRename(const std::string& target) {
        LinkTo() = target;
        // The sync stays the system's own; only the rename is changed.
        static const CFileReplacement::SSystemCalls calls{&::fsync, &SLinkBeforeRename::Rename};
        CFileReplacement::SetSystemCalls(&calls);
    }
    ~SLinkBeforeRename() { CFileReplacement::SetSystemCalls(nullptr); }
};

}  // namespace

TEST(CFileReplacement, AFileWrittenOrFinishedAtTheProgramsOwnNameReplacesALinkThereAndNeverTheFileItLeadsTo) {
    using eNames = CFileReplacement::eNames;
    const std::string notes = "the user's own notes";
    // What a name holds before the file is put there, and the refusal it gets (none: the file
    // takes the name).
    struct SShape {
        const char* name;
        std::function<void(const testsupport::TempFolder& folder, const std::string& at)> make;
        const char* refusal;
    };
    // The refusals follow what stands at the name itself. A link to a pipe is replaced like any
    // other link, while a pipe at the name is refused; to tell them apart the writer has to look
    // without following links.
    const SShape shapes[] = {
        {"nothing", [](const testsupport::TempFolder&, const std::string&) {}, nullptr},
        {"a file left over",
         [](const testsupport::TempFolder&, const std::string& at) {
             ASSERT_TRUE(testsupport::WriteTextFile(at, "left over"));
         },
         nullptr},
        {"a link to the user's file",
         [](const testsupport::TempFolder& folder, const std::string& at) {
             fs::create_symlink(folder.File("mine.txt"), at);
         },
         nullptr},
        {"a hard link to the user's file",
         [](const testsupport::TempFolder& folder, const std::string& at) {
             // A hard link looks just like a regular file. Opening and emptying it would wipe the
             // user's notes, whereas a rename over it only takes one of the two names away.
             fs::create_hard_link(folder.File("mine.txt"), at);
         },
         nullptr},
        {"a link that leads nowhere",
         [](const testsupport::TempFolder& folder, const std::string& at) {
             fs::create_symlink(folder.File("nowhere"), at);
         },
         nullptr},
        {"a link to a named pipe",
         [](const testsupport::TempFolder& folder, const std::string& at) {
             ASSERT_EQ(::mkfifo(folder.File("pipe").c_str(), 0600), 0);
             fs::create_symlink(folder.File("pipe"), at);
         },
         nullptr},
        {"a named pipe",
         [](const testsupport::TempFolder&, const std::string& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); },
         "a named pipe is there, not a regular file; it is left as it is"},
        {"a folder",
         [](const testsupport::TempFolder&, const std::string& at) {
             fs::create_directory(at);
             ASSERT_TRUE(testsupport::WriteTextFile(at + "/inside", "kept"));
         },
         "a folder is there, not a regular file; it is left as it is"},
        {"a socket",
         [](const testsupport::TempFolder&, const std::string& at) { ASSERT_TRUE(testsupport::MakeSocketNode(at)); },
         "a socket is there, not a regular file; it is left as it is"},
    };
    // Three ways a file comes to the program's own name, put into one form so that the shapes can
    // run through them. The last makes its content itself and ignores the finished file; its text
    // is the same, so the checks below fit all three.
    const struct {
        const char* name;
        std::function<bool(const std::string& finished, const std::string& path, std::string& error)> put;
    } movers[] = {
        {"put in place",
         [](const std::string& finished, const std::string& path, std::string& error) {
             return CFileReplacement::PutInPlace(finished, path, eNames::Own, error);
         }},
        {"staged", [](const std::string& finished, const std::string& path,
                      std::string& error) { return CFileReplacement::StageInPlace(finished, path, error); }},
        // A file the program writes for itself, in one piece, beside the name and then over it.
        {"written at its own name",
         [](const std::string&, const std::string& path, std::string& error) {
             return CFileReplacement::ReplaceOwn(path, "downloaded", 10, error);
         }},
    };
    for (const auto& mover : movers) {
        for (const SShape& shape : shapes) {
            SCOPED_TRACE(std::string(mover.name) + " over " + shape.name);
            testsupport::TempFolder folder;
            ASSERT_TRUE(testsupport::WriteTextFile(folder.File("mine.txt"), notes));
            const std::string path = folder.File("own.part");
            shape.make(folder, path);
            // The type of the name before the write, taken without following a link, so that a
            // refusal can be shown to have left the same kind of thing there.
            const fs::file_type before = fs::symlink_status(path).type();
            ASSERT_TRUE(testsupport::WriteTextFile(folder.File("finished"), "downloaded"));
            std::string error;
            EXPECT_EQ(mover.put(folder.File("finished"), path, error), shape.refusal == nullptr) << error;
            EXPECT_EQ(testsupport::ReadTextFile(folder.File("mine.txt")), notes);
            // For the hard link the count was 2, and it drops to 1 when the name is replaced. A
            // writer that had written into the file would have left it at 2.
            EXPECT_EQ(fs::hard_link_count(folder.File("mine.txt")), 1u);
            EXPECT_FALSE(fs::exists(fs::symlink_status(folder.File("nowhere"))));
            if (shape.refusal == nullptr) {
                // (Read only as a file: a link that stayed there may lead to a pipe.)
                ASSERT_EQ(fs::symlink_status(path).type(), fs::file_type::regular);
                EXPECT_EQ(testsupport::ReadTextFile(path), "downloaded");
            } else {
                // The whole message is compared, not just a part of it: the path, what is there,
                // and that nothing was written.
                EXPECT_EQ(error, path + ": " + shape.refusal + " and nothing was written");
                EXPECT_EQ(fs::symlink_status(path).type(), before);
                // A refused file is not used up, so its owner can still put it elsewhere.
                EXPECT_TRUE(fs::exists(folder.File("finished")));
            }
        }
    }
    // A drop of the program's files removes the name of each that the writers would replace
    // (never what a link leads to); what they refuse stays with what it holds, and is told.
    for (const SShape& shape : shapes) {
        SCOPED_TRACE(std::string("removed from over ") + shape.name);
        testsupport::TempFolder folder;
        ASSERT_TRUE(testsupport::WriteTextFile(folder.File("mine.txt"), notes));
        const std::string path = folder.File("own.part");
        shape.make(folder, path);
        const fs::file_type before = fs::symlink_status(path).type();
        // The list of refused files belongs to the whole process, so it is emptied before each
        // removal and then holds what this one added.
        platform::ForgetRefusedFiles();
        // With nothing at the name the answer is true as well: what counts is that the name is
        // free afterwards, not that something was removed.
        EXPECT_EQ(CFileReplacement::RemoveOwnName(path), shape.refusal == nullptr);
        EXPECT_EQ(testsupport::ReadTextFile(folder.File("mine.txt")), notes);
        if (shape.refusal == nullptr) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
            EXPECT_EQ(platform::RefusedFiles(), std::vector<std::string>{});
        } else {
            EXPECT_EQ(fs::symlink_status(path).type(), before);
            // A removal has no error to fill in, so what it leaves alone is told through this
            // list.
            EXPECT_EQ(platform::RefusedFiles(),
                      std::vector<std::string>{"the file " + path + " was not read: " + platform::kNotARegularFile +
                                               "; it is left as it is"});
        }
        if (before == fs::file_type::directory) {
            EXPECT_EQ(testsupport::ReadTextFile(path + "/inside"), "kept");
        }
    }
    platform::ForgetRefusedFiles();
    for (const auto& mover : movers) {
        // A link that comes to the name after the writer looked, just before its rename.
        SCOPED_TRACE(std::string(mover.name) + " over a link planted before the rename");
        testsupport::TempFolder folder;
        ASSERT_TRUE(testsupport::WriteTextFile(folder.File("mine.txt"), notes));
        ASSERT_TRUE(testsupport::WriteTextFile(folder.File("finished"), "downloaded"));
        std::string error;
        {
            // The writer finds the name free and decides to go on, and the link appears inside the
            // rename call. No earlier look can catch that, so the result rests on the last step
            // being a rename: a copy or an open at the name would have followed the link into the
            // notes.
            const SLinkBeforeRename planted(folder.File("mine.txt"));
            EXPECT_TRUE(mover.put(folder.File("finished"), folder.File("own.part"), error)) << error;
        }
        EXPECT_EQ(testsupport::ReadTextFile(folder.File("mine.txt")), notes);
        EXPECT_EQ(fs::symlink_status(folder.File("own.part")).type(), fs::file_type::regular);
        EXPECT_EQ(testsupport::ReadTextFile(folder.File("own.part")), "downloaded");
    }
    // A user's name keeps its rule: the file a link there leads to takes the bytes, the link stays.
    testsupport::TempFolder folder;
    ASSERT_TRUE(testsupport::WriteTextFile(folder.File("mine.txt"), notes));
    fs::create_symlink(folder.File("mine.txt"), folder.File("preset.tvpr"));
    ASSERT_TRUE(testsupport::WriteTextFile(folder.File("finished"), "downloaded"));
    std::string error;
    // With OwnToUsers the finished file is still the program's own, but the destination is a name
    // the user chose, where a link is taken as meant. The bytes therefore go to the file behind
    // it.
    ASSERT_TRUE(
        CFileReplacement::PutInPlace(folder.File("finished"), folder.File("preset.tvpr"), eNames::OwnToUsers, error))
        << error;
    EXPECT_TRUE(fs::is_symlink(folder.File("preset.tvpr")));
    EXPECT_EQ(testsupport::ReadTextFile(folder.File("mine.txt")), "downloaded");
}

TEST(CFileReplacement, AFinishedFileOfTheProgramsOwnIsMovedOnlyAsTheFileAtItsNameNeverALinkThere) {
    using eNames = CFileReplacement::eNames;
    for (const eNames names : {eNames::OwnToUsers, eNames::Own}) {
        // Whether the file was flushed before must not matter: a move told that it was has no need
        // to open the file, and still has to look at what is at its name.
        for (const bool flushed : {false, true}) {
            SCOPED_TRACE(std::string(names == eNames::Own ? "to its own name" : "to a user's name") +
                         (flushed ? ", flushed before" : ""));
            testsupport::TempFolder folder;
            ASSERT_TRUE(testsupport::WriteTextFile(folder.File("mine.txt"), "the user's own notes"));
            ASSERT_TRUE(testsupport::WriteTextFile(folder.File("preset.tvpr"), "the preset"));
            // The link stands at the source this time. A rename moves a link as a link, so the
            // preset's name would come to lead to the user's notes, and a copy would put the
            // notes' text there.
            fs::create_symlink(folder.File("mine.txt"), folder.File("0.part"));
            std::string error;
            EXPECT_FALSE(CFileReplacement::PutInPlace(folder.File("0.part"), folder.File("preset.tvpr"), names, error,
                                                      nullptr, flushed));
            EXPECT_EQ(error, folder.File("0.part") +
                                 ": the finished file is no longer there as a regular file (a link or something else "
                                 "came to its name); it is left as it is and nothing was put in place");
            EXPECT_TRUE(fs::is_symlink(folder.File("0.part")));
            // The text alone would not be enough here, as reading follows links: the type shows
            // that the preset is still a file of its own.
            EXPECT_EQ(fs::symlink_status(folder.File("preset.tvpr")).type(), fs::file_type::regular);
            EXPECT_EQ(testsupport::ReadTextFile(folder.File("preset.tvpr")), "the preset");
            EXPECT_EQ(testsupport::ReadTextFile(folder.File("mine.txt")), "the user's own notes");
        }
    }
}
