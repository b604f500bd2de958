// Test fixtures: a fresh temporary folder per test, with the platform's folder roots under it.
#include "support/TestSupport.h"

#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <system_error>
#include <thread>

#include "platform/foundation/CUIHelpers.h"
#include "platform/foundation/OwnNames.h"
#include "platform/foundation/PlatformEnvironment.h"
#include "support/TestPaths.h"

// Holds what tests of programs and the platform layer stand on: temporary folders, child processes
// run with their output dropped or captured, whole-file reads and writes, and special files such
// as pipes, device nodes and sockets. Objects that make something on disk or start a thread tie
// its end to their own lifetime, so declaration order in a test decides what outlives what. The
// process helpers share one path: a spawn that gives a process id or -1, then a wait that turns
// the end into an exit status or -1. Most file operations take an error code instead of throwing,
// and a failure shows as false, an empty result or a missing entry.
extern char** environ;

namespace fs = std::filesystem;

namespace testsupport {

TempFolder::TempFolder() {
    // The process id keeps test programs running side by side apart, and the counter keeps folders
    // within one process apart, also when threads make them. create_directory returns false for a
    // folder that already exists, so a name left by an earlier process with the same id is passed
    // over and the next number tried.
    static std::atomic<int> counter{0};
    std::string base = fs::temp_directory_path().string();
    for (;;) {
        std::ostringstream name;
        name << base << "/mirovel-test-" << ::getpid() << "-" << counter++;
        std::error_code ec;
        if (fs::create_directory(name.str(), ec)) {
            m_path = name.str();
            break;
        }
    }
}

TempFolder::~TempFolder() {
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

const TempFolder& ProcessFolder() {
    // A function's own static: destroyed after every static made after it, so after the engine
    // and the libraries that began below it.
    static const TempFolder folder;
    return folder;
}

std::string NumberedFiles::Write(const std::string& contents) {
    // The count rises whether or not the write succeeds, so a path is never handed out twice: stem
    // "a" and extension ".txt" give a0.txt, then a1.txt.
    const std::string path = m_folder.File(m_stem + std::to_string(m_count++) + m_extension);
    EXPECT_TRUE(WriteTextFile(path, contents)) << path;
    return path;
}

void UsePlatformFoldersBelow(const std::string& root) {
    platform::SetFolder(platform::FolderKind::AppGroupContainer, root + "/AppGroup");
    platform::SetFolder(platform::FolderKind::Library, root + "/Library");
    platform::SetFolder(platform::FolderKind::Caches, root + "/Caches");
    platform::SetFolder(platform::FolderKind::Temporary, root + "/tmp");
    platform::SetFolder(platform::FolderKind::Documents, root + "/Documents");
}

void UsePlatformFoldersBelow(const TempFolder& root) { UsePlatformFoldersBelow(root.Path()); }

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& entries) {
    std::vector<std::string> environment = entries;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        bool keep = true;
        // Compares names up to and including the '=', so a given "HOME=/x" (five characters
        // compared) drops "HOME=/root" but keeps "HOMEPAGE=1". Every given entry must hold an '=':
        // without one, find's npos plus one wraps to 0 and the empty prefix matches every
        // inherited variable.
        for (const std::string& given : entries)
            keep = keep && entry.compare(0, given.find('=') + 1, given, 0, given.find('=') + 1) != 0;
        if (keep) environment.push_back(entry);
    }
    return environment;
}

namespace {

// Starts args[0] with its standard output and errors written to output (null: thrown away).
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>* environment,
            const posix_spawnattr_t* attributes, const char* output) {
    if (args.empty()) return -1;
    // posix_spawnp wants arrays of writable char pointers ending in null. The pointers lead into
    // these copies, which must not change or go before the spawn returns.
    std::vector<std::string> copies = args,
                             variables = environment != nullptr ? *environment : std::vector<std::string>();
    std::vector<char*> argv, envp;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output == nullptr) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, output, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Errors share the descriptor opened for standard output, and so its file offset. Opening
        // the file a second time would give each stream its own offset, and they would overwrite
        // each other.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    pid_t pid = -1;
    // posix_spawnp returns the error number itself and does not report through errno; any failure
    // becomes -1 here.
    if (posix_spawnp(&pid, argv[0], &actions, attributes, argv.data(),
                     environment != nullptr ? envp.data() : environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Waits for the process: its exit status, or -1 when it ended by a signal.
int WaitFor(pid_t pid) {
    int status = 0;
    // A signal that interrupts the wait is no end of the child, so the wait starts again. An exit
    // status lies between 0 and 255, so -1 cannot be mistaken for one.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

pid_t StartQuietly(const std::vector<std::string>& args, const std::vector<std::string>* environment,
                   const posix_spawnattr_t* attributes) {
    return Spawn(args, environment, attributes, nullptr);
}

int RunQuietly(const std::vector<std::string>& args, const std::vector<std::string>* environment) {
    const pid_t pid = StartQuietly(args, environment);
    return pid < 0 ? -1 : WaitFor(pid);
}

int RunShowingFailures(const std::vector<std::string>& args, const std::vector<std::string>* environment) {
    const TempFolder folder;
    const std::string output = folder.File("output.txt");
    const pid_t pid = Spawn(args, environment, nullptr, output.c_str());
    if (pid < 0) return -1;
    const int status = WaitFor(pid);
    // Read only after the wait, when the child has written all it will, and before the folder goes
    // with this function's return.
    const std::string printed = ReadTextFile(output);
    const bool reported =
        printed.find("Sanitizer:") != std::string::npos || printed.find("runtime error:") != std::string::npos;
    if (status != 0 || reported) std::cerr << "--- what " << args[0] << " printed ---\n" << printed << "---\n";
    // Only for status 0: any other status reaches the caller, who can judge it, while a report
    // from a child that ended well would otherwise pass unseen.
    if (reported && status == 0) ADD_FAILURE() << args[0] << " reported a sanitizer's error (above)";
    return status;
}

bool WriteTextFile(const std::string& path, const std::string& contents) {
    // The error is left aside because the open below decides: a bare file name has no parent to
    // create, yet can still be written.
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary);
    if (!out) return false;
    out << contents;
    return static_cast<bool>(out);
}

std::string ReadTextFile(const std::string& path) {
    // A file that cannot be opened reads as an empty string, the same as an empty file; callers
    // that poll for a file rely on this.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

size_t ProcessThreads(size_t atMost) {
    size_t count = 0;
    for (int look = 0; look < 1000; ++look) {
        count = 0;
        std::error_code ec;
        // The kernel shows one entry per thread here, the calling thread included. With atMost 3
        // and four threads alive, it looks again each millisecond and returns 4 if none ends
        // within 1000 looks.
        for (std::filesystem::directory_iterator task("/proc/self/task", ec), end; !ec && task != end;
             task.increment(ec))
            ++count;
        if (count <= atMost) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return count;
}

bool OnlyLoopbackNetwork() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool onlyLoopback = true;
    bool loopbackUp = false;
    // An interface can appear several times, once for each address, so the flags gather over the
    // whole list: one name other than "lo" is enough to refuse, up or not.
    for (ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
        if (std::string(a->ifa_name) != "lo")
            onlyLoopback = false;
        else if (a->ifa_flags & IFF_UP)
            loopbackUp = true;
    }
    freeifaddrs(list);
    return onlyLoopback && loopbackUp;
}

std::string GeneratorRoot() {
    if (std::system("python3 -c pass >/dev/null 2>&1") != 0) return std::string();
    return testpaths::TestsSourceDir() + "/..";
}

int CheckGeneratedFiles(const std::string& root, const std::string& script, const std::vector<std::string>& targets) {
    std::string command = "python3 \"" + root + "/tools/gen/" + script + "\" --check";
    for (const std::string& target : targets) command += " \"" + root + "/" + target + "\"";
    // This is the raw value of std::system, not an exit code (on Linux an exit status of 1 comes
    // back as 256), so compare it with 0 only.
    return std::system(command.c_str());
}

void PlatformTest::SetUp() {
    platform::ResetEnvironmentOverrides();
    // Set after the reset, so that the reset cannot undo it.
    UsePlatformFoldersBelow(m_root);
    CUIHelpers::ClearMessages();
}

// Runs before the fixture's members are destroyed, so the overrides are reset while m_root still
// exists.
void PlatformTest::TearDown() { platform::ResetEnvironmentOverrides(); }

std::vector<std::string> TemporaryFilesOf(const std::string& path) {
    std::vector<std::string> found;
    const fs::path whole(path);
    const std::string prefix = whole.filename().string() + ".tmp-";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(whole.parent_path(), error)) {
        const std::string name = entry.path().filename().string();
        // For "song.xml" the prefix "song.xml.tmp-" has 13 characters, so a match has exactly 13
        // plus kTokenLetters. The token's own letters are not checked.
        if (name.size() == prefix.size() + ownnames::kTokenLetters && name.rfind(prefix, 0) == 0)
            found.push_back(entry.path().string());
    }
    return found;
}

UsersFolder::UsersFolder(std::string path, const std::vector<std::string>& names) : m_path(std::move(path)) {
    std::vector<std::string> files = {"notes.txt", "session.txt", "thesis.odt", "drafts/chapter1.txt"};
    files.insert(files.end(), names.begin(), names.end());
    m_made = true;
    for (const std::string& name : files) {
        const std::string bytes = "the user's own " + name + "\n";
        // The write stands before the &&, so the remaining files are still made after one fails.
        m_made = WriteTextFile(m_path + "/" + name, bytes) && m_made;
    }
    // Read back from the disk rather than built from the list, so it also holds subfolders and
    // compares directly with a later Entries().
    m_written = Entries();
}

std::map<std::string, std::string> UsersFolder::Entries() const {
    std::map<std::string, std::string> entries;
    std::error_code error;
    for (fs::recursive_directory_iterator it(m_path, error), end; !error && it != end; it.increment(error)) {
        // Cuts the folder and one slash: below "/tmp/u", "/tmp/u/drafts/chapter1.txt" becomes
        // "drafts/chapter1.txt". The path given must therefore not end in a slash.
        const std::string relative = it->path().string().substr(m_path.size() + 1);
        // Links are tested first because is_directory follows them. The iterator does not descend
        // into linked folders, so what lies behind a link is not listed.
        if (it->is_symlink(error))
            entries[relative] = "link to " + fs::read_symlink(it->path(), error).string();
        else if (it->is_directory(error))
            entries[relative] = "folder";
        else
            entries[relative] = ReadTextFile(it->path().string());
    }
    return entries;
}

bool MakeSocketNode(const std::string& path) {
    const std::string parent = std::filesystem::path(path).parent_path().string(), bound = parent + "/s";
    // Bound through the folder's descriptor, so that a folder deeper than a socket's address
    // holds one too.
    const int folder = ::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return false;
    const std::string through = "/proc/self/fd/" + std::to_string(folder) + "/s";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, through.c_str(), through.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // bind creates the node and fails if the name "s" is already taken in that folder. Closing the
    // descriptor leaves the node in place, ready to be renamed.
    const bool made = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) ::close(fd);
    ::close(folder);
    return made && std::rename(bound.c_str(), path.c_str()) == 0;
}

const char* SpecialFileName(eSpecialFile kind) {
    return kind == eSpecialFile::NamedPipe ? "a named pipe" : "a character device";
}

SpecialFile::SpecialFile(std::string path, eSpecialFile kind) : m_path(std::move(path)), m_kind(kind) {
    const int made = kind == eSpecialFile::NamedPipe ? ::mkfifo(m_path.c_str(), 0600)
                                                     : ::mknod(m_path.c_str(), S_IFCHR | 0666, makedev(1, 3));
    if (made != 0) {
        m_reason = std::string("cannot make ") + SpecialFileName(kind) + " here: " + std::strerror(errno);
        return;
    }
    m_made = true;
    // Without O_NONBLOCK this open would wait for a writer.
    if (kind == eSpecialFile::NamedPipe) m_reader = ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

SpecialFile::~SpecialFile() {
    // Only the reading end is closed; the node stays at its path.
    if (m_reader >= 0) ::close(m_reader);
}

bool SpecialFile::StillThere() const {
    struct stat info {};
    // lstat does not follow links, so a link put in the node's place counts as a replacement even
    // when it leads to a pipe or the null device.
    if (!m_made || ::lstat(m_path.c_str(), &info) != 0) return false;
    if (m_kind == eSpecialFile::NamedPipe) return S_ISFIFO(info.st_mode);
    return S_ISCHR(info.st_mode) && major(info.st_rdev) == 1 && minor(info.st_rdev) == 3;
}

std::string SpecialFile::Written() {
    std::string bytes;
    char buffer[65536];
    ssize_t got;
    // Ends without blocking when the pipe is empty: read gives 0 with no writer left and -1 while
    // one is still open. Bytes are consumed, so a second call returns only what came later.
    while (m_reader >= 0 && (got = ::read(m_reader, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<size_t>(got));
    return bytes;
}

// The thread uses m_done and m_released at once; both are declared before m_thread, so they are
// initialised before it starts.
PipeReleaser::PipeReleaser(const std::string& folder, int afterSeconds)
    : m_thread([this, folder, afterSeconds] {
          const auto start = std::chrono::steady_clock::now();
          while (!m_done) {
              // Short sleeps instead of one long one, so that the destructor's join need not wait
              // out afterSeconds.
              std::this_thread::sleep_for(std::chrono::milliseconds(20));
              if (std::chrono::steady_clock::now() - start < std::chrono::seconds(afterSeconds)) continue;
              std::error_code error;
              for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
                  if (!entry.is_fifo(error)) continue;
                  // With O_NONBLOCK, opening a pipe for writing fails at once if nobody has it
                  // open for reading, so this thread never gets stuck itself.
                  const int fd = ::open(entry.path().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                  if (fd < 0) continue;
                  ++m_released;
                  ::close(fd);
              }
          }
      }) {}

PipeReleaser::~PipeReleaser() {
    // Must come before the join, since the loop ends only on this flag.
    m_done = true;
    m_thread.join();
}

}  // namespace testsupport
