// Test fixtures: a fresh temporary folder per test, with the platform's folder roots under it.
#pragma once

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

// Creates a unique empty folder and removes it with everything in it on destruction.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string File(const std::string& relative) const { return m_path + "/" + relative; }

private:
    std::string m_path;
};

// A folder for the whole process, for what keeps the folders it was first given until the
// process ends (a started engine, a loaded plug-in library): made at the first call, removed with
// everything in it as the process exits.
const TempFolder& ProcessFolder();

// Points the app-group container, Library, Caches and temporary roots at folders below root.
void UsePlatformFoldersBelow(const TempFolder& root);
void UsePlatformFoldersBelow(const std::string& root);

// This process's environment with the NAME=VALUE entries given in place of its own.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& entries);
// Starts the program args[0] (looked up on the PATH when it names no folder) with the arguments
// after it, its output and errors thrown away, in the given environment (null: this process's)
// and with the given attributes (null: the defaults). The process id, or -1.
pid_t StartQuietly(const std::vector<std::string>& args, const std::vector<std::string>* environment = nullptr,
                   const posix_spawnattr_t* attributes = nullptr);
// Starts it so and waits for it: its exit status, or -1 when it could not start or ended by a
// signal.
int RunQuietly(const std::vector<std::string>& args, const std::vector<std::string>* environment = nullptr);

// Starts it as StartQuietly does but with its output and errors kept, and waits for it: its exit
// status, or -1 when it could not start or ended by a signal. What it printed is shown in this
// test's output when it failed (a status other than 0, a signal) or printed a sanitizer's report,
// which fails the test too (the undefined-behaviour checker reports and goes on), so that the
// report of a child's fault is never thrown away with its output.
int RunShowingFailures(const std::vector<std::string>& args, const std::vector<std::string>* environment = nullptr);

// Writes bytes to a file (creating parent folders); returns false on failure.
bool WriteTextFile(const std::string& path, const std::string& contents);
std::string ReadTextFile(const std::string& path);

// The threads of this process, once no more than atMost or after a second of looking (the kernel
// lets a joined thread go a moment after its join returns).
size_t ProcessThreads(size_t atMost);

// True inside a network namespace of the test's own with only the loopback, and that up: the one
// place Link may be enabled.
bool OnlyLoopbackNetwork();

// The checkout's root when python3 runs; empty otherwise (a test skips).
std::string GeneratorRoot();
// Runs tools/gen/<script> --check on paths relative to the checkout's root; 0 when the committed
// files are what the generator writes.
int CheckGeneratedFiles(const std::string& root, const std::string& script, const std::vector<std::string>& targets);
// A temporary folder of files written one after another as STEM0.EXT, STEM1.EXT, ...
class NumberedFiles {
public:
    NumberedFiles(std::string stem, std::string extension)
        : m_stem(std::move(stem)), m_extension(std::move(extension)) {}
    // The new file's path (a failed write is a test failure).
    std::string Write(const std::string& contents);
    const TempFolder& Folder() const { return m_folder; }

private:
    TempFolder m_folder;
    std::string m_stem;
    std::string m_extension;
    int m_count = 0;
};

// The files beside path that a write of it in one piece makes first (named path + ".tmp-" and a
// token's letters, ownnames::Beside): those an unfinished write has left.
std::vector<std::string> TemporaryFilesOf(const std::string& path);

// A folder of the user's holding files and a subfolder, made at path, for a test that puts a link
// to it at one of the program's folders: every file below it is to stay byte for byte whatever
// runs through the link. names: more files made in it, beside notes.txt, session.txt,
// thesis.odt and drafts/chapter1.txt (names of the program's own forms, say, which a folder of
// the user's holds as the user's).
class UsersFolder {
public:
    explicit UsersFolder(std::string path, const std::vector<std::string>& names = {});
    const std::string& Path() const { return m_path; }
    // Whether it was made whole.
    bool Made() const { return m_made; }
    // Every entry below it now, by its path relative to the folder: a file's bytes, a folder
    // as "folder", a link as "link to TARGET".
    std::map<std::string, std::string> Entries() const;
    // What it held when it was made.
    const std::map<std::string, std::string>& Written() const { return m_written; }

private:
    std::string m_path;
    bool m_made = false;
    std::map<std::string, std::string> m_written;
};

// A socket's node at path, as a server leaves one: bound at a short name beside path (an address
// holds some hundred bytes) and moved there, its descriptor closed. False when it could not.
bool MakeSocketNode(const std::string& path);

// What a test puts where a program writes a file, to see that it is written into or left as it
// is, never replaced: a named pipe, or a character device node like the system's /dev/null.
enum class eSpecialFile { NamedPipe, NullDevice };
const char* SpecialFileName(eSpecialFile kind);
// Makes it at path (the pipe with its reading end held open without waiting, so that a writer's
// open never blocks and what it wrote can be read back). Making a device node takes privilege:
// without it Made() is false and Reason() says why, for the test to skip.
class SpecialFile {
public:
    SpecialFile(std::string path, eSpecialFile kind);
    ~SpecialFile();
    SpecialFile(const SpecialFile&) = delete;
    SpecialFile& operator=(const SpecialFile&) = delete;

    bool Made() const { return m_made; }
    const std::string& Reason() const { return m_reason; }
    const std::string& Path() const { return m_path; }
    // Whether the path is still the node made: a named pipe, or a character device of 1, 3.
    bool StillThere() const;
    // What was written into the pipe and not read yet (always empty for the device).
    std::string Written();

private:
    std::string m_path;
    eSpecialFile m_kind;
    bool m_made = false;
    std::string m_reason;
    int m_reader = -1;
};

// After afterSeconds, every named pipe below folder is opened for writing and closed again, over
// and over until the releaser goes: a reader that waits on one gets its end then, so that code
// that waits on a pipe fails its test rather than hold it for ever.
class PipeReleaser {
public:
    PipeReleaser(const std::string& folder, int afterSeconds);
    ~PipeReleaser();
    PipeReleaser(const PipeReleaser&) = delete;
    PipeReleaser& operator=(const PipeReleaser&) = delete;
    // How many times a reader was found waiting on one of the pipes (the open for writing
    // succeeds only then).
    int Released() const { return m_released.load(); }

private:
    std::atomic<bool> m_done{false};
    std::atomic<int> m_released{0};
    std::thread m_thread;
};

// A test whose app-group container, Library, Caches and temporary folders live in a fresh
// temporary folder, and whose resource bundle is the build's resources folder.
class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    TempFolder m_root;
};

}  // namespace testsupport
